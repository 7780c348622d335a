/*
 * Turns a text list of timed input events into calls on the input manager and the interfaces. Load
 * reads the file and hands its text to Parse, which splits each line into fields, has ReadEvent
 * make an event of them and sorts the result by frame. Apply then walks the sorted list with a
 * cursor that it keeps between calls, so a list must be parsed before frames are applied.
 */
#include "app/PHostInput.h"

#include "core/PLexer.h"
#include "core/PTokenizer.h"
#include "interface/PInputManager.h"
#include "interface/PInterfaceInput.h"
#include "interface/PKeyNames.h"
#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
// The number must fill the whole text: "12" passes, while "12x" stops at the x and is refused.
// Empty text, leading spaces and values too large for T fail as well.
template <class T> bool Whole(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool ReadEvent(const std::vector<std::string>& fields, CPHostInputEvent& event)
{
    // The size is checked first because both the frame and the word are read below.
    if (fields.size() < 2 || !Whole(fields[0], event.frame) || event.frame < 0)
        return false;
    const std::string& word = fields[1];
    if (word == "move")
    {
        event.kind = CPHostInputEvent::kMove;
        // from_chars also accepts "inf" and "nan", which are no screen positions, hence the finite
        // checks.
        return fields.size() == 4 && Whole(fields[2], event.x) && Whole(fields[3], event.y) &&
               std::isfinite(event.x) && std::isfinite(event.y);
    }
    if (word == "down" || word == "up")
    {
        event.kind = word == "down" ? CPHostInputEvent::kDown : CPHostInputEvent::kUp;
        // Without a third field the button keeps its default of 0.
        return fields.size() == 2 || (fields.size() == 3 && Whole(fields[2], event.button));
    }
    if (word == "right" || word == "left")
    {
        event.kind = word == "right" ? CPHostInputEvent::kRight : CPHostInputEvent::kLeft;
        return fields.size() == 2;
    }
    if (word == "key" || word == "keyup")
    {
        // Key names may hold spaces ("NumPad 7").
        event.kind = word == "key" ? CPHostInputEvent::kKeyDown : CPHostInputEvent::kKeyUp;
        std::string name;
        // The tokenizer split the name at its spaces, so it is joined again: "NumPad" and "7"
        // become "NumPad 7". A run of spaces in the list counts as one.
        for (size_t i = 2; i < fields.size(); ++i)
            name += (i > 2 ? " " : "") + fields[i];
        const std::optional<uint8_t> code = FindKeyCode(name);
        // The 0 for an unknown name goes no further, since the false below makes Parse refuse the
        // line.
        event.key = code.value_or(0);
        return code.has_value();
    }
    return false;
}

// Compares nothing but the frame, so events of one frame count as equal and the stable sort leaves
// them in file order.
bool EarlierFrame(const CPHostInputEvent& a, const CPHostInputEvent& b)
{
    return a.frame < b.frame;
}
} // namespace

bool CPHostInput::Parse(std::string_view text, std::string& error)
{
    events.clear();
    CPLexer lexer(text.data(), int32_t(text.size()));
    while (lexer.NextLine())
    {
        const std::string_view line = lexer.GetLine();
        std::vector<std::string> fields;
        CPTokenizer tokenizer(line, " ", false);
        for (std::string field; tokenizer.NextToken(field);)
            if (!field.empty())
                fields.push_back(field);
        CPHostInputEvent event;
        if (!ReadEvent(fields, event))
        {
            error = "input line " + std::to_string(lexer.GetLineCount()) + " is no event: " + std::string(line);
            return false;
        }
        events.push_back(event);
    }
    // Frames 5, 0, 5 become 0, 5, 5, with the two events of frame 5 still in the order of their
    // lines. Apply relies on this order to stop at the first later frame.
    std::stable_sort(events.begin(), events.end(), EarlierFrame);
    cursor = 0;
    return true;
}

bool CPHostInput::Load(const std::string& fileName, std::string& error)
{
    // Named on the host's command line, so it may lie outside the game folder.
    const std::optional<std::string> text = plat::ReadRegularFile(plat::ResolveGivenPath(fileName));
    if (!text)
    {
        error = "cannot read the input list " + fileName;
        return false;
    }
    return Parse(*text, error);
}

void CPHostInput::Apply(int32_t frame, CPInputManager& input)
{
    // A frame at or before the last one applied is looked for from the start.
    if (cursor > 0 && events[cursor - 1].frame >= frame)
        cursor = 0;
    // Events of frames that were never asked for are passed over, not fed late. With events at 0,
    // 3, 3 and 7, Apply(0) leaves the cursor at 1 and Apply(3) feeds two events and leaves it at
    // 3. A second Apply(3) starts again from 0, skips the first event and feeds the same two.
    while (cursor < events.size() && events[cursor].frame < frame)
        ++cursor;
    for (; cursor < events.size() && events[cursor].frame == frame; ++cursor)
    {
        const CPHostInputEvent& event = events[cursor];
        switch (event.kind)
        {
        case CPHostInputEvent::kMove:
            // The position goes to the input manager too, because down and up events carry no
            // coordinates and take them from there.
            input.SetMousePosition(event.x, event.y);
            DispatchMouseMove(event.x, event.y);
            break;
        case CPHostInputEvent::kDown:
            DispatchMouseDown(event.button, input.mouseX, input.mouseY);
            break;
        case CPHostInputEvent::kUp:
            DispatchMouseUp(event.button, input.mouseX, input.mouseY);
            break;
        case CPHostInputEvent::kRight:
            StepMenuRight();
            break;
        case CPHostInputEvent::kLeft:
            StepMenuLeft();
            break;
        case CPHostInputEvent::kKeyDown:
        case CPHostInputEvent::kKeyUp:
            input.SetKeyDown(event.key, event.kind == CPHostInputEvent::kKeyDown);
            break;
        }
    }
}
