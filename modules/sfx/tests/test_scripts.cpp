// The sound module under the real host, both flavours: its script suite, on OpenAL's null output.
#include <gtest/gtest.h>

#include "host_process.h"

namespace {

class SfxModule : public testing::TestWithParam<bool> {};

TEST_P(SfxModule, ScriptSuitePassesUnderTheHost) {
    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
    auto const result = host_test::runScriptSuite(SFX_SUITE_DIR, TOVRA_SCRIPT_HARNESS, options, GetParam());
    if (GetParam())
        EXPECT_EQ(result.run.out.rfind("Debugger waiting for connection", 0), 0u) << result.run.out;
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

INSTANTIATE_TEST_SUITE_P(Host, SfxModule, testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const& info) { return info.param ? "Debug" : "Release"; });

}  // namespace
