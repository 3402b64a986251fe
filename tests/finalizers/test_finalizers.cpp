// The engine's rules for finalizers under the real release host: the script suite of main.js (every
// case of cases.js in every context a project gives, in a window), and the heap's end, however the
// run ends: a finalizer runs once for each death of its object, an object that a finalizer
// rescued in the engine's last collections runs again in its forced finalization, and one that
// died inside a native call just before runs once too.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

namespace {

host_test::RunOptions withTestModules() {
    host_test::RunOptions options;
    options.env["TOVJS_MODULE_PATH"] = std::string(TOVRA_SAMPLE_MODULE_DIR) + ";" + TOVRA_PROBE_MODULE_DIR;
    return options;
}

TEST(FinalizerRules, HoldInEveryContextAProjectGives) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
    auto const result = host_test::runScriptSuite(FINALIZERS_SUITE_DIR, TOVRA_SCRIPT_HARNESS, withTestModules());
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

struct Ending {
    char const* name;
    char const* loop;  // the body of loop()
    int status;
};

class HeapEnd : public testing::TestWithParam<Ending> {};

TEST_P(HeapEnd, RunsEachFinalizerOncePerDeath) {
    Ending const ending = GetParam();
    host_test::TempDir dir;
    host_test::writeProject(dir / "game", std::string(R"(
        var core = require("tovra-core"), probe = require("tovra-probe");
        function fin(o, heapGoes) { core.print(o.name + " " + heapGoes); }
        function cycle(name) { var o = { name: name }; o.self = o; Duktape.fin(o, fin); return o; }
        var kept = cycle("reachable");
        cycle("garbage");
        var rescuedAgain;
        Duktape.fin(cycle("rescued"), function (o, heapGoes) { fin(o, heapGoes); if (!heapGoes) rescuedAgain = o; });
        var dying = { name: "dropped in a native call" };
        Duktape.fin(dying, fin);
        function drop() { dying = undefined; }
        function loop() {
    )") + ending.loop + "}\n");
    auto const result = host_test::run(host_test::builtHost(false), {{"game"}, dir.path(), withTestModules().env});
    EXPECT_EQ(result.status, ending.status) << result.err;
    auto ran = host_test::lines(result.out);
    std::sort(ran.begin(), ran.end());
    EXPECT_THAT(ran, testing::ElementsAre("dropped in a native call false", "garbage false", "reachable true",
                                          "rescued false", "rescued true"))
        << result.err;
    if (ending.status != 0)
        EXPECT_THAT(result.err, testing::HasSubstr("Fatal error: ")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Endings, HeapEnd,
                         testing::Values(Ending{"LoopReturnsFalse", "probe.inside(drop); return false;", 0},
                                         Ending{"ScriptQuits", "probe.inside(drop); __tovjs_quit();", 0},
                                         Ending{"LoopThrows", "probe.inside(drop); throw new Error('stop');", 1},
                                         Ending{"NativeCallFails", "probe.inside(drop, 'engine');", 1},
                                         Ending{"NativeCallThrows", "probe.inside(drop, 'native');", 1}),
                         [](testing::TestParamInfo<Ending> const& info) { return std::string(info.param.name); });

}  // namespace
