// The hostile script (main.js) under the real host, a short seeded run with every module loaded:
// once in a window, so that the GL classes are reached too, and once without one, with the leak
// checker on (GL drivers leak on purpose, so the window run cannot check leaks). The sanitizer
// build turns any read of freed memory into a failure; the script itself fails on a text from
// native code that holds a hidden key, and on accounting that counts finalizers inside native
// calls where none ran. A run that does less than it claims fails too: its "hostile: counts" line
// must reach the floors of the run (real finalizations, finalizer actions that acted inside native
// calls, hostile byte inputs made, call sites reached). tools/hostile.sh runs the same script for
// minutes.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_process.h"

namespace {

// The least a run must have done, for each name of its counts line.
using Counts = std::map<std::string, long>;

struct HostileRun {
    char const* name;
    bool window;
    std::string config;  // hostile.json, without the window
    Counts floors;
    int reachedPercent;  // of the call sites of the run
};

void PrintTo(HostileRun const& run, std::ostream* out) { *out << run.name; }

// "hostile: counts sites=637 reached=591 ..." -> {sites: 637, reached: 591, ...}
Counts countsOf(std::string const& out) {
    Counts counts;
    std::smatch line;
    if (!std::regex_search(out, line, std::regex("hostile: counts ([^\n]*)")))
        return counts;
    std::string const text = line[1];
    std::regex const pair("(\\w+)=(\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
        counts[(*it)[1]] = std::stol((*it)[2]);
    return counts;
}

class HostileScript : public testing::TestWithParam<HostileRun> {};

TEST_P(HostileScript, ForgesNoKeyBreaksNothingAndDoesWhatItClaims) {
    HostileRun const run = GetParam();
    if (run.window && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";

    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
    options.env["TOVJS_MODULE_PATH"] = std::string(TOVRA_SAMPLE_MODULE_DIR) + ";" + TOVRA_PROBE_MODULE_DIR;
    // The common time limit holds it: a few seconds in a release build, under half a minute under
    // the sanitizers, a few minutes under the sanitizers on a heavily loaded machine.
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
                             "{" + run.config + ", \"window\": " + (run.window ? "true" : "false") + "}");
    };
    auto const result = host_test::runScriptSuite(HOSTILE_SUITE_DIR, TOVRA_SCRIPT_HARNESS, options, false, prepare);
    std::string const output = result.run.out + result.run.err;
    ASSERT_TRUE(result.ok()) << "status " << result.run.status << "\n" << output;

    Counts const counts = countsOf(result.run.out);
    ASSERT_FALSE(counts.empty()) << "no counts line\n" << output;
    for (auto const& [name, count] : counts)
        std::cout << name << '=' << count << ' ';
    std::cout << '\n';
    for (auto const& [name, floor] : run.floors) {
        auto const found = counts.find(name);
        ASSERT_NE(found, counts.end()) << name << " not counted\n" << output;
        EXPECT_GE(found->second, floor) << name << "\n" << output;
    }
    EXPECT_GE(counts.at("reached") * 100, counts.at("sites") * run.reachedPercent) << output;

    // As the heap went, each finalizer left for its end ran as the script expected, once per death.
    std::smatch expects;
    ASSERT_TRUE(std::regex_search(result.run.out, expects, std::regex("hostile: heap's end expects ([^\n]*)")))
        << output;
    std::vector<std::string> expected, ran, broken;
    std::stringstream list(expects[1].str());
    for (std::string item; std::getline(list, item, ',');)
        expected.push_back(item);
    std::regex const line("hostile: heap's end: ([^\n]*)");
    for (auto it = std::sregex_iterator(result.run.err.begin(), result.run.err.end(), line);
         it != std::sregex_iterator(); ++it) {
        std::string const text = (*it)[1];
        (text.starts_with("broken: ") ? broken : ran).push_back(text);
    }
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, expected) << output;
    EXPECT_EQ(broken, std::vector<std::string>{}) << output;
    EXPECT_EQ(expected.size(), 16u);
}

// Seeded random runs, an eighth of their calls with a collection landing at one of the call's first
// allocations: about 6 s each in a release build. Their counts (the same in every build of this
// code) were: finalized 362 and 404, of them by finalizers that came due inside native calls 7 and
// 6; finalizer actions of those 30 and 39, acting 10 and 14; finalizers that waited for native
// calls, as the binding counted them, 90 and 110; hostile byte inputs 36 and 52; call sites
// reached 632 and 591 of 637; objects planted for the rules 1405 and 1436, with 1918 and 1988
// runs of their finalizers, 498 and 562 rescues, 557 and 564 removals, 288 and 273 replacements.
Counts const randomFloors = {{"finalized", 150}, {"finalizedInside", 3}, {"actionsInside", 15}, {"actedInside", 5},
                             {"waited", 40},     {"hostileInputs", 15},  {"rulesPlanted", 600}, {"ruleRuns", 800},
                             {"rescues", 200},   {"removals", 200},      {"replacements", 100}};

INSTANTIATE_TEST_SUITE_P(
    Seeded, HostileScript,
    testing::Values(HostileRun{"InAWindow", true, "\"seed\": 7, \"calls\": 1500, \"precise\": 0.12", randomFloors, 95},
                    HostileRun{"WithoutAWindowCheckingLeaks", false, "\"seed\": 8, \"calls\": 1500, \"precise\": 0.12",
                               randomFloors, 88}),
    [](testing::TestParamInfo<HostileRun> const& info) { return std::string(info.param.name); });

// The systematic mode on the calls that take and drop counted handles and finalize records and
// iterator functions: the iterator functions of the sound module's and the sample module's lists,
// finalize of an object and of an iterator function, clone, a constructor and a setter, a
// collection landing at each of their allocations in turn (about 4 s in a release build). Before
// counted handles kept their count across their own allocations, finalize found a record or a
// callable again after its last allocation, and script finalizers waited for native calls to
// return, it found those faults (AddressSanitizer: a read of freed memory in duk_push_heapptr from
// an iterator's next step, in finalize_own_record and in function_finalizer; release: the fatal
// "handle corrupted (decRef, get object info)" or a crash). Its counts were: 9 calls of 8 sites
// (Rect2 has two constructors) swept through, 141 landings, 77 inside the calls (finalizers that
// waited for native calls, as the binding counted them: 556, with the rules' objects planted beside
// each landing), and 48 of the 78 finalizations by finalizers that came due inside them; finalize
// itself allocates nothing.
INSTANTIATE_TEST_SUITE_P(
    Systematic, HostileScript,
    testing::Values(HostileRun{
        "Sweep",
        false,
        "\"seed\": 1, \"mode\": \"systematic\", \"sites\": [\"tovra-sample.colours [Symbol.iterator]()\", "
        "\"tovra-sample.colours next()\", \"tovra-sfx.enumerateDevices [Symbol.iterator]()\", \"finalize\", "
        "\"finalize tovra-sample.colours iterator function\", \"Rect2 clone\", \"Rect2 constructor\", "
        "\"DRect2.a =\"]",
        {{"working", 9}, {"landingsInside", 60}, {"waited", 300}, {"finalizedInside", 35}, {"rulesPlanted", 500}},
        100}),
    [](testing::TestParamInfo<HostileRun> const& info) { return std::string(info.param.name); });

}  // namespace
