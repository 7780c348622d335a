/*
 * Wraps a WebKitGTK view in a reference-counted object with two faces, one for activation and one
 * for placing and navigating. The caller creates it, then calls DoVerb with the show verb; that
 * asks the site for its window and puts the view into the GtkFixed inside that window's widget.
 * The view is made on the first successful activation, so Navigate2 fails before then. Close only
 * takes the view out of its container, and the object keeps it for another activation until the
 * last Release.
 */
#include "platform/ui/WebView.h"

#include "platform/com/WideString.h"
#include "platform/ui/DialogBackend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace plat
{
namespace
{
// The inner GtkFixed of a frame control, where an embedded view is placed.
GtkFixed* EmbeddingArea(WindowHandle window)
{
    if (!window || !window->native)
        return nullptr;
    auto* widget = static_cast<GtkWidget*>(window->native);
    // A frame control is an event box holding a GtkFixed, so one step down reaches it. A button is
    // a GtkBin too, but its child is no GtkFixed and the answer is null.
    if (GTK_IS_BIN(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    return widget && GTK_IS_FIXED(widget) ? GTK_FIXED(widget) : nullptr;
}

class WebKitBrowser final : public OleObject, public WebBrowser
{
  public:
    // The container's reference is dropped first, through Detach, and then our own.
    ~WebKitBrowser()
    {
        Detach();
        if (view)
            g_object_unref(view);
    }

    HResult QueryInterface(InterfaceId id, void** object) override
    {
        if (!object)
            return kPointerError;
        *object = nullptr;
        // Unknown gets the same pointer as OleObject, so callers can compare identities. The two
        // faces are separate bases with different addresses, which is why each cast is spelled
        // out.
        if (id == InterfaceId::Unknown || id == InterfaceId::OleObject)
            *object = static_cast<OleObject*>(this);
        else if (id == InterfaceId::WebBrowser)
            *object = static_cast<WebBrowser*>(this);
        else
            return kNoInterface;
        AddRef();
        return kOk;
    }
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override
    {
        // The new count is kept in a local because no member may be read after `delete this`.
        uint32_t left = --count;
        if (left == 0)
            delete this;
        return left;
    }

    HResult SetHostNames(const char16_t*, const char16_t*) override { return kOk; }
    HResult Close(CloseOption) override
    {
        Detach();
        return kOk;
    }
    HResult DoVerb(int32_t verb, const void*, ClientSite* site, int32_t, WindowHandle parent,
                   const Rect& position) override
    {
        if (verb != kVerbShow || !site)
            return kNotImplemented;
        InPlaceSite* inPlace = nullptr;
        if (Failed(site->QueryInterface(InterfaceId::InPlaceSite,
                                        reinterpret_cast<void**>(&inPlace))) ||
            !inPlace)
            return kFail;
        HResult result = Activate(*inPlace, parent, position);
        // QueryInterface handed us a reference to the site's in-place face; it is given back
        // whether or not the activation worked.
        inPlace->Release();
        if (result == kOk)
            site->ShowObject();
        return result;
    }

    HResult PutLeft(int32_t value) override { return Place(value, top, width, height); }
    HResult PutTop(int32_t value) override { return Place(left, value, width, height); }
    HResult PutWidth(int32_t value) override { return Place(left, top, value, height); }
    HResult PutHeight(int32_t value) override { return Place(left, top, width, value); }
    HResult Navigate2(const std::u16string& address) override
    {
        if (!view)
            return kFail;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), Utf8FromWide(address).c_str());
        return kOk;
    }

  private:
    HResult Activate(InPlaceSite& site, WindowHandle parent, const Rect& position)
    {
        WindowHandle window = nullptr;
        InPlaceFrame* frame = nullptr;
        void* document = nullptr;
        Rect area;
        Rect clip;
        FrameInfo info;
        // The calls run in this order and the first failure skips the rest, so the site is not
        // asked for its window unless it has agreed to activate.
        if (site.CanInPlaceActivate() != kOk || Failed(site.OnInPlaceActivate()) ||
            Failed(site.GetWindow(&window)) ||
            Failed(site.GetWindowContext(&frame, &document, &area, &clip, &info)))
            return kFail;
        // A parent given to DoVerb wins over the window the site names.
        GtkFixed* container = EmbeddingArea(parent ? parent : window);
        if (!container)
            return kFail;
        // A GTK widget can have only one parent, so a view left from an earlier activation must
        // come out before gtk_fixed_put.
        Detach();
        if (!view)
        {
            view = webkit_web_view_new();
            // A new widget's reference is floating and the first container would take it. Sinking
            // it makes it ours, so the view outlives its removal in Detach.
            g_object_ref_sink(view);
        }
        left = position.left;
        top = position.top;
        width = position.Width();
        height = position.Height();
        gtk_fixed_put(container, view, left, top);
        // GTK reads -1 as no size requested, so an empty or negative extent leaves that side to
        // the view's natural size.
        gtk_widget_set_size_request(view, width > 0 ? width : -1, height > 0 ? height : -1);
        gtk_widget_show(view);
        site.OnUIActivate();
        return kOk;
    }

    // Each Put method changes one value and passes the other three unchanged. Before activation
    // the numbers are only stored, and Activate then replaces them with the position given to
    // DoVerb.
    HResult Place(int32_t newLeft, int32_t newTop, int32_t newWidth, int32_t newHeight)
    {
        left = newLeft;
        top = newTop;
        width = newWidth;
        height = newHeight;
        if (!view)
            return kOk;
        GtkWidget* parent = gtk_widget_get_parent(view);
        if (parent && GTK_IS_FIXED(parent))
            gtk_fixed_move(GTK_FIXED(parent), view, left, top);
        gtk_widget_set_size_request(view, width > 0 ? width : -1, height > 0 ? height : -1);
        return kOk;
    }

    // Takes the view out of its container; our own reference keeps it alive.
    void Detach()
    {
        if (!view)
            return;
        GtkWidget* parent = gtk_widget_get_parent(view);
        if (parent)
            gtk_container_remove(GTK_CONTAINER(parent), view);
    }

    GtkWidget* view = nullptr;
    uint32_t count = 1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};
} // namespace

HResult CreateWebView(InterfaceId id, ClientSite* site, Storage* storage, void** object)
{
    if (!object)
        return kPointerError;
    *object = nullptr;
    // The WebBrowser face is refused at creation; a caller reaches it through QueryInterface on
    // the object it gets here.
    if (id != InterfaceId::OleObject && id != InterfaceId::Unknown)
        return kNoInterface;
    // Created with its one reference, which goes to the caller.
    *object = static_cast<OleObject*>(new WebKitBrowser);
    return kOk;
}

HResult CreateBrowserObject(InterfaceId id, ClientSite* site, Storage* storage, void** object)
{
    return CurrentDialogBackend().CreateBrowser(id, site, storage, object);
}
} // namespace plat
