#pragma once

#include <lua.hpp>

// The elements of an interface from scripts, by name: windows shown, moved and sized; texts,
// fonts and text fields filled; cursors chosen. A null interface or a missing name changes
// nothing; the position getters answer -1, -1 then.
namespace script
{
int SetWindowVisible(lua_State* L);
int SetWindowPosition(lua_State* L);
int SetWindowPositionShop(lua_State* L);
int GetWindowPosition(lua_State* L);
int SetWindowSize(lua_State* L);
int SetText(lua_State* L);
int SetTextString(lua_State* L);
int SetTextPosition(lua_State* L);
int GetTextPosition(lua_State* L);
int SetFont(lua_State* L);
int SetFontString(lua_State* L);
int SetEditBoxText(lua_State* L);
int EditBoxProcessKey(lua_State* L);
int EditBoxTextLength(lua_State* L);
int GetEditBoxText(lua_State* L);
int SetCursor(lua_State* L);
} // namespace script
