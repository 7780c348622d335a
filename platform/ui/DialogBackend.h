#pragma once

#include "platform/com/OleInterfaces.h"
#include "platform/ui/Dialog.h"

namespace plat
{
// What shows dialogs: a real window system or a scripted stand-in. The dialog layer
// keeps the windows' state; a backend mirrors changes and delivers messages through
// SendDialogMessage.
class DialogBackend
{
  public:
    virtual ~DialogBackend() = default;

    // Shows the dialog, sends the initialisation message with the first tab stop as
    // wParam, and runs until EndDialog; answers kDialogFailed when it cannot show it.
    virtual intptr_t RunModal(Window& dialog, intptr_t param) = 0;
    virtual void EndModal(Window& dialog) = 0;
    virtual void TextChanged(Window& window) = 0;
    virtual void Moved(Window& window, bool repaint) = 0;
    virtual ScreenSize PrimaryScreenSize() = 0;
    virtual void PostQuit(int32_t exitCode) = 0;
    // Makes a browser object for a container; answers its face `id` in `object`.
    virtual HResult CreateBrowser(InterfaceId id, ClientSite* site, Storage* storage,
                                  void** object) = 0;
};
} // namespace plat
