#pragma once

#include "platform/ui/DialogBackend.h"

#include <string>
#include <vector>

namespace plat
{
struct ScriptedMessage
{
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// A dialog backend without a display: after the initialisation message it plays a
// scripted list of messages into the dialog procedure, and records in `log` what the
// procedure did to its windows and to the browser object it was given.
class DialogHeadless : public DialogBackend
{
  public:
    enum class BrowserKind
    {
        Full,          // a browser object with its browser face
        CannotCreate,  // creating the browser object fails
        NoBrowserFace, // the object exists but cannot navigate
    };

    DialogHeadless() = default;
    ~DialogHeadless() override;
    DialogHeadless(const DialogHeadless&) = delete;
    DialogHeadless& operator=(const DialogHeadless&) = delete;

    static ScriptedMessage Command(int32_t id, uint16_t notification = 0);
    static ScriptedMessage Close();

    // Also logs every program or document the shell is asked to open ("start <argv>",
    // answered with `startsSucceed`, nothing really started) and every COM set-up call,
    // until this backend goes.
    void RecordShellAndCom(bool startsSucceed = true);

    ScreenSize screen{1024, 768};
    bool cannotShow = false;
    BrowserKind browser = BrowserKind::Full;
    std::vector<ScriptedMessage> script;
    std::vector<std::string> log;

    intptr_t RunModal(Window& dialog, intptr_t param) override;
    void EndModal(Window& dialog) override;
    void TextChanged(Window& window) override;
    void Moved(Window& window, bool repaint) override;
    ScreenSize PrimaryScreenSize() override { return screen; }
    void PostQuit(int32_t exitCode) override;
    HResult CreateBrowser(InterfaceId id, ClientSite* site, Storage* storage,
                          void** object) override;

  private:
    Window* running = nullptr;
    bool recording = false;
};
} // namespace plat
