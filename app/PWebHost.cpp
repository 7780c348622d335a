/*
 * Hosts a web browser object in a window and answers the OLE interfaces through which the browser
 * calls back. Embed creates the browser with the client site and storage, shows it, sizes it and
 * sends it to the publisher page. The browser gets from the client site to the in-place site
 * through QuerySite, and to the frame through GetWindowContext. These answers use the host's
 * window, so it is set before the browser exists. CloseBrowser ends the browser's life, before a
 * new embedding or on the closing event.
 */
#include "app/PWebHost.h"

#include "app/PLauncherPages.h"
#include "platform/com/Ole.h"
#include "platform/com/WideString.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WebView.h"

#include <new>

using plat::HResult;
using plat::InterfaceId;
using plat::kNoInterface;
using plat::kNotImplemented;
using plat::kOk;
using plat::kPointerError;

// Null until the start dialog's initialisation creates the host.
CPWebHost* WebHost = nullptr;
// The address the latest embedding worked out; empty when the setting gave none.
std::string PageAddress;

namespace
{
// COM callers expect a null result along with a refusal, so the pointer is cleared and no stale
// value is left in it.
HResult NoInterface(void** object)
{
    if (!object)
        return kPointerError;
    *object = nullptr;
    return kNoInterface;
}

// Unlike NoInterface, accepts a null pointer and gives the same answer either way.
HResult NotImplemented(void** object)
{
    if (object)
        *object = nullptr;
    return kNotImplemented;
}
} // namespace

// These three faces need the host for its window or its other faces; the storage answers without
// it.
CPWebHost::CPWebHost() : clientSite(*this), inPlaceSite(*this), frame(*this) {}

// Gives null when memory runs out instead of throwing, which InitDialog checks for.
CPWebHost* CPWebHost::Create()
{
    return new (std::nothrow) CPWebHost();
}

void CPWebHost::Embed(plat::WindowHandle frameWindow)
{
    window = frameWindow;
    // A second embedding replaces the browser rather than losing the first one.
    CloseBrowser();

    void* object = nullptr;
    // On failure the browser pointer stays null, as CloseBrowser left it, and the window simply
    // shows no page.
    if (plat::Failed(
            plat::CreateBrowserObject(InterfaceId::OleObject, &clientSite, &storage, &object)) ||
        !object)
        return;
    // The reference received here is held until CloseBrowser releases it.
    browser = static_cast<plat::OleObject*>(object);
    browser->SetHostNames(u"Web Host", u"Web View");
    // Tells the object that it is embedded in a container and does not stand alone.
    plat::OleSetContainedObject(browser, true);

    // Showing the browser activates it in place, during which it asks the sites for their window
    // and area.
    const plat::Rect area = plat::GetClientRect(window);
    browser->DoVerb(plat::kVerbShow, nullptr, &clientSite, -1, window, area);

    void* face = nullptr;
    if (plat::Failed(browser->QueryInterface(InterfaceId::WebBrowser, &face)) || !face)
        return;
    auto* web = static_cast<plat::WebBrowser*>(face);
    // A client area starts at 0, 0, so its right and bottom are also its width and height: 640 and
    // 480 for an area of 640 by 480.
    web->PutLeft(0);
    web->PutTop(0);
    web->PutWidth(area.right);
    web->PutHeight(area.bottom);
    // A publisherHost that gives no web address has been reported; the frame then stays empty.
    PageAddress = PublisherPageAddress();
    if (!PageAddress.empty())
        web->Navigate2(plat::WideFromUtf8(PageAddress));
    // Gives back only the reference from QueryInterface; the browser lives on through the one held
    // in `browser`.
    web->Release();
}

// Answers 1 for a kind it handles and 0 for others. Kind 2 closes the browser before asking the
// message loop to quit.
int32_t CPWebHost::OnEvent(int32_t kind)
{
    if (kind == 2)
    {
        CloseBrowser();
        plat::PostQuit(0);
        return 1;
    }
    if (kind == 1)
    {
        Embed(nullptr);
        return 1;
    }
    return 0;
}

