#pragma once

#include <cstdint>

namespace plat
{
struct Window;
// Windows are owned by the dialog layer; callers hold plain handles to them.
using WindowHandle = Window*;

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct ScreenSize
{
    int32_t width = 0;
    int32_t height = 0;
};

// A dialog procedure answers non-zero for a message it handled. For kMsgInitDialog the answer
// says whether the first control takes the focus: 0 leaves the dialog with none, so Enter does
// nothing until a control is chosen.
using DialogProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Message numbers and command ids keep the values dialog procedures were written against.
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgInitDialog = 0x0110;
constexpr uint32_t kMsgCommand = 0x0111;

constexpr int32_t kIdOk = 1;     // Enter with no button to take it
constexpr int32_t kIdCancel = 2; // Escape

// What a modal dialog answers when it could not be shown.
constexpr intptr_t kDialogFailed = -1;

// The control id of a command message sits in the low 16 bits of wParam.
inline int32_t CommandId(uintptr_t wParam)
{
    return static_cast<int32_t>(wParam & 0xFFFF);
}
} // namespace plat
