#pragma once

#include "app/PRefCounted.h"
#include "platform/com/OleInterfaces.h"

#include <string>

class CPWebHost;

// The container of the start dialog's web browser: four faces over one host, and the
// browser object it embeds in the dialog's frame control.
class CPWebHost : public CPRefCounted
{
  public:
    // The host with its one reference, or null when it cannot be allocated.
    static CPWebHost* Create();

    // Embeds and shows a browser in the frame window and navigates it to the publisher's
    // page. Without a browser, or one that cannot navigate, the frame stays empty.
    void Embed(plat::WindowHandle frame);
    // 2 closes the browser and ends the modal loop, 1 embeds again; answers 1 for those.
    int32_t OnEvent(int32_t kind) override;
    // Closes the browser without saving and lets it go; nothing when there is none.
    void CloseBrowser();

    plat::OleObject* GetBrowser() const { return browser; }
    plat::ClientSite* GetClientSite() { return &clientSite; }
    plat::InPlaceSite* GetInPlaceSite() { return &inPlaceSite; }
    plat::InPlaceFrame* GetInPlaceFrame() { return &frame; }
    plat::Storage* GetStorage() { return &storage; }

  private:
    CPWebHost();

    class StorageFace final : public plat::Storage
    {
      public:
        plat::HResult QueryInterface(plat::InterfaceId id, void** object) override;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        plat::HResult CreateStream(const char16_t*, uint32_t, void**) override;
        plat::HResult OpenStream(const char16_t*, uint32_t, void**) override;
        plat::HResult CreateStorage(const char16_t*, uint32_t, void**) override;
        plat::HResult OpenStorage(const char16_t*, uint32_t, void**) override;
        plat::HResult CopyTo(plat::Storage*) override;
        plat::HResult MoveElementTo(const char16_t*, plat::Storage*, const char16_t*,
                                    uint32_t) override;
        plat::HResult Commit(uint32_t) override;
        plat::HResult Revert() override;
        plat::HResult EnumElements(void**) override;
        plat::HResult DestroyElement(const char16_t*) override;
        plat::HResult RenameElement(const char16_t*, const char16_t*) override;
        plat::HResult SetElementTimes(const char16_t*) override;
        plat::HResult SetClass(const char16_t*) override;
        plat::HResult SetStateBits(uint32_t, uint32_t) override;
        plat::HResult Stat(void*, uint32_t) override;
    };

    class ClientSiteFace final : public plat::ClientSite
    {
      public:
        explicit ClientSiteFace(CPWebHost& host) : host(host) {}
        plat::HResult QueryInterface(plat::InterfaceId id, void** object) override;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        plat::HResult SaveObject() override;
        plat::HResult GetMoniker(uint32_t, uint32_t, void** moniker) override;
        plat::HResult GetContainer(void** container) override;
        plat::HResult ShowObject() override;
        plat::HResult OnShowWindow(bool) override;
        plat::HResult RequestNewObjectLayout() override;

      private:
        CPWebHost& host;
    };

    class InPlaceSiteFace final : public plat::InPlaceSite
    {
      public:
        explicit InPlaceSiteFace(CPWebHost& host) : host(host) {}
        plat::HResult QueryInterface(plat::InterfaceId id, void** object) override;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        plat::HResult GetWindow(plat::WindowHandle* window) override;
        plat::HResult ContextSensitiveHelp(bool) override;
        plat::HResult CanInPlaceActivate() override;
        plat::HResult OnInPlaceActivate() override;
        plat::HResult OnUIActivate() override;
        plat::HResult GetWindowContext(plat::InPlaceFrame** frame, void** document,
                                       plat::Rect* position, plat::Rect* clip,
                                       plat::FrameInfo* info) override;
        plat::HResult Scroll(int32_t, int32_t) override;
        plat::HResult OnUIDeactivate(bool) override;
        plat::HResult OnInPlaceDeactivate() override;
        plat::HResult DiscardUndoState() override;
        plat::HResult DeactivateAndUndo() override;
        plat::HResult OnPosRectChange(const plat::Rect&) override;

      private:
        CPWebHost& host;
    };

    class FrameFace final : public plat::InPlaceFrame
    {
      public:
        explicit FrameFace(CPWebHost& host) : host(host) {}
        plat::HResult QueryInterface(plat::InterfaceId id, void** object) override;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        plat::HResult GetWindow(plat::WindowHandle* window) override;
        plat::HResult ContextSensitiveHelp(bool) override;
        plat::HResult GetBorder(plat::Rect*) override;
        plat::HResult RequestBorderSpace(const plat::Rect*) override;
        plat::HResult SetBorderSpace(const plat::Rect*) override;
        plat::HResult SetActiveObject(plat::Unknown*, const char16_t*) override;
        plat::HResult InsertMenus(void*, void*) override;
        plat::HResult SetMenu(void*, void*, plat::WindowHandle) override;
        plat::HResult RemoveMenus(void*) override;
        plat::HResult SetStatusText(const char16_t*) override;
        plat::HResult EnableModeless(bool) override;
        plat::HResult TranslateAccelerator(const void*, uint16_t) override;

      private:
        CPWebHost& host;
    };

    // Both sites answer the same faces.
    plat::HResult QuerySite(plat::InterfaceId id, void** object);

    StorageFace storage;
    ClientSiteFace clientSite;
    InPlaceSiteFace inPlaceSite;
    FrameFace frame;
    plat::OleObject* browser = nullptr;
};

// The one host of the start dialog, from its initialisation until the run tears it down.
extern CPWebHost* WebHost;
// The address the browser was last sent to.
extern std::string PageAddress;
