/*
 * Checks that SetFade sets the render manager's fade to its argument times `fadeMaximum`, and does
 * nothing without a render manager.
 */
#include "Render/PRender.h"
#include "tests/script/ScriptFixture.h"

using DrawFunctions = ScriptFixture;

TEST_F(DrawFunctions, SetFadeHandsItsValueToTheRenderManager)
{
    Run("SetFade(0.5)"); // no render manager: nothing to do
    auto render = std::make_unique<CPRender>();
    render->fadeMaximum = 200;
    // Text holding a number counts as that number, a missing argument or a table counts as 0, and
    // 2 gives 200, not 400.
    const std::pair<const char*, float> cases[] = {
        {"0.5", 100.0f}, {"'0.25'", 50.0f}, {"", 0.0f}, {"2", 200.0f}, {"{}", 0.0f},
    };
    for (const auto& [argument, wanted] : cases)
    {
        render->fade = -1.0f;
        Run(std::string("SetFade(") + argument + ")");
        EXPECT_FLOAT_EQ(render->fade, wanted) << argument;
    }
}
