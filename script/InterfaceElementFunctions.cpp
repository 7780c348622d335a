/*
 * Lets scripts change and read the named parts of an interface. Argument 1 is the interface and
 * argument 2 the element's name; the values follow from argument 3 on. Text entries keep a
 * position, font and text of their own, and drawing is a separate step that builds the visible
 * text from whatever it is given. That is why some calls change an entry for good and others only
 * how it looks until it is next drawn.
 */
#include "script/InterfaceElementFunctions.h"

#include "app/PExitFlag.h"
#include "game/PGameData.h"
#include "interface/PEditBox.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"
#include "interface/PWindow.h"
#include "script/PScriptArgs.h"

#include <string>

namespace script
{
namespace
{
// The caller must have checked the interface already; the result is null when no window has the
// name.
CPWindow* WindowArg(lua_State* L, CPInterface& screen)
{
    return screen.FindWindow(StringArg(L, 2));
}

CPTextEntry* TextArg(lua_State* L, CPInterface& screen)
{
    return screen.FindText(StringArg(L, 2));
}

CPEditBox* EditBoxArg(lua_State* L, CPInterface& screen)
{
    return screen.FindEditBox(StringArg(L, 2));
}

// Without game data the text is empty, so callers go on and show nothing.
std::string GameText(std::string_view key)
{
    CPGameData* data = GetGameData();
    return data ? data->GetText(std::string(key)) : std::string();
}

// Stores nothing in the entry. A caller whose change is to last has to set the fields first, as
// SetTextPosition does.
void Draw(const CPTextEntry& entry, const std::string& font, const std::string& text)
{
    if (CPFontManager* fonts = GetFontManager())
        fonts->BuildText(entry.object, entry.x, entry.y, font, text);
}

// Returns the count of results, so that a getter can end with this call.
int PushPosition(lua_State* L, float x, float y)
{
    PushNumber(L, x);
    PushNumber(L, y);
    return 2;
}

// The entry drawn once in another font, with the text itself or the game data's text under
// it as a key; the entry keeps its own font and text.
void DrawInFont(lua_State* L, bool textIsKey)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return;
    const std::string_view name = StringArg(L, 2);
    const std::string_view font = StringArg(L, 3);
    const std::string_view text = StringArg(L, 4);
    // The next drawing from the entry's own fields, for example by SetTextPosition, replaces this
    // look.
    if (const CPTextEntry* entry = screen->FindText(name))
        Draw(*entry, std::string(font), textIsKey ? GameText(text) : std::string(text));
}
} // namespace

int SetWindowVisible(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPWindow* window = WindowArg(L, *screen))
            window->SetVisible(BoolArg(L, 3));
    return 0;
}

int SetWindowPosition(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPWindow* window = WindowArg(L, *screen))
            window->SetPosition(FloatArg(L, 3), FloatArg(L, 4));
    return 0;
}

// A script's 100, 50 becomes 99.5, 49.5, whereas SetWindowPosition passes the numbers on as they
// are.
int SetWindowPositionShop(lua_State* L)
{
    // The half-pixel offset the interface files are read with.
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPWindow* window = WindowArg(L, *screen))
            window->SetPosition(FloatArg(L, 3) - 0.5f, FloatArg(L, 4) - 0.5f);
    return 0;
}

// A window that really stands at -1, -1 looks to the script just like a missing one.
int GetWindowPosition(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    const CPWindow* window = screen ? WindowArg(L, *screen) : nullptr;
    if (!window)
        return PushPosition(L, -1.0f, -1.0f);
    return PushPosition(L, window->GetX(), window->GetY());
}

int SetWindowSize(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPWindow* window = WindowArg(L, *screen))
            window->SetSize(FloatArg(L, 3), FloatArg(L, 4));
    return 0;
}

int SetText(lua_State* L)
{
    // Once the launcher's run has ended, scripts no longer change the interface's texts.
    if (ExitFlag)
        return 0;
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
    {
        const std::string_view name = StringArg(L, 2);
        screen->SetEntryText(name, StringArg(L, 3));
    }
    return 0;
}

// Argument 3 is a key into the game data's texts, not the text itself. Without game data the entry
// is given an empty text. The exit flag stops it as it does SetText.
int SetTextString(lua_State* L)
{
    if (ExitFlag)
        return 0;
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
    {
        const std::string_view name = StringArg(L, 2);
        const std::string_view key = StringArg(L, 3);
        screen->SetEntryText(name, GameText(key));
    }
    return 0;
}

// Moves the entry for good and redraws it with its own font and text, so a look given by SetFont
// is lost.
int SetTextPosition(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    CPTextEntry* entry = screen ? TextArg(L, *screen) : nullptr;
    if (!entry)
        return 0;
    entry->x = FloatArg(L, 3);
    entry->y = FloatArg(L, 4);
    Draw(*entry, entry->font, entry->text);
    return 0;
}

int GetTextPosition(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    const CPTextEntry* entry = screen ? TextArg(L, *screen) : nullptr;
    if (!entry)
        return PushPosition(L, -1.0f, -1.0f);
    return PushPosition(L, entry->x, entry->y);
}

// Argument 3 is the font and argument 4 the text to show in it; the text has to come along because
// the entry's own is not used.
int SetFont(lua_State* L)
{
    DrawInFont(L, false);
    return 0;
}

// Like SetFont, but argument 4 is a key into the game data's texts.
int SetFontString(lua_State* L)
{
    DrawInFont(L, true);
    return 0;
}

int SetEditBoxText(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPEditBox* box = EditBoxArg(L, *screen))
            box->SetText(StringArg(L, 3));
    return 0;
}

int EditBoxProcessKey(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        if (CPEditBox* box = EditBoxArg(L, *screen))
            box->ProcessKey(IntArg(L, 3));
    return 0;
}

// A missing interface pushes nothing, so the script sees nil, while a missing text field counts as
// length 0.
int EditBoxTextLength(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    const CPEditBox* box = EditBoxArg(L, *screen);
    // This is the size of the stored text, so a letter that takes several bytes counts more than
    // once.
    PushNumber(L, box ? double(box->GetText().size()) : 0.0);
    return 1;
}

// Tells the two failures apart as EditBoxTextLength does: nil without an interface, an empty text
// without the field.
int GetEditBoxText(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    const CPEditBox* box = EditBoxArg(L, *screen);
    PushString(L, box ? std::string_view(box->GetText()) : std::string_view());
    return 1;
}

int SetCursor(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        screen->SetCursor(std::string(StringArg(L, 2)));
    return 0;
}
} // namespace script
