#include "script/DrawFunctions.h"

#include "Render/PRender.h"
#include "script/PScriptArgs.h"

namespace script
{
int SetFade(lua_State* L)
{
    const float value = FloatArg(L, 1);
    if (CPRender* render = GetRenderer())
        render->SetFade(value);
    return 0;
}
} // namespace script
