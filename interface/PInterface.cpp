/*
 * Loads an interface from its file, draws its windows as one batch of quads and follows the mouse
 * with cursor and hover. Load reads the header and then lets each element take its own lines from
 * the same lexer; RebuildBuffers gives each visible element a slot of four vertices. UpdateHover
 * searches the cached usable areas, and RedrawHover rewrites just the changed slots as long as the
 * buffers were current. The interface owns its elements, edit boxes, texts and cursors, while the
 * maps by name only refer to them, which fixes the order of the destructor.
 */
#include "interface/PInterface.h"

#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PCommandDispatcher.h"
#include "core/PDator.h"
#include "core/PFileReader.h"
#include "core/PLexer.h"
#include "core/PStringUtil.h"
#include "game/PGameData.h"
#include "interface/PButton.h"
#include "interface/PEditBox.h"
#include "interface/PFields.h"
#include "interface/PFontManager.h"
#include "interface/PInputManager.h"
#include "interface/PInterfaceInput.h"
#include "interface/PScreenQuad.h"
#include "interface/PTextObject.h"
#include "interface/PWindow.h"
#include "platform/Result.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
constexpr const char* kInterfaceFolder = "Data\\Interface";
constexpr float kLightRange = 10000.0f;

std::string NextLine(CPLexer& lexer)
{
    std::string line;
    lexer.ReadLine(line);
    return line;
}

// The element's current look at its position on the screen.
void PlaceQuad(const CPWindow& element, CPVertex* destination)
{
    const std::array<CPVertex, 4>& corners = element.GetVertices();
    for (size_t i = 0; i < corners.size(); ++i)
    {
        // Corners are stored relative to the element: one at (16, 8) in an element at (100, 50)
        // lands at (116, 58). The destination needs room for four vertices.
        destination[i] = corners[i];
        destination[i].position.x += element.GetX();
        destination[i].position.y += element.GetY();
    }
}

void BuildText(const CPTextEntry& entry, const std::string& text)
{
    if (CPFontManager* fonts = GetFontManager())
        fonts->BuildText(entry.object, entry.x, entry.y, entry.font, text);
}
} // namespace

std::vector<CPInterface*>& InterfaceList()
{
    // Never destroyed: an engine kept in a static deletes its interfaces at exit, possibly
    // after this list's own static lifetime would have ended.
    static auto* interfaces = new std::vector<CPInterface*>;
    return *interfaces;
}

void DeleteAllInterfaces()
{
    // The destructor takes the interface off the list, which is what ends this loop. The last
    // entry is fetched afresh each time, so no iterator is left dangling.
    while (!InterfaceList().empty())
        delete InterfaceList().back();
}

CPInterface::CPInterface() : CPGameObject("Interface")
{
    InterfaceList().push_back(this);
    renderObject = new CPRenderObject(this);
    SetDrawable(renderObject, kMeshNode);
}

CPInterface::~CPInterface()
{
    std::erase(InterfaceList(), this);
    // The references go first, then what they pointed at: edit boxes and texts point at
    // the text objects, the maps at the elements.
    std::vector<IPObject*> boxes;
    // The pointers are copied out and the map cleared before the deletions, so no reference in the
    // map points at a box while it dies.
    for (const auto& [fieldName, box] : editBoxes)
        boxes.push_back(box.Get());
    editBoxes.Clear();
    for (IPObject* box : boxes)
        delete box;
    cursors.Clear();
    cursor = nullptr;
    texts.Clear();
    hovered = nullptr;
    windowsByName.Clear();
    // The buttons are also among the elements, which own them; deleting through this list too
    // would free them twice.
    buttons.clear();
    std::vector<IPObject*> owned;
    for (const CPRef& element : elements)
        owned.push_back(element.Get());
    elements.clear();
    usableAreas.clear();
    for (IPObject* element : owned)
        delete element;
    // Texts and cursors have no parent to leave when they die: the list lets them go first.
    std::vector<IPObject*> made;
    for (const CPRef& child : GetChildren())
        made.push_back(child.Get());
    CutChildLinks();
    for (IPObject* child : made)
        delete child;
}

