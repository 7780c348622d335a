/*
 * Runs a dialog without a window system by feeding its procedure a list of messages and writing
 * what comes back as lines of text. `RunModal` drives it synchronously: the procedure runs inside
 * each `SendDialogMessage` call, and the changes reported to `TextChanged`, `Moved`, `EndModal`
 * and `PostQuit` meanwhile go to the same `log`, in call order. `CreateBrowser` hands out an
 * object that holds that log by reference, so the backend must outlive it. `script` and the
 * failure switches are read as the dialog runs, so they are set beforehand.
 */
#include "platform/ui/DialogHeadless.h"

#include "platform/com/Ole.h"
#include "platform/com/WideString.h"
#include "platform/shell/Shell.h"

namespace plat
{
namespace
{
std::string Narrow(const std::u16string& text)
{
    return Utf8FromWide(text);
}

std::string Narrow(const char16_t* text)
{
    return text ? Utf8FromWide(text) : std::string("(null)");
}

std::string Describe(const Rect& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right) + " " + std::to_string(rect.bottom);
}

// The parent decides, not the id: a control with id 5 logs as "#5", a window without a parent as
// "dialog".
std::string NameOf(const Window& window)
{
    return window.parent ? "#" + std::to_string(window.id) : std::string("dialog");
}

// Records what its container asks of it; in-place activation asks the container's
// faces in the order a real browser object would.
class RecordingBrowser final : public OleObject, public WebBrowser
{
  public:
    RecordingBrowser(std::vector<std::string>& log, bool hasBrowserFace)
        : log(log), hasBrowserFace(hasBrowserFace)
    {
    }

    HResult QueryInterface(InterfaceId id, void** object) override
    {
        // A null `object` is refused before anything is logged.
        if (!object)
            return kPointerError;
        *object = nullptr;
        // A `void*` keeps no type, so each face is cast to its own base first; the two bases lie
        // at different addresses within the object.
        if (id == InterfaceId::Unknown || id == InterfaceId::OleObject)
            *object = static_cast<OleObject*>(this);
        else if (id == InterfaceId::WebBrowser && hasBrowserFace)
            *object = static_cast<WebBrowser*>(this);
        log.push_back(std::string("browser query ") + (*object ? "ok" : "none"));
        if (!*object)
            return kNoInterface;
        AddRef();
        return kOk;
    }
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override
    {
        // The new count is kept in a local because `count` is gone after `delete this`; the line
        // is logged first, since `log` too is reached through the object.
        uint32_t left = --count;
        log.push_back("browser release " + std::to_string(left));
        if (left == 0)
            delete this;
        return left;
    }

    HResult SetHostNames(const char16_t* container, const char16_t* object) override
    {
        log.push_back("browser names " + Narrow(container) + "|" + Narrow(object));
        return kOk;
    }
    HResult Close(CloseOption option) override
    {
        log.push_back(option == CloseOption::NoSave ? "browser close nosave" : "browser close");
        return kOk;
    }
    HResult DoVerb(int32_t verb, const void* message, ClientSite* site, int32_t index,
                   WindowHandle parent, const Rect& position) override
    {
        log.push_back("browser verb " + std::to_string(verb) + " " +
                      (parent ? NameOf(*parent) : std::string("(null)")) + " " +
                      Describe(position));
        // The verb's number is logged but not tested: whatever it is, the object tries to
        // activate, and fails only without a site or without its in-place face.
        return site ? Activate(*site) : kFail;
    }

    HResult PutLeft(int32_t left) override { return Put("left", left); }
    HResult PutTop(int32_t top) override { return Put("top", top); }
    HResult PutWidth(int32_t width) override { return Put("width", width); }
    HResult PutHeight(int32_t height) override { return Put("height", height); }
    HResult Navigate2(const std::u16string& address) override
    {
        log.push_back("browser navigate " + Narrow(address));
        return kOk;
    }

  private:
    HResult Put(const char* what, int32_t value)
    {
        log.push_back(std::string("browser ") + what + " " + std::to_string(value));
        return kOk;
    }

    HResult Activate(ClientSite& site)
    {
        InPlaceSite* inPlace = nullptr;
        if (Failed(site.QueryInterface(InterfaceId::InPlaceSite,
                                       reinterpret_cast<void**>(&inPlace))) ||
            !inPlace)
            return kFail;
        WindowHandle window = nullptr;
        InPlaceFrame* frame = nullptr;
        void* document = nullptr;
        Rect position;
        Rect clip;
        FrameInfo info;
        // The chain keeps the order and stops at the first answer other than kOk: a site that
        // refuses `CanInPlaceActivate` is not asked for its window, and neither `OnUIActivate` nor
        // `ShowObject` follows.
        if (inPlace->CanInPlaceActivate() == kOk && inPlace->OnInPlaceActivate() == kOk &&
            inPlace->GetWindow(&window) == kOk &&
            inPlace->GetWindowContext(&frame, &document, &position, &clip, &info) == kOk)
        {
            log.push_back("browser site " + (window ? NameOf(*window) : std::string("(null)")) +
                          " " + Describe(position));
            inPlace->OnUIActivate();
            site.ShowObject();
        }
        // Gives back the reference from `QueryInterface`, after a refusal too. The answer is kOk
        // either way, so a refusal shows only as a missing "browser site" line.
        inPlace->Release();
        return kOk;
    }

