#pragma once

#include "DynamicSky/PVertexDrawer.h"
#include "core/PErrorLog.h"
#include "platform/random/Random.h"
#include "tests/Render/RenderFixture.h"

#include <string>
#include <vector>

// A render test whose device is also the vertex drawer's, with the error log's reports kept
// and the generator seeded the same way for every test.
class SkyTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GetVertexDrawer().SetDevice(&device);
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        plat::SeedRandom(1);
    }

    void TearDown() override
    {
        GetErrorLog()->SetSink({});
        GetVertexDrawer().SetDevice(nullptr);
        RenderTest::TearDown();
    }

    std::vector<std::string> reports;
};

// Two passes, so a draw through it shows up twice.
inline const char* const kTwoPassEffect = R"(
texture tex0;
technique Sky { pass P0 {} pass P1 {} }
)";