// Does nothing without a browser. Clearing the pointer at the end keeps a second call from
// releasing the same object twice.
void CPWebHost::CloseBrowser()
{
    if (!browser)
        return;
    // NoSave fits the storage, which refuses to open or create anything.
    browser->Close(plat::CloseOption::NoSave);
    browser->Release();
    browser = nullptr;
}

// Both sites forward here, so asking either one for Unknown gives the same pointer, as COM
// requires of a single object. The frame is not offered here; GetWindowContext hands it out.
HResult CPWebHost::QuerySite(InterfaceId id, void** object)
{
    if (!object)
        return kPointerError;
    if (id == InterfaceId::Unknown || id == InterfaceId::ClientSite)
        *object = &clientSite;
    else if (id == InterfaceId::InPlaceSite)
        *object = &inPlaceSite;
    else
        return NoInterface(object);
    return kOk;
}

// Storage: the browser keeps nothing in it.
HResult CPWebHost::StorageFace::QueryInterface(InterfaceId, void** object)
{
    return NotImplemented(object);
}
HResult CPWebHost::StorageFace::CreateStream(const char16_t*, uint32_t, void** stream)
{
    return NotImplemented(stream);
}
HResult CPWebHost::StorageFace::OpenStream(const char16_t*, uint32_t, void** stream)
{
    return NotImplemented(stream);
}
HResult CPWebHost::StorageFace::CreateStorage(const char16_t*, uint32_t, void** storage)
{
    return NotImplemented(storage);
}
HResult CPWebHost::StorageFace::OpenStorage(const char16_t*, uint32_t, void** storage)
{
    return NotImplemented(storage);
}
HResult CPWebHost::StorageFace::CopyTo(plat::Storage*)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::MoveElementTo(const char16_t*, plat::Storage*, const char16_t*,
                                              uint32_t)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::Commit(uint32_t)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::Revert()
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::EnumElements(void** enumerator)
{
    return NotImplemented(enumerator);
}
HResult CPWebHost::StorageFace::DestroyElement(const char16_t*)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::RenameElement(const char16_t*, const char16_t*)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::SetElementTimes(const char16_t*)
{
    return kNotImplemented;
}
// Accepted but not remembered, while the other storage calls are refused.
HResult CPWebHost::StorageFace::SetClass(const char16_t*)
{
    return kOk;
}
HResult CPWebHost::StorageFace::SetStateBits(uint32_t, uint32_t)
{
    return kNotImplemented;
}
HResult CPWebHost::StorageFace::Stat(void*, uint32_t)
{
    return kNotImplemented;
}

// Client site.
HResult CPWebHost::ClientSiteFace::QueryInterface(InterfaceId id, void** object)
{
    return host.QuerySite(id, object);
}
HResult CPWebHost::ClientSiteFace::SaveObject()
{
    return kNotImplemented;
}
HResult CPWebHost::ClientSiteFace::GetMoniker(uint32_t, uint32_t, void** moniker)
{
    return NotImplemented(moniker);
}
HResult CPWebHost::ClientSiteFace::GetContainer(void** container)
{
    // There is no containing document to offer, so the answer is "no interface" with a cleared
    // pointer.
    return NoInterface(container);
}
HResult CPWebHost::ClientSiteFace::ShowObject()
{
    return kOk;
}
HResult CPWebHost::ClientSiteFace::OnShowWindow(bool)
{
    return kNotImplemented;
}
HResult CPWebHost::ClientSiteFace::RequestNewObjectLayout()
{
    return kNotImplemented;
}

