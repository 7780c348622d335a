/*
 * Checks the Lua functions that move a selector through a table of car parameters and step the
 * selected one up or down. The tests set the selector directly in the engine and read the car's
 * fields back. The car that changes is the level's active car, which need not be the player's.
 */
#include "tests/script/LevelScriptFixture.h"

namespace
{
class TuningFunctionsTest : public LevelScriptFixture
{
  protected:
    // A reference, so tests can also set values that the scripts could not reach.
    int32_t& Selector() const { return engine->render.paramSelector; }
};

// The ends 0 and 18 hold instead of wrapping round: 30 steps down from 0 finish at 18.
TEST_F(TuningFunctionsTest, TheSelectorStaysWithinTheTable)
{
    const struct
    {
        int32_t from;
        const char* chunk;
        int32_t to;
    } cases[] = {
        {0, "Pup()", 0},
        {5, "Pup()", 4},
        {18, "Pdown()", 18},
        {17, "Pdown()", 18},
        {0, "for i = 1, 30 do Pdown() end", 18},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        Selector() = c.from;
        Run(c.chunk);
        EXPECT_EQ(Selector(), c.to);
    }
}

TEST_F(TuningFunctionsTest, LeftAndRightStepTheSelectedParameterOfTheFollowedCar)
{
    // Each parameter has its own step. Two Pleft calls on brakeForce give -0.2, so its step is
    // 0.1.
    const struct
    {
        int32_t selector;
        const char* chunk;
        float CPCar::*parameter;
        float change;
    } cases[] = {
        {0, "Pright()", &CPCar::sensorOffset, 0.01f},
        {3, "Pleft()", &CPCar::wheelRadius, -0.01f},
        {8, "Pright()", &CPCar::damping, 10.0f},
        {13, "Pleft()", &CPCar::slide, -0.05f},
        {16, "Pleft() Pleft()", &CPCar::brakeForce, -0.2f},
        {18, "Pright()", &CPCar::pitch, 0.05f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selector);
        Selector() = c.selector;
        CPCar& car = PlayerCar();
        const float before = car.*c.parameter;
        const float damping = car.damping;
        Run(c.chunk);
        EXPECT_NEAR(car.*c.parameter, before + c.change, 1e-4f);
        if (c.parameter != &CPCar::damping)
        {
            EXPECT_FLOAT_EQ(car.damping, damping) << "only the selected parameter changes";
        }
    }
}

TEST_F(TuningFunctionsTest, TheFollowedCarIsTunedAndNothingWithoutOne)
{
    CPPlayer* other = AddCar("bmw");
    level->activeCar = other;
    // Selector 8 is damping with a step of 10, so the expected 160 means the car started at 150.
    Selector() = 8;
    const float playerDamping = PlayerCar().damping;
    Run("Pright()");
    EXPECT_FLOAT_EQ(other->GetCarObject()->damping, 160.0f);
    EXPECT_FLOAT_EQ(PlayerCar().damping, playerDamping);

    // 40 lies outside 0 to 18, so no parameter may change.
    Selector() = 40; // set from outside the scripts
    Run("Pright()");
    EXPECT_FLOAT_EQ(other->GetCarObject()->damping, 160.0f);

    // A player without a car, no active car and no level at all: each call must simply do nothing.
    Selector() = 8;
    other->SetCar(CPRef());
    Run("Pright() Pleft()");
    level->activeCar = nullptr;
    Run("Pright() Pleft()");
    level.reset();
    Run("Pright() Pleft()");
}
} // namespace