std::string CPInterface::FilePath(const std::string& interfaceName)
{
    return std::string(kInterfaceFolder) + "\\" + interfaceName + std::to_string(kReferenceWidth) +
           ".int";
}

bool CPInterface::IsPlainName(const std::string& name)
{
    // A separator, a drive colon or ".." could lead out of the interface folder, since FilePath
    // puts the name into the path unchanged.
    return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

int32_t CPInterface::MaterialType(int32_t layer)
{
    // Added in 64 bits, because a large layer could overflow a 32-bit sum before the clamp sees
    // it.
    const int64_t type = int64_t(kMaterialTypeBase) + layer;
    return int32_t(std::clamp<int64_t>(type, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

void CPInterface::Load(const std::string& interfaceName, int32_t layer)
{
    // Set before anything is read, as the fault reports of ReadHeader and RebuildBuffers use the
    // name.
    SetName(interfaceName);
    SetMatrixUpdated(true);
    SetDrawable(renderObject, kMeshNode);
    CPFileReader reader(FilePath(interfaceName));
    if (!IsPlainName(interfaceName))
        ReportInterfaceFault("Interface name \"" + interfaceName + "\" refused: it names a path");
    else if (plat::Failed(reader.Load()))
        ReportInterfaceFault("Interface file " + reader.GetFileName() + " could not be read");
    else
    {
        CPLexer lexer(reader.GetData(), reader.GetLength());
        float textureWidth = 0.0f;
        float textureHeight = 0.0f;
        std::string texture;
        ReadHeader(lexer, layer, textureWidth, textureHeight, texture);
        ReadElements(lexer, textureWidth, textureHeight, texture);
    }
    // Runs after a refused name or a failed read as well, so the geometry matches whatever
    // elements there are.
    RebuildBuffers();
}

void CPInterface::ReadHeader(CPLexer& lexer, int32_t layer, float& textureWidth,
                             float& textureHeight, std::string& texture)
{
    // The header is three lines in fixed order: owner, texture, light. Each NextLine call consumes
    // one, so these reads cannot be reordered.
    const std::string owner = NextLine(lexer);
    const std::vector<std::string> textureFields = SplitFields(NextLine(lexer), ",");
    texture = FieldAt(textureFields, 0);
    textureWidth = ParseFloat(FieldAt(textureFields, 1));
    textureHeight = ParseFloat(FieldAt(textureFields, 2));
    // The negated form also catches NaN, which a test for "<= 0" would let through. Loading goes
    // on after the report.
    if (!(textureWidth > 0.0f && textureHeight > 0.0f))
        ReportInterfaceFault("Interface " + GetName() +
                             ": the texture size is missing; its windows show no texels");

    const std::vector<std::string> lightFields = SplitFields(NextLine(lexer), ",");
    ReadLight(lightFields);
    // The ninth field picks the effect whether or not the light is on.
    const char* effect = FieldAt(lightFields, 8) == "smooth" ? "interface2.fx" : "interface.fx";
    renderObject.As<CPRenderObject>()->SetMaterial(
        GetScreenMaterial(MaterialType(layer), effect, texture, "Interface " + GetName()));

    // An owner the dispatcher does not know leaves the interface without one.
    CPCommandDispatcher* dispatcher = GetCommandDispatcher();
    // The owner is looked up once, here, so it must be known to the dispatcher before the
    // interface is loaded.
    StoreCommandReceiver(dispatcher ? dispatcher->FindObject(owner) : CPRef());
}

void CPInterface::ReadLight(const std::vector<std::string>& fields)
{
    // With the light off the other fields are not read and the light keeps its old values; Render
    // checks hasLight before using it.
    hasLight = FieldAt(fields, 1) == "on";
    if (!hasLight)
        return;
    auto number = [&fields](size_t index) { return ParseFloat(FieldAt(fields, index)); };
    light.type = plat::LightType::Directional;
    light.direction = {number(2), number(3), number(4)};
    light.diffuse = {number(5), number(6), number(7), 0.0f};
    light.specular = light.diffuse;
    light.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    light.range = kLightRange;
}

void CPInterface::ReadElements(CPLexer& lexer, float textureWidth, float textureHeight,
                               const std::string& texture)
{
    // Each Add call reads the lines of its element, so the loop goes on at the line after them. A
    // line that matches no keyword is skipped.
    std::string keyword;
    while (lexer.ReadLine(keyword))
    {
        ToLower(keyword);
        if (keyword == "window")
            AddWindow(lexer, textureWidth, textureHeight, texture);
        else if (keyword == "button")
            AddButton(lexer, textureWidth, textureHeight);
        else if (keyword == "textedit")
            AddTextField(lexer);
        else if (keyword == "text")
            AddStaticText(lexer);
    }
}

void CPInterface::AddElement(CPWindow* element)
{
    // Takes ownership of the element. If the name is already filed, the map then finds the later
    // element, but both stay in the list and are drawn.
    windowsByName[element->GetName()] = element;
    elements.emplace_back(element);
    hitAreasCurrent = false;
}

void CPInterface::AddWindow(CPLexer& lexer, float textureWidth, float textureHeight,
                            const std::string& texture)
{
    auto window = std::make_unique<CPWindow>(this);
    window->SetVisible(true);
    window->Load(lexer, textureWidth, textureHeight);
    // The cursor window serves as a pattern only: AddCursor copies what it needs and the
    // unique_ptr then deletes the window. Any other window passes to the element list.
    if (window->GetName() == "cursor")
        AddCursor(*window, texture);
    else
        AddElement(window.release());
}

void CPInterface::AddButton(CPLexer& lexer, float textureWidth, float textureHeight)
{
    auto button = std::make_unique<CPButton>(this);
    button->SetVisible(true);
    button->Load(lexer, textureWidth, textureHeight);
    // Noted before release() empties the pointer. The file order of the buttons is the order in
    // which StepHoverRight and StepHoverLeft walk them.
    buttons.emplace_back(button.get());
    AddElement(button.release());
}

void CPInterface::AddCursor(const CPWindow& window, const std::string& texture)
{
    // The cursor keeps the window's size and picture and is drawn where the mouse is.
    auto* object = new CPGameObject("cursor");
    auto* quad = new CPRenderObject(object);
    object->SetDrawable(quad, kMeshNode);
    const std::array<CPVertex, 4>& corners = window.GetVertices();
    const std::array<uint16_t, 6>& order = window.GetIndices();
    quad->SetGeometry({corners.begin(), corners.end()}, {order.begin(), order.end()});
    // Corners 0 and 2 lie opposite each other. With (0, 0) and (32, 32) the box gets the centre
    // (16, 16) and the half size (16, 16).
    const plat::Vector3& first = corners[0].position;
    const plat::Vector3& third = corners[2].position;
    object->GetCollisionBoxes().emplace_back((first + third) * 0.5f, (third - first) * 0.5f);
    quad->SetMaterial(GetScreenMaterial(kCursorMaterialType, "interface.fx", texture,
                                        "Interface " + GetName() + " cursor"));
    // Held in three places: cursor is the one that follows the mouse, the child list lets the
    // destructor delete it, and the map lets SetCursor find it by name.
    cursor = object;
    AppendChild(object);
    cursors["cursor"] = object;
}

CPRef CPInterface::NewTextObject()
{
    auto* object = new CPTextObject();
    // The child link is what gets the object deleted with the interface; the text entries and edit
    // boxes only point at it.
    AppendChild(object);
    return CPRef(object);
}

void CPInterface::AddTextField(CPLexer& lexer)
{
    // "name x,y,font,limit[,anchor[,initial text]]"
    const std::vector<std::string> parts = SplitFields(NextLine(lexer), " ");
    // Spaces separate first, commas second: "login 100,200,small,12" gives the name "login" and
    // four fields. An unquoted space inside the initial text therefore ends it.
    const std::vector<std::string> fields = SplitFields(FieldAt(parts, 1), ",");
    CPTextEntry entry;
    entry.object = NewTextObject();
    entry.x = ParseFloat(FieldAt(fields, 0)) + 0.5f;
    entry.y = ParseFloat(FieldAt(fields, 1)) + 0.5f;
    entry.font = FieldAt(fields, 2);
    const int32_t limit = ParseInt(FieldAt(fields, 3));
    // The anchor changes the position in place, so it must be applied before the entry goes to the
    // edit box and into the map.
    if (fields.size() > 4)
        ApplyAnchor(entry.x, entry.y, fields[4]);
    auto* box =
        fields.size() > 5 ? new CPEditBox(entry, limit, fields[5]) : new CPEditBox(entry, limit);
    const std::string& fieldName = FieldAt(parts, 0);
    CPRef& filed = editBoxes[fieldName];
    // A later field of the same name replaces the earlier one, which nothing else holds.
    IPObject* replaced = filed.Get();
    // The new box is filed before the old one is deleted, so the map does not refer to a dead box.
    // For a new name the old pointer is null and the delete does nothing.
    filed = box;
    delete replaced;
    texts[fieldName] = entry;
}

void CPInterface::AddStaticText(CPLexer& lexer)
{
    // "name font,x,y,key[,anchor]"
    const std::vector<std::string> parts = SplitFields(NextLine(lexer), " ");
    const std::vector<std::string> fields = SplitFields(FieldAt(parts, 1), ",");
    CPTextEntry entry;
    entry.object = NewTextObject();
    // Here the font comes before the position, unlike in a text field's line.
    entry.font = FieldAt(fields, 0);
    entry.x = ParseFloat(FieldAt(fields, 1)) + 0.5f;
    entry.y = ParseFloat(FieldAt(fields, 2)) + 0.5f;
    if (fields.size() > 4)
        ApplyAnchor(entry.x, entry.y, fields[4]);
    texts[FieldAt(parts, 0)] = entry;
    CPGameData* data = GetGameData();
    // The text is drawn but not stored in the entry, whose own text is filled by SetEntryText.
    // Without game data it is drawn empty.
    BuildText(entry, data ? data->GetText(FieldAt(fields, 3)) : std::string());
}

void CPInterface::RebuildBuffers()
{
    quadVertices.clear();
    quadIndices.clear();
    for (const CPRef& held : elements)
    {
        CPWindow* element = held.As<CPWindow>();
        // -1 means "not in the buffer"; RedrawHover skips such an element instead of writing over
        // another's quad.
        element->SetQuadSlot(-1);
        if (!element->IsVisible())
            continue;
        // The vertex count is checked before a quad is added, because the indices built below are
        // cut to 16 bits.
        if (quadVertices.size() >= kMaxQuads * 4)
        {
            ReportInterfaceFault("Interface " + GetName() + ": more windows than one buffer draws");
            break;
        }
        const size_t base = quadVertices.size();
        // The third visible element starts at vertex 8 and gets slot 2; RedrawHover multiplies by
        // 4 to get back.
        element->SetQuadSlot(int32_t(base / 4));
        quadVertices.resize(base + 4);
        // The address is taken after the resize, which may move the whole buffer.
        PlaceQuad(*element, &quadVertices[base]);
        for (const uint16_t index : element->GetIndices())
            quadIndices.push_back(static_cast<uint16_t>(index + base));
    }
    // Counted before the swap, after which quadVertices need not hold this geometry any more.
    builtVertexCount = quadVertices.size();
    renderObject.As<CPRenderObject>()->SwapGeometry(quadVertices, quadIndices);
    quadsCurrent = true;
}

// Rewrites just the quads of the element left and the element entered; either may be null. That is
// right only if the buffers matched the elements before the hover hooks ran and both copies in the
// render object still have the size last built. Otherwise everything is rebuilt.
void CPInterface::RedrawHover(bool wereCurrent, const CPWindow* left, const CPWindow* entered)
{
    CPRenderObject* quads = renderObject.As<CPRenderObject>();
    if (!wereCurrent || size_t(quads->GetVertexCount()) != builtVertexCount ||
        quads->GetWorldVertices().size() != builtVertexCount)
    {
        RebuildBuffers();
        return;
    }
    // The world copy is what SwapGeometry would have made of the same vertices.
    for (const CPWindow* element : {left, entered})
        if (element && element->GetQuadSlot() >= 0)
        {
            const size_t base = size_t(element->GetQuadSlot()) * 4;
            PlaceQuad(*element, &quads->GetSourceVertices()[base]);
            PlaceQuad(*element, &quads->GetWorldVertices()[base]);
        }
    // The only quads that could differ have been written, so the buffers match the elements again.
    quadsCurrent = true;
}

void CPInterface::Render()
{
    // Mouse moves only place the cursor; its matrices and bounds follow once a frame, here.
    if (CPGameObject* pointer = GetCursor())
        pointer->UpdateTransforms();
    CPRender* render = GetRenderer();
    if (!render)
        return;
    // When the renderer's lights are used up, the interface is still drawn, without its own light.
    if (hasLight && render->GetLightCount() < CPRender::kMaxLights)
        render->AddLight(light);
    if (auto* list = render->GetRenderList().As<CPRenderList>())
        list->AddSubtree(this);
}

CPWindow* CPInterface::FindWindow(std::string_view elementName) const
{
    const CPRef* found = windowsByName.Find(elementName);
    return found ? found->As<CPWindow>() : nullptr;
}

CPEditBox* CPInterface::FindEditBox(std::string_view fieldName) const
{
    const CPRef* found = editBoxes.Find(fieldName);
    return found ? found->As<CPEditBox>() : nullptr;
}

CPTextEntry* CPInterface::FindText(std::string_view textName)
{
    return texts.Find(textName);
}

CPGameObject* CPInterface::FindCursor(std::string_view cursorName) const
{
    const CPRef* found = cursors.Find(cursorName);
    return found ? found->As<CPGameObject>() : nullptr;
}

void CPInterface::SetCursor(const std::string& newName)
{
    if (CPGameObject* shown = GetCursor())
        shown->SetVisible(false);
    // A name with no cursor filed leaves the reference empty: no cursor is shown, and OnMouseMove
    // stops updating the hover.
    cursor = cursors[newName];
    cursorName = newName;
    if (CPGameObject* shown = GetCursor())
    {
        shown->SetVisible(true);
        // OnMouseMove moves only the current cursor, so a newly chosen one must first catch up
        // with the last mouse position.
        shown->SetPosition({mouseX, mouseY, 0.0f});
        shown->UpdateTransforms();
    }
}

bool CPInterface::SetEntryText(std::string_view textName, std::string_view text)
{
    CPTextEntry* entry = FindText(textName);
    if (!entry)
        return false;
    // Scripts set the same text frame after frame: the common case copies nothing.
    if (!SameText(entry->text, text))
        entry->text = text;
    // Called for an unchanged text too, since the entry's font or position or the registered fonts
    // may have changed; the font manager returns early if nothing has.
    BuildText(*entry, entry->text);
    return true;
}

CPRenderObject* CPInterface::GetRenderObject() const
{
    return renderObject.As<CPRenderObject>();
}

CPWindow* CPInterface::GetHovered() const
{
    return hovered.As<CPWindow>();
}

void CPInterface::SetHovered(CPWindow* element)
{
    // Changes the reference alone: no hook of either element runs and nothing is redrawn.
    hovered = element;
}

void CPInterface::Activate(int32_t priority)
{
    // Set before the mouse move is sent, because OnMouseMove ignores the hover while the interface
    // is inactive. The move makes the element under a resting mouse react at once; without an
    // input manager the position is (0, 0).
    interfaceActive = true;
    int32_t x = 0;
    int32_t y = 0;
    if (const CPInputManager* input = GetInputManager())
        input->GetMousePosition(x, y);
    DispatchMouseMove(float(x), float(y));
    CPGameObject::Activate(priority);
}

void CPInterface::ActivateSilently(int32_t priority)
{
    // Sends no mouse move, so the hover stays as it was until the next one.
    interfaceActive = true;
    CPGameObject::Activate(priority);
}

void CPInterface::Deactivate()
{
    interfaceActive = false;
    CPGameObject::Deactivate();
}

void CPInterface::OnMouseMove(float x, float y)
{
    // Stored even while inactive, so that SetCursor can place a cursor at the right spot later.
    mouseX = x;
    mouseY = y;
    CPGameObject* pointer = GetCursor();
    if (!interfaceActive || !pointer)
        return;
    pointer->SetPosition({x, y, 0.0f});
    pointer->UpdateTransforms();
    UpdateHover(x, y, true);
}

void CPInterface::HoverAt(float x, float y)
{
    // Unlike a mouse move, this needs no cursor and does not move it, and it leaves an element
    // hovered only if that element accepts the hover.
    UpdateHover(x, y, false);
}

const std::vector<CPInterface::UsableArea>& CPInterface::UsableAreas()
{
    // The list is cached because each hover update searches it. Code that moves, shows, hides,
    // enables or disables an element must clear hitAreasCurrent, or the search goes on with old
    // rectangles.
    if (hitAreasCurrent)
        return usableAreas;
    usableAreas.clear();
    for (const CPRef& held : elements)
    {
        CPWindow* element = held.As<CPWindow>();
        if (element->IsEnabled() && element->IsVisible())
            usableAreas.push_back({element->GetHitRect(), element});
    }
    hitAreasCurrent = true;
    return usableAreas;
}

void CPInterface::UpdateHover(float x, float y, bool keepWindow)
{
    // The hooks below change only the looks of the element left and the element entered.
    const bool wereCurrent = quadsCurrent;
    const CPWindow* left = nullptr;
    if (CPWindow* previous = GetHovered())
    {
        // OnMouseOut runs only if the point is outside the element. Its answer of true marks the
        // element for redrawing.
        if (!previous->HitTest(x, y) && previous->OnMouseOut(x, y))
            left = previous;
        // Cleared even if the point is still inside; the search below then finds the element again
        // and calls its OnMouseOver once more.
        hovered = nullptr;
    }
    // The areas stand in element order, so where windows overlap the one earlier in the file is
    // tested first.
    for (const UsableArea& area : UsableAreas())
    {
        if (!area.rect.Contains(x, y))
            continue;
        CPWindow* element = area.element;
        hovered = element;
        if (element->OnMouseOver(x, y))
        {
            RedrawHover(wereCurrent, left, element);
            return;
        }
        // The element refused the hover. After a mouse move it stays the hovered window all the
        // same; after HoverAt nothing is hovered.
        if (!keepWindow)
            hovered = nullptr;
        // The search ends at the first area holding the point, even on a refusal, so windows
        // underneath do not react.
        break;
    }
    // Reached when no element accepted the hover; the one left must still be redrawn.
    if (left)
        RedrawHover(wereCurrent, left, nullptr);
}

CPWindow* CPInterface::SteppedButton(int step) const
{
    const auto count = int64_t(buttons.size());
    const auto at =
        std::find_if(buttons.begin(), buttons.end(),
                     [this](const CPRef& button) { return button.Get() == hovered.Get(); });
    // Without a hovered button the walk starts just outside the list.
    const int64_t start =
        at != buttons.end() ? int64_t(at - buttons.begin()) : (step > 0 ? -1 : count);
    // Running to count inclusive brings a hovered button back to itself, so a single usable button
    // is still found.
    for (int64_t k = 1; k <= count; ++k)
    {
        // The second "+ count" is needed because the C++ remainder keeps the sign: stepping left
        // from button 0 of 4 gives -1, then 3. With nothing hovered, a step right starts at -1 and
        // reaches 0, a step left starts at 4 and reaches 3.
        const int64_t index = ((start + step * k) % count + count) % count;
        CPWindow* button = buttons[size_t(index)].As<CPWindow>();
        if (button->IsEnabled() && button->IsVisible())
            return button;
    }
    return nullptr;
}

void CPInterface::StepHoverRight()
{
    if (!interfaceActive || buttons.empty())
        return;
    // The point lies one pixel in from the button's corner and goes through the same search as a
    // mouse position, so an element listed earlier that covers it gets the hover instead.
    if (const CPWindow* button = SteppedButton(1))
        HoverAt(button->GetX() + 1.0f, button->GetY() + 1.0f);
}

void CPInterface::StepHoverLeft()
{
    if (!interfaceActive || buttons.empty())
        return;
    // Stepping left past the first button wraps round to the last usable one.
    if (const CPWindow* button = SteppedButton(-1))
        HoverAt(button->GetX() + 1.0f, button->GetY() + 1.0f);
}
