#pragma once

#include "Render/PVertex.h"
#include "core/PGameObject.h"
#include "core/PNameTable.h"
#include "interface/PTextEntry.h"
#include "interface/PWindow.h"
#include "platform/gfx/GfxTypes.h"

#include <string>
#include <string_view>
#include <vector>

class CPButton;
class CPEditBox;
class CPLexer;
class CPRenderObject;

// One screen or overlay of the 2D interface, loaded from an interface file
// ("Data\Interface\<name>1024.int"): the owner that receives its clicks, one texture that
// every rectangle is cut from, an optional directional light, and its windows, buttons,
// text fields, static texts and mouse cursor. All rectangles are drawn through the one
// render object of the interface; each text and the cursor is a child object of its own.
class CPInterface : public CPGameObject
{
  public:
    // Layout is written for this screen and moved to the real one when the file is read.
    static constexpr int32_t kReferenceWidth = 1024;
    static constexpr int32_t kReferenceHeight = 768;
    static constexpr int32_t kMaterialTypeBase = 200;
    static constexpr int32_t kCursorMaterialType = 205;
    // The 16-bit indices of the one render object reach this many quads.
    static constexpr size_t kMaxQuads = 16384;

    CPInterface();
    ~CPInterface() override;

    std::string GetTypeName() const override { return "CPInterface - " + GetName(); }

    // Reads the interface file of that name and adds its elements; the material is of type
    // 200 + layer. A second load adds to what the first made.
    virtual void Load(const std::string& interfaceName, int32_t layer);
    // Queues the interface's light (while the frame has room for it) and hands the interface
    // with its visible texts and cursor, moved to the mouse, to the current render list.
    virtual void Render();
    // The quads of the visible windows and buttons, in file order, at their positions.
    void RebuildBuffers();
    // An element's look, place or visibility changed since the quads were built.
    void QuadsChanged() { quadsCurrent = false; }
    // An element's hit rectangle, visibility or enabled flag changed.
    void HitAreasChanged() { hitAreasCurrent = false; }

    // Shows the interface and reports the input manager's mouse position to every interface
    // (DispatchMouseMove), then activates it as a game object.
    void Activate(int32_t priority) override;
    // The same without the mouse report.
    virtual void ActivateSilently(int32_t priority);
    // Hides the interface; the hover and the button looks stay as they are.
    void Deactivate() override;
    // Keeps the mouse position; while the interface is shown and has a cursor, the cursor
    // is placed at the mouse (its transforms follow in Render) and the first usable element
    // under it is hovered.
    void OnMouseMove(float x, float y);
    // The hover for a point without the cursor; a plain window is not left hovered.
    void HoverAt(float x, float y);
    // Keyboard stepping: the hover moves to the next (previous) usable button, round the
    // list, while the interface is shown.
    void StepHoverRight();
    void StepHoverLeft();

    // "Data\Interface\<name>1024.int".
    static std::string FilePath(const std::string& interfaceName);
    // Interface names come from scripts: a name may not leave the interface folder.
    static bool IsPlainName(const std::string& name);
    // 200 + layer, held in 32 bits.
    static int32_t MaterialType(int32_t layer);

    CPWindow* FindWindow(std::string_view elementName) const;
    CPEditBox* FindEditBox(std::string_view fieldName) const;
    const CPNameTable<CPRef>& GetEditBoxes() const { return editBoxes; }
    CPTextEntry* FindText(std::string_view textName);
    const std::vector<CPRef>& GetElements() const { return elements; }
    const std::vector<CPRef>& GetButtons() const { return buttons; }
    CPRenderObject* GetRenderObject() const;
    CPWindow* GetHovered() const;
    void SetHovered(CPWindow* element);
    const plat::Light& GetLight() const { return light; }
    bool HasLight() const { return hasLight; }
    CPGameObject* GetCursor() const { return cursor.As<CPGameObject>(); }
    CPGameObject* FindCursor(std::string_view cursorName) const;
    // Hides the current cursor and shows the one filed under the name at the last mouse
    // position; a name without a cursor is filed empty and shows none.
    void SetCursor(const std::string& cursorName);
    const std::string& GetCursorName() const { return cursorName; }
    // Stores the text of a text entry and draws it; false when there is no such entry.
    bool SetEntryText(std::string_view textName, std::string_view text);
    bool IsInterfaceActive() const { return interfaceActive; }

    float mouseX = 0.0f;
    float mouseY = 0.0f;

  protected:
    // Files the element under its name and appends it to the elements, which own it.
    void AddElement(CPWindow* element);

    bool interfaceActive = false;

  private:
    // A usable element and its hit rectangle, copied out of it: the hover walks every
    // element on every mouse move, and one short array is what that walk reads.
    struct UsableArea
    {
        CPHitRect rect;
        CPWindow* element;
    };

    // The usable elements in list order, brought up to date first when one has changed.
    const std::vector<UsableArea>& UsableAreas();
    void UpdateHover(float x, float y, bool keepWindow);
    // Brings the quads up to date after a hover change: when they were current before it,
    // only the quads of the elements it changed are rewritten.
    void RedrawHover(bool wereCurrent, const CPWindow* left, const CPWindow* entered);
    // The usable button `step` places after (or before) the hovered one, round the list, the
    // hovered one last; without a hovered button the first (last) usable one.
    CPWindow* SteppedButton(int step) const;
    void ReadHeader(CPLexer& lexer, int32_t layer, float& textureWidth, float& textureHeight,
                    std::string& texture);
    void ReadLight(const std::vector<std::string>& fields);
    void ReadElements(CPLexer& lexer, float textureWidth, float textureHeight,
                      const std::string& texture);
    void AddWindow(CPLexer& lexer, float textureWidth, float textureHeight,
                   const std::string& texture);
    void AddButton(CPLexer& lexer, float textureWidth, float textureHeight);
    void AddTextField(CPLexer& lexer);
    void AddStaticText(CPLexer& lexer);
    void AddCursor(const CPWindow& window, const std::string& texture);
    // A text object: a child named "text" with a render object of its own (CPTextObject).
    CPRef NewTextObject();

    CPRef renderObject;
    CPNameTable<CPRef> windowsByName;
    std::vector<CPRef> elements;
    std::vector<CPRef> buttons;
    CPNameTable<CPRef> editBoxes;
    CPRef hovered;
    CPNameTable<CPTextEntry> texts;
    plat::Light light{};
    bool hasLight = false;
    CPRef cursor;
    std::string cursorName;
    CPNameTable<CPRef> cursors;
    // The quads being rebuilt, kept to spare an allocation per rebuild.
    std::vector<CPVertex> quadVertices;
    std::vector<uint16_t> quadIndices;
    std::vector<UsableArea> usableAreas;
    bool hitAreasCurrent = false;
    // Whether the render object's quads show every element as it is, and how many it holds.
    bool quadsCurrent = false;
    size_t builtVertexCount = 0;
};

// Every live interface in order of construction (lens flares too); no reference is taken.
std::vector<CPInterface*>& InterfaceList();

// The driver's end of every interface still alive, with its elements, texts and cursors.
void DeleteAllInterfaces();
