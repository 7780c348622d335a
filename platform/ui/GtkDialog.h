#pragma once

#include "platform/ui/DialogBackend.h"

namespace plat
{
// Shows dialogs as GTK 3 windows; the browser object is a WebKitGTK view.
class GtkDialog : public DialogBackend
{
  public:
    intptr_t RunModal(Window& dialog, intptr_t param) override;
    void EndModal(Window& dialog) override;
    void TextChanged(Window& window) override;
    void Moved(Window& window, bool repaint) override;
    ScreenSize PrimaryScreenSize() override;
    void PostQuit(int32_t exitCode) override;
    HResult CreateBrowser(InterfaceId id, ClientSite* site, Storage* storage,
                          void** object) override;

  private:
    Window* running = nullptr;
    bool looping = false;
};
} // namespace plat
