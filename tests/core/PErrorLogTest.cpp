/*
 * Checks the text that device errors are reported with and the way it reaches a listener.
 * ReportDeviceError looks up a name and description for the code, puts them into a three-line
 * report and passes it with a tag to the sink of the shared error log. The fixture's sink stores
 * what it gets for the tests to compare.
 */
#include "core/PErrorLog.h"

#include "core/PResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Captured
{
    int32_t tag;
    std::string text;
};

class PErrorLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GetErrorLog()->SetSink(
            [this](int32_t tag, const std::string& text) {
                captured.push_back({tag, text});
            });
    }
    // The sink holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { GetErrorLog()->SetSink({}); }

    std::vector<Captured> captured;
};
} // namespace

TEST_F(PErrorLogTest, ComposesReportsByTheFixedFormat)
{
    EXPECT_EQ(ComposeDeviceErrorReport("Render/PTexture", 42, "NAME", "What went wrong."),
              "DXError if Render/PTexture on line 42\nNAME\nWhat went wrong.\n");

    ReportDeviceError("Sound/NSound", 7, plat::kFail, 1);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].tag, 1);
    EXPECT_EQ(captured[0].text,
              "DXError if Sound/NSound on line 7\nE_FAIL\nAn undetermined error occurred.\n");
}

TEST_F(PErrorLogTest, LooksUpRegisteredAndUnknownCodes)
{
    // A code no subsystem registers, so the lookup starts unknown.
    const int32_t code = static_cast<int32_t>(0x8ABC0F0Fu);
    // A code nobody registered is named by its value in hex.
    EXPECT_EQ(GetErrorText(code).name, "0x8abc0f0f");
    RegisterErrorText(code, "OUT_OF_VIDEO_MEMORY", "Not enough video memory.");
    ReportDeviceError("Render/PRender", 3, code);
    ASSERT_EQ(captured.size(), 1u);
    // The call above gave no tag, which counts as 0.
    EXPECT_EQ(captured[0].tag, 0);
    EXPECT_EQ(
        captured[0].text,
        "DXError if Render/PRender on line 3\nOUT_OF_VIDEO_MEMORY\nNot enough video memory.\n");

    GetErrorLog()->SetSink({});
    ReportDeviceError("Render/PRender", 4, code);
    // With an empty sink the report goes nowhere: no crash, and the count stays at 1.
    EXPECT_EQ(captured.size(), 1u);
}

TEST_F(PErrorLogTest, SharedCodesHaveOneNameWhicheverLayerReports)
{
    const std::pair<int32_t, const char*> shared[] = {
        {plat::kFail, "E_FAIL"},
        {plat::kNoInterface, "E_NOINTERFACE"},
        {plat::kPointerError, "E_POINTER"},
        {plat::kUnexpected, "E_UNEXPECTED"},
        {plat::kOutOfMemory, "E_OUTOFMEMORY"},
        {plat::kInvalidArg, "E_INVALIDARG"},
    };
    for (auto [code, name] : shared)
        EXPECT_EQ(GetErrorText(code).name, name);
}
