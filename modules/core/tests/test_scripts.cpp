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
    // Adds to the suite's copy what the repository should not hold.
    void (*prepare)(std::filesystem::path const& project) = nullptr;
};

// Names that are no UTF-8 (the bytes of a hidden key after one character) and names with a
// character above U+FFFF, in UTF-8.
void writeTextNames(std::filesystem::path const& project) {
    host_test::writeFile(project / "names" /
                             "A\xFF\xFF"
                             "dukcpp_objInfo",
                         "");
    host_test::writeFile(project / "names" / "\xF0\x9F\x98\x80.txt", "caf\xC3\xA9 \xF0\x9F\x98\x80");
    host_test::writeFile(project / "\xF0\x9F\x98\x80.js", "exports.name = \"\xF0\x9F\x98\x80\";\n");
}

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
                                  TOVRA_SCRIPT_HARNESS, options, false, suite.prepare);
    if (result.skipped)
        GTEST_SKIP() << result.run.out;
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

INSTANTIATE_TEST_SUITE_P(Core, ScriptSuite,
                         testing::Values(Suite{"basics", false}, Suite{"files", false}, Suite{"gl", true},
                                         Suite{"vectors", false}, Suite{"matrices", false},
                                         Suite{"text", false, false, writeTextNames}, Suite{"lifetimes", false, true}),
                         [](testing::TestParamInfo<Suite> const& info) { return std::string(info.param.name); });

}  // namespace
