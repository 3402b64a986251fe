// Runs the script suites of tests/scripts with the real host binary, as a user runs a project
// (the shared runner of tests/support): each suite must exit with status 0 and print
// "N passed, 0 failed" with N > 0 as its last line of standard output. A suite that checks leaks
// runs with the leak checker on, which fails it in the sanitizer build when memory outlives the run.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "host_process.h"

namespace {

struct Suite {
    char const* name;
    bool needsDisplay;
    bool checksLeaks = false;
};

class ScriptSuite : public testing::TestWithParam<Suite> {};

TEST_P(ScriptSuite, PassesUnderTheHost) {
    Suite const suite = GetParam();
    if (suite.needsDisplay && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";

    host_test::RunOptions options;
    if (suite.checksLeaks) {
        char const* inherited = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] = std::string(inherited ? inherited : "") + ":detect_leaks=1";
    }
    auto const result =
        host_test::runScriptSuite(std::filesystem::path(TOVRA_SOURCE_DIR) / "modules/core/tests/scripts" / suite.name,
                                  TOVRA_SCRIPT_HARNESS, options);
    if (result.skipped)
        GTEST_SKIP() << result.run.out;
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

INSTANTIATE_TEST_SUITE_P(Core, ScriptSuite,
                         testing::Values(Suite{"basics", false}, Suite{"files", false}, Suite{"gl", true},
                                         Suite{"vectors", false}, Suite{"matrices", false},
                                         Suite{"lifetimes", false, true}),
                         [](testing::TestParamInfo<Suite> const& info) { return std::string(info.param.name); });

}  // namespace