    std::vector<std::string>& log;
    bool hasBrowserFace;
    // Starts at 1 for the creator: one successful `QueryInterface` makes it 2, and two `Release`
    // calls then log 1 and 0.
    uint32_t count = 1;
};
} // namespace

DialogHeadless::~DialogHeadless()
{
    // The hooks hold `this`, so they are taken out before the log goes. A backend that did not
    // record leaves hooks set by others alone.
    if (recording)
    {
        SetProgramStarter(nullptr);
        SetComTracer(nullptr);
    }
}

void DialogHeadless::RecordShellAndCom(bool startsSucceed)
{
    recording = true;
    SetComTracer([this](const std::string& line) { log.push_back(line); });
    SetProgramStarter(
        [this, startsSucceed](const std::vector<std::string>& argv)
        {
            std::string line = "start";
            for (const std::string& arg : argv)
                line += " " + arg;
            log.push_back(line);
            return startsSucceed;
        });
}

ScriptedMessage DialogHeadless::Command(int32_t id, uint16_t notification)
{
    // The notification goes above the low 16 bits that `CommandId` keeps: id 5 with notification 1
    // gives 0x10005, from which `CommandId` reads 5 again.
    uintptr_t wParam = (static_cast<uintptr_t>(notification) << 16) | (id & 0xFFFF);
    return {kMsgCommand, wParam, 0};
}

ScriptedMessage DialogHeadless::Close()
{
    return {kMsgClose, 0, 0};
}

intptr_t DialogHeadless::RunModal(Window& dialog, intptr_t param)
{
    if (cannotShow)
    {
        log.push_back("dialog failed");
        return kDialogFailed;
    }
    log.push_back("dialog show");
    running = &dialog;
    // Stays null when no child can take the focus; the initialisation message then carries 0 as
    // wParam.
    WindowHandle focus = nullptr;
    for (const std::unique_ptr<Window>& child : dialog.children)
    {
        if (child->tabStop && child->visible && child->enabled)
        {
            focus = child.get();
            break;
        }
    }
    SendDialogMessage(&dialog, kMsgInitDialog, reinterpret_cast<uintptr_t>(focus), param);
    for (const ScriptedMessage& message : script)
    {
        // Tested before each message, so a dialog ended during initialisation plays none of the
        // script, and whatever follows the ending message is dropped.
        if (dialog.ended)
            break;
        SendDialogMessage(&dialog, message.message, message.wParam, message.lParam);
    }
    // From here on `PostQuit` has no dialog to end and only logs.
    running = nullptr;
    if (!dialog.ended)
    {
        // Nobody ended it and nothing is left to play: answer as a dialog that failed.
        log.push_back("dialog unended");
        return kDialogFailed;
    }
    return dialog.result;
}

void DialogHeadless::EndModal(Window& dialog)
{
    // Logs the stored result, so `result` has to be set before this is called.
    log.push_back("end " + std::to_string(dialog.result));
}

void DialogHeadless::TextChanged(Window& window)
{
    log.push_back("text " + NameOf(window) + " " + window.text);
}

void DialogHeadless::Moved(Window& window, bool repaint)
{
    // Logs a size where `Describe` logs corners: a control 5 with the rectangle 10 20 110 70 gives
    // "move #5 10 20 100 50".
    log.push_back("move " + NameOf(window) + " " + std::to_string(window.rect.left) + " " +
                  std::to_string(window.rect.top) + " " + std::to_string(window.rect.Width()) +
                  " " + std::to_string(window.rect.Height()) + (repaint ? " repaint" : ""));
}

void DialogHeadless::PostQuit(int32_t exitCode)
{
    log.push_back("quit " + std::to_string(exitCode));
    if (running && !running->ended)
    {
        // Ends the dialog directly, so no "end" line appears. `RunModal` sees the flag before its
        // next message and answers 0, whatever the exit code; a dialog that has already ended
        // keeps its result.
        running->ended = true;
        running->result = 0;
    }
}

HResult DialogHeadless::CreateBrowser(InterfaceId id, ClientSite* site, Storage* storage,
                                      void** object)
{
    if (!object)
        return kPointerError;
    *object = nullptr;
    if (browser == BrowserKind::CannotCreate)
    {
        log.push_back("browser create failed");
        return kFail;
    }
    log.push_back("browser create");
    // An id other than these two has already logged "browser create", but leaves `*object` null.
    if (id != InterfaceId::OleObject && id != InterfaceId::Unknown)
        return kNoInterface;
    // Created with its one reference, which goes to the caller.
    *object = static_cast<OleObject*>(new RecordingBrowser(log, browser == BrowserKind::Full));
    return kOk;
}
} // namespace plat
