// The hostile script (main.js) under the real host, a short seeded run with every module loaded:
// once in a window, so that the GL classes are reached too, and once without one, with the leak
// checker on (GL drivers leak on purpose, so the window run cannot check leaks). The sanitizer
// build turns any read of freed memory into a failure; the script itself fails on a text from
// native code that holds a hidden key. tools/hostile.sh runs the same script for minutes.
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "host_process.h"

namespace {

struct HostileRun {
    char const* name;
    bool window;
    unsigned seed;
};

void PrintTo(HostileRun const& run, std::ostream* out) { *out << run.name; }

class HostileScript : public testing::TestWithParam<HostileRun> {};

TEST_P(HostileScript, ForgesNoKeyAndBreaksNothing) {
    HostileRun const run = GetParam();
    if (run.window && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";

    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
    options.env["TOVJS_MODULE_PATH"] = TOVRA_SAMPLE_MODULE_DIR;
    // The common time limit holds it: about 7 s in a release build, half a minute under the
    // sanitizers, nearly three minutes under the sanitizers on a heavily loaded machine.
    if (!run.window) {
        char const* inherited = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] = std::string(inherited ? inherited : "") + ":detect_leaks=1";
    }
    auto const prepare = [&](std::filesystem::path const& project) {
        // The vocabulary: the reference the host writes of every module it loads.
        host_test::RunOptions doc;
        doc.args = {"--doc-path", (project / "docs").string(), project.string()};
        doc.env["TOVJS_MODULE_PATH"] = TOVRA_SAMPLE_MODULE_DIR;
        std::filesystem::create_directories(project / "docs");
        auto const written = host_test::run(host_test::builtHost(false), doc);
        ASSERT_EQ(written.status, 0) << written.err;
        // File names that are no UTF-8 (hidden-key bytes after one character), for the directory walk.
        host_test::writeFile(project / "names" /
                                 "A\xFF\xFF"
                                 "dukcpp_objInfo",
                             "");
        host_test::writeFile(project / "names" / "\x80\x81\x82", "");
        host_test::writeFile(project / "hostile.json",
                             "{\"seed\": " + std::to_string(run.seed) +
                                 ", \"calls\": 1500, \"window\": " + (run.window ? "true" : "false") + "}");
    };
    auto const result = host_test::runScriptSuite(HOSTILE_SUITE_DIR, TOVRA_SCRIPT_HARNESS, options, false, prepare);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

INSTANTIATE_TEST_SUITE_P(Seeded, HostileScript,
                         testing::Values(HostileRun{"InAWindow", true, 7},
                                         HostileRun{"WithoutAWindowCheckingLeaks", false, 8}),
                         [](testing::TestParamInfo<HostileRun> const& info) { return std::string(info.param.name); });

}  // namespace
