/*
 * Asks a window to close by sending it the client message that a window manager would send. The
 * functions come from a table looked up in libX11 on the first call and kept for later ones; if
 * any is absent, the request answers false without touching the display.
 */
#include "tests/settings/WindowClose.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

namespace testproc
{
namespace
{
// The X library is reached at run time: the test binary does not link it, and the toolkit
// already has it loaded wherever a display is in use.
struct XLibrary
{
    // Must stay the first member: members are initialised in declaration order, and Get reads the
    // handle for each of those below.
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    decltype(&XOpenDisplay) openDisplay = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XInternAtom) internAtom = Get<decltype(&XInternAtom)>("XInternAtom");
    decltype(&XSendEvent) sendEvent = Get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = Get<decltype(&XSync)>("XSync");
    decltype(&XCloseDisplay) closeDisplay = Get<decltype(&XCloseDisplay)>("XCloseDisplay");

    template <typename Function> Function Get(const char* name) const
    {
        // Without the library each pointer is null, so Ready turns false instead of a call going
        // through null.
        return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
    }
    bool Ready() const { return openDisplay && internAtom && sendEvent && sync && closeDisplay; }
};
} // namespace

bool RequestClose(const std::string& display, const std::string& window)
{
    static const XLibrary x;
    if (!x.Ready() || window.empty())
        return false;
    Display* connection = x.openDisplay(display.c_str());
    if (!connection)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    // The id arrives as decimal text, the form xdotool prints; stoul throws if it is not a number.
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = x.internAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(x.internAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    bool sent = x.sendEvent(connection, event.xclient.window, False, NoEventMask, &event) != 0;
    // Waits until the server has handled the request before the connection is closed.
    x.sync(connection, False);
    x.closeDisplay(connection);
    return sent;
}
} // namespace testproc
