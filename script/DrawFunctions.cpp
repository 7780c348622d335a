/*
 * Lua entry points that queue an object for drawing and set the renderer's fade; without a
 * renderer both do nothing.
 */
#include "script/DrawFunctions.h"

#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "core/PGameObject.h"
#include "script/PScriptArgs.h"

namespace script
{
int DrawDynamicObject(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    CPRender* render = GetRenderer();
    if (!object || !render)
        return 0;
    // Adds the object through AddSubtree, and only when the renderer's list is available as a
    // CPRenderList.
    if (auto* list = render->GetRenderList().As<CPRenderList>())
        list->AddSubtree(object);
    return 0;
}

int SetFade(lua_State* L)
{
    const float value = FloatArg(L, 1);
    if (CPRender* render = GetRenderer())
        render->SetFade(value);
    return 0;
}
} // namespace script
