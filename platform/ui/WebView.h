#pragma once

#include "platform/com/OleInterfaces.h"

namespace plat
{
// A browser object on a WebKitGTK view. In-place activation puts the view inside the
// site's window (a frame control of a GTK dialog); the browser face places and
// navigates it. Answers face `id` in `object` with one reference.
HResult CreateWebView(InterfaceId id, ClientSite* site, Storage* storage, void** object);
} // namespace plat

namespace plat
{
// Creates the browser object of the backend that shows dialogs (OleCreate of a web
// browser class): a WebKit view on screen, a recorder without one.
HResult CreateBrowserObject(InterfaceId id, ClientSite* site, Storage* storage, void** object);
} // namespace plat
