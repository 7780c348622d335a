/*
 * Declares, as pure virtual classes built on Unknown, the calls that pass between an embedded
 * object and the container that hosts it. The container drives the object through OleObject,
 * handing DoVerb a ClientSite, and the object calls back through the site faces and reaches the
 * top-level window by InPlaceSite::GetWindowContext. Storage and WebBrowser are further faces of
 * the same kind. There is no state here beyond the plain FrameInfo record, and outcomes come back
 * as HResult, with other results going through pointer parameters.
 */
#pragma once

#include "platform/com/Unknown.h"
#include "platform/ui/DialogTypes.h"

#include <string>

namespace plat
{
// Declared ahead because InPlaceSite::GetWindowContext names it before its definition below.
class InPlaceFrame;

// Where an embedded object lives and how it may grow its frame.
struct FrameInfo
{
    bool mdiApplication = false;
    WindowHandle frame = nullptr;
    void* acceleratorTable = nullptr;
    uint32_t acceleratorEntries = 0;
};

// The order matters: it gives the values 0, 1 and 2, the same as OLE's own close options.
enum class CloseOption
{
    SaveIfDirty,
    NoSave,
    PromptSave,
};

// OLE's predefined verbs from "show" on are negative, which is why DoVerb takes a signed verb.
constexpr int32_t kVerbShow = -1;

// The container side of an embedded object.
class ClientSite : public Unknown
{
  public:
    virtual HResult SaveObject() = 0;
    virtual HResult GetMoniker(uint32_t assign, uint32_t which, void** moniker) = 0;
    virtual HResult GetContainer(void** container) = 0;
    virtual HResult ShowObject() = 0;
    virtual HResult OnShowWindow(bool show) = 0;
    virtual HResult RequestNewObjectLayout() = 0;

  protected:
    // Protected and not virtual, here and in the other faces, so deleting through a face pointer
    // does not compile; an object's lifetime goes through AddRef and Release.
    ~ClientSite() = default;
};

// The container side of an object shown inside the container's own window.
class InPlaceSite : public Unknown
{
  public:
    virtual HResult GetWindow(WindowHandle* window) = 0;
    virtual HResult ContextSensitiveHelp(bool enter) = 0;
    virtual HResult CanInPlaceActivate() = 0;
    virtual HResult OnInPlaceActivate() = 0;
    virtual HResult OnUIActivate() = 0;
    virtual HResult GetWindowContext(InPlaceFrame** frame, void** document, Rect* position,
                                     Rect* clip, FrameInfo* info) = 0;
    virtual HResult Scroll(int32_t dx, int32_t dy) = 0;
    virtual HResult OnUIDeactivate(bool undoable) = 0;
    virtual HResult OnInPlaceDeactivate() = 0;
    virtual HResult DiscardUndoState() = 0;
    virtual HResult DeactivateAndUndo() = 0;
    virtual HResult OnPosRectChange(const Rect& position) = 0;

  protected:
    ~InPlaceSite() = default;
};

// The container's top-level frame as an embedded object sees it.
class InPlaceFrame : public Unknown
{
  public:
    virtual HResult GetWindow(WindowHandle* window) = 0;
    virtual HResult ContextSensitiveHelp(bool enter) = 0;
    virtual HResult GetBorder(Rect* border) = 0;
    virtual HResult RequestBorderSpace(const Rect* widths) = 0;
    // In OLE the four fields are thicknesses, not coordinates: a top of 30 asks for a strip 30
    // pixels high. A null pointer there means the object puts up no tools of its own, hence a
    // pointer and not a reference.
    virtual HResult SetBorderSpace(const Rect* widths) = 0;
    virtual HResult SetActiveObject(Unknown* object, const char16_t* name) = 0;
    // OLE's order is InsertMenus on an empty menu, then SetMenu to show the merged one, then
    // RemoveMenus before the object destroys it.
    virtual HResult InsertMenus(void* menu, void* widths) = 0;
    virtual HResult SetMenu(void* menu, void* descriptor, WindowHandle activeObject) = 0;
    virtual HResult RemoveMenus(void* menu) = 0;
    virtual HResult SetStatusText(const char16_t* text) = 0;
    virtual HResult EnableModeless(bool enable) = 0;
    virtual HResult TranslateAccelerator(const void* message, uint16_t id) = 0;

  protected:
    ~InPlaceFrame() = default;
};

// Structured storage an embedded object may keep its state in.
class Storage : public Unknown
{
  public:
    virtual HResult CreateStream(const char16_t* name, uint32_t mode, void** stream) = 0;
    virtual HResult OpenStream(const char16_t* name, uint32_t mode, void** stream) = 0;
    virtual HResult CreateStorage(const char16_t* name, uint32_t mode, void** storage) = 0;
    virtual HResult OpenStorage(const char16_t* name, uint32_t mode, void** storage) = 0;
    virtual HResult CopyTo(Storage* destination) = 0;
    virtual HResult MoveElementTo(const char16_t* name, Storage* destination,
                                  const char16_t* newName, uint32_t flags) = 0;
    virtual HResult Commit(uint32_t flags) = 0;
    virtual HResult Revert() = 0;
    virtual HResult EnumElements(void** enumerator) = 0;
    virtual HResult DestroyElement(const char16_t* name) = 0;
    virtual HResult RenameElement(const char16_t* oldName, const char16_t* newName) = 0;
    virtual HResult SetElementTimes(const char16_t* name) = 0;
    virtual HResult SetClass(const char16_t* classId) = 0;
    // In OLE only the bits set in the mask change: bits 0x1 with mask 0x3 sets bit 0, clears bit 1
    // and leaves the rest.
    virtual HResult SetStateBits(uint32_t bits, uint32_t mask) = 0;
    virtual HResult Stat(void* statistics, uint32_t flags) = 0;

  protected:
    ~Storage() = default;
};

// An embedded object, as its container drives it.
class OleObject : public Unknown
{
  public:
    virtual HResult SetHostNames(const char16_t* container, const char16_t* object) = 0;
    virtual HResult Close(CloseOption option) = 0;
    virtual HResult DoVerb(int32_t verb, const void* message, ClientSite* site, int32_t index,
                           WindowHandle parent, const Rect& position) = 0;

  protected:
    ~OleObject() = default;
};

// The browser face of a web view: placement and navigation.
class WebBrowser : public Unknown
{
  public:
    // Each edge is set by a call with its own result, so a move and resize takes four calls, and
    // one of them can fail after others have taken effect.
    virtual HResult PutLeft(int32_t left) = 0;
    virtual HResult PutTop(int32_t top) = 0;
    virtual HResult PutWidth(int32_t width) = 0;
    virtual HResult PutHeight(int32_t height) = 0;
    virtual HResult Navigate2(const std::u16string& address) = 0;

  protected:
    ~WebBrowser() = default;
};
} // namespace plat
