#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPInputManager;

// A mouse or keyboard event that brelock-host feeds the interfaces at the start of a frame.
struct CPHostInputEvent
{
    enum Kind
    {
        kMove,
        kDown,
        kUp,
        kRight,
        kLeft,
        kKeyDown,
        kKeyUp,
    };

    int32_t frame = 0;
    Kind kind = kMove;
    float x = 0.0f;
    float y = 0.0f;
    int32_t button = 0;
    uint8_t key = 0; // scan code
};

// The input list of a headless run, one event a line: "FRAME move X Y" (screen pixels),
// "FRAME down [BUTTON]" and "FRAME up [BUTTON]" (at the mouse position, button 0 when
// none is named), "FRAME right" and "FRAME left" (keyboard stepping between buttons),
// "FRAME key NAME" and "FRAME keyup NAME" (a key by its name in KeyNames, going down or up).
// Frames count from 0; "//" comments and empty lines are skipped. The lines may come in any
// order of frames.
class CPHostInput
{
  public:
    // False, with the line named in `error`, for a line that is not an event.
    bool Parse(std::string_view text, std::string& error);
    bool Load(const std::string& fileName, std::string& error);
    // Feeds the events of that frame, in file order, to the input manager and the interfaces.
    // Frames asked for in rising order cost only their own events.
    void Apply(int32_t frame, CPInputManager& input);

    // Sorted by frame, each frame's events in file order.
    const std::vector<CPHostInputEvent>& GetEvents() const { return events; }

  private:
    std::vector<CPHostInputEvent> events;
    size_t cursor = 0; // the first event of a frame after the last one applied
};