// In-place site: the browser lives in the host's window and fills its client area.
HResult CPWebHost::InPlaceSiteFace::QueryInterface(InterfaceId id, void** object)
{
    return host.QuerySite(id, object);
}
HResult CPWebHost::InPlaceSiteFace::GetWindow(plat::WindowHandle* window)
{
    if (!window)
        return kPointerError;
    *window = host.window;
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::ContextSensitiveHelp(bool)
{
    return kNotImplemented;
}
HResult CPWebHost::InPlaceSiteFace::CanInPlaceActivate()
{
    // This answer lets the browser become active inside the host's window; a refusal would keep it
    // from activating there.
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::OnInPlaceActivate()
{
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::OnUIActivate()
{
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::GetWindowContext(plat::InPlaceFrame** frame, void** document,
                                                     plat::Rect* position, plat::Rect* clip,
                                                     plat::FrameInfo* info)
{
    // All five results are required, and the check comes before the first write, so a refused call
    // changes none of them.
    if (!frame || !document || !position || !clip || !info)
        return kPointerError;
    *frame = &host.frame; // no reference added: the frame lives as long as the host
    *document = nullptr;
    *position = plat::GetClientRect(host.window);
    *clip = *position;
    // No document window is given above, which in OLE means that the frame window serves as both.
    // The null accelerator table goes with a count of 0.
    info->mdiApplication = false;
    info->frame = host.window;
    info->acceleratorTable = nullptr;
    info->acceleratorEntries = 0;
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::Scroll(int32_t, int32_t)
{
    return kNotImplemented;
}
HResult CPWebHost::InPlaceSiteFace::OnUIDeactivate(bool)
{
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::OnInPlaceDeactivate()
{
    return kOk;
}
HResult CPWebHost::InPlaceSiteFace::DiscardUndoState()
{
    return kNotImplemented;
}
HResult CPWebHost::InPlaceSiteFace::DeactivateAndUndo()
{
    return kNotImplemented;
}
HResult CPWebHost::InPlaceSiteFace::OnPosRectChange(const plat::Rect&)
{
    // Acknowledges the new rectangle without moving anything; the size stays as Embed set it.
    return kOk;
}

// Frame: no menus, borders or accelerators of our own.
HResult CPWebHost::FrameFace::QueryInterface(InterfaceId, void** object)
{
    // The browser receives this face ready-made from GetWindowContext; asking it for other
    // interfaces yields null.
    return NotImplemented(object);
}
// The same window that the in-place site names, so frame and site agree.
HResult CPWebHost::FrameFace::GetWindow(plat::WindowHandle* window)
{
    if (!window)
        return kPointerError;
    *window = host.window;
    return kOk;
}
HResult CPWebHost::FrameFace::ContextSensitiveHelp(bool)
{
    return kNotImplemented;
}
HResult CPWebHost::FrameFace::GetBorder(plat::Rect*)
{
    return kNotImplemented;
}
// With border space refused, no room is set aside for the browser's tools around the page.
HResult CPWebHost::FrameFace::RequestBorderSpace(const plat::Rect*)
{
    return kNotImplemented;
}
HResult CPWebHost::FrameFace::SetBorderSpace(const plat::Rect*)
{
    return kNotImplemented;
}
HResult CPWebHost::FrameFace::SetActiveObject(plat::Unknown*, const char16_t*)
{
    return kOk;
}
HResult CPWebHost::FrameFace::InsertMenus(void*, void*)
{
    return kNotImplemented;
}
HResult CPWebHost::FrameFace::SetMenu(void*, void*, plat::WindowHandle)
{
    // Agrees although nothing is shown, since InsertMenus has refused to build a shared menu.
    return kOk;
}
HResult CPWebHost::FrameFace::RemoveMenus(void*)
{
    return kNotImplemented;
}
HResult CPWebHost::FrameFace::SetStatusText(const char16_t*)
{
    return kOk;
}
HResult CPWebHost::FrameFace::EnableModeless(bool)
{
    return kOk;
}
HResult CPWebHost::FrameFace::TranslateAccelerator(const void*, uint16_t)
{
    // No keystroke is translated, in keeping with the empty accelerator table from
    // GetWindowContext.
    return kNotImplemented;
}
