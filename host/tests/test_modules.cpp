// Module discovery, loading, registration and shut-down order, with the test module files in the
// executable's directory of an isolated host copy and in TOVJS_MODULE_PATH directories.
#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

using namespace host_test;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Runs each TEST_P once per host flavour: false is the release host and true the debug host, and
// the suffix names each instance.
class Flavours : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Host, Flavours, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "debug" : "release"; });

// The lines of standard error after the two directory lines.
std::vector<std::string> afterDirectoryLines(std::string const& err) {
    // The host first prints the working and project directory lines, as test_options checks;
    // dropping them leaves the module lines. std::min stops short output from pushing begin() past
    // end(): one line gives an empty vector.
    auto all = lines(err);
    return std::vector<std::string>(all.begin() + std::min<std::size_t>(2, all.size()), all.end());
}

// Release flavour only: the debug flavour waits for a debugger client (test_debugger covers it).
TEST(Modules, LoadOrderIsExecutableDirectoryThenModulePathInOrderEachSortedByName) {
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", false);
    // The two files in "bin" load in name order, so alpha comes before zeta although zeta was
    // installed first.
    installModule("beta", false, dir / "bin", "tovrajs-zeta.so");
    installModule("alpha", false, dir / "bin", "tovrajs-alpha.so");
    installModule("beta", false, dir / "b", "tovrajs-b.so");
    installModule("alpha", false, dir / "a", "tovrajs-a.so");
    writeProject(dir / "game", "function loop() { return false; }");
    std::string const a = (dir / "a").string(), b = (dir / "b").string();
    // Empty entries in the path are skipped, and the repeated b is searched only once: the
    // expected list has four loading lines, in the order bin, b, a.
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", ";" + b + ";;" + a + ";" + b + ";"}}});
    EXPECT_EQ(result.status, 0) << result.err;
    std::string const bin = (dir / "bin").string();
    // Alpha registers tovra-test and beta registers tovra-other, so four loaded files give two
    // registrations. The finalized lines come in reverse registration order, and the unloaded
    // lines follow the four loading lines one for one.
    EXPECT_THAT(afterDirectoryLines(result.err),
                ElementsAre("Loading modules...", "Loading: " + bin + "/tovrajs-alpha.so",
                            "Loading: " + bin + "/tovrajs-zeta.so", "Loading: " + b + "/tovrajs-b.so",
                            "Loading: " + a + "/tovrajs-a.so",
                            // a module name already in the cache is not registered again
                            "registered tovra-test", "registered tovra-other",
                            // the heap goes first, then the modules in load order
                            "finalized tovra-other", "finalized tovra-test", "unloaded tovra-test",
                            "unloaded tovra-other", "unloaded tovra-other", "unloaded tovra-test"));
}

// Only files named for the running flavour, as moduleFileName builds them, are loaded. The
// flavour's "good" file registers; every other installed file would stop the run if it were
// loaded.
TEST_P(Flavours, OnlyTheFlavoursOwnModuleFilesAreCandidates) {
    bool const debug = GetParam();
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", debug);
    auto const m = dir / "m";
    installModule("alpha", false, m, "tovrajs-good.so");
    // Each flavour's own "good" file loads, while the other flavour's file of the same module is
    // passed over.
    installModule("alpha", true, m, "tovrajs-good-dbg.so");
    // Each of these would end the run if it were loaded: it has no valid record.
    for (std::string const name :
         {"tovrajs-common.so", "tovrajs-common-dbg.so", "tovrajs-duktape.so", "tovrajs-duktape-dbg.so",
          "TOVRAJS-bad.so", "tovrajs-bad.SO", "tovrajs-.so", "tovrajs-bad.so.1", "libtovrajs-bad.so",
          "Tovrajs-bad-dbg.so", "tovrajs-duktape-dbg-dbg.so", "tovrajs-common-dbg-dbg.so"})
        installModule("null", false, m, name);
    // A directory with a module file's name is not a candidate.
    std::filesystem::create_directories(m / moduleFileName("folder", debug));
    // The last candidate in name order is invalid, so the run stops right after discovery.
    installModule("null", debug, m, moduleFileName("zzz", debug));
    writeProject(dir / "game", "function loop() { return false; }");
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", m.string()}}});
    // Status 1 comes from loading zzz, which proves the scan reached the end of the name order.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(afterDirectoryLines(result.err),
                ElementsAre("Loading modules...", "Loading: " + (m / moduleFileName("good", debug)).string(),
                            "Loading: " + (m / moduleFileName("zzz", debug)).string(),
                            // the invalid file is released at once, the good one during unwinding
                            "unloaded tovra-null", "unloaded tovra-test",
                            "Fatal error: Failed to load module. Reason: Invalid module information."));
}

TEST(Modules, SymbolicLinksToModuleFilesAreFollowed) {
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", false);
    installModule("alpha", false, dir / "store", "alpha.so");
    std::filesystem::create_directories(dir / "m");
    std::filesystem::create_symlink(dir / "store" / "alpha.so", dir / "m" / "tovrajs-linked.so");
    // The dangling link leaves no trace in the output: it is neither loaded nor reported.
    std::filesystem::create_symlink(dir / "nowhere.so", dir / "m" / "tovrajs-dangling.so");
    writeProject(dir / "game", "function loop() { return false; }");
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", (dir / "m").string()}}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("registered tovra-test"));
    EXPECT_THAT(result.err, Not(HasSubstr("dangling")));
}

TEST(Modules, ExecutableDirectorySpelledDifferentlyIsSearchedTwice) {
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", false);
    installModule("alpha", false, dir / "bin", "tovrajs-alpha.so");
    writeProject(dir / "game", "function loop() { return false; }");
    std::string const bin = (dir / "bin").string();
    // "bin" and "bin/" differ as strings, so the same file is loaded twice, while the module name
    // is registered only once.
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", bin + ";" + bin + "/"}}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(afterDirectoryLines(result.err),
                ElementsAre("Loading modules...", "Loading: " + bin + "/tovrajs-alpha.so",
                            "Loading: " + bin + "/tovrajs-alpha.so", "registered tovra-test", "finalized tovra-test",
                            "unloaded tovra-test"));
}

TEST_P(Flavours, ModuleFilesThatCannotBeLoadedAreFatal) {
    bool const debug = GetParam();
    struct Case {
        std::string module;  // test module, or empty for a file that is no shared object
        std::string message;
    };
    // The first three cases give a fixed message. For a library without the export and for a file
    // that is not a shared object, the reason text comes after "Reason: ", so only that prefix is
    // compared.
    std::vector<Case> cases = {
        {"null", "Fatal error: Failed to load module. Reason: Invalid module information.\n"},
        {"nullname", "Fatal error: Failed to load module. Reason: Invalid module information.\n"},
        {"noregister", "Fatal error: Failed to load module. Reason: Invalid module information.\n"},
        {"noexport", "Fatal error: Failed to load module. Reason: "},
        {"", "Fatal error: Failed to load module. Reason: "},
    };
    for (auto const& c : cases) {
        TempDir dir;
        // Each case uses a fresh directory; the bad file is named "z" so it sorts after the good
        // module "a", which loads first.
        auto const host = isolatedHost(dir / "bin", debug);
        installModule("alpha", debug, dir / "bin", moduleFileName("a", debug));
        auto const bad = dir / "bin" / moduleFileName("z", debug);
        if (c.module.empty())
            writeFile(bad, "not a shared object");
        else
            installModule(c.module, debug, dir / "bin", bad.filename().string());
        writeProject(dir / "game", "function loop() { return false; }");
        auto const result = run(host, {{"game"}, dir.path(), {}});
        SCOPED_TRACE(c.module);
        EXPECT_EQ(result.status, 1);
        auto const err = afterDirectoryLines(result.err);
        // The minimum size guards the indexes below: the header, two loading lines and the
        // unloaded line come before the final line.
        ASSERT_GE(err.size(), 4u) << result.err;
        // The last loading line names the file at fault; the module loaded before it is unloaded
        // before the fatal line.
        EXPECT_EQ(err[2], "Loading: " + bad.string());
        EXPECT_EQ(err[err.size() - 2], "unloaded tovra-test");
        // Appending the newline lets full messages that end in "\n" and the bare prefixes match
        // the same way.
        EXPECT_THAT(err.back() + "\n", ::testing::StartsWith(c.message));
        if (c.module == "noexport") {
            // The reason names the missing tovjs_module_info symbol.
            EXPECT_THAT(err.back(), HasSubstr("tovjs_module_info"));
        }
        // Because the bad file is loaded before any registration starts, nothing is registered.
        EXPECT_THAT(result.err, Not(HasSubstr("registered")));
    }
}

TEST(Modules, FailedRegistrationDestroysTheHeapThenUnloadsThenReports) {
    struct Case {
        std::string kind;
        ::testing::Matcher<std::string> lastLine;
    };
    // TOVRA_TEST_THROW chooses how the throws module fails during its registration: a native
    // exception, a script error or a thrown value that is not a std::exception.
    for (auto const& c : std::vector<Case>{
             {"native", "Fatal error: registration failed in tovra-throws"},
             {"script", AllOf(StartsWith("Fatal error: "), HasSubstr("RangeError: script error in registration"))},
             // not a std::exception: neither the engine's text about it nor a "Fatal error: " line
             {"other", "Unknown fatal error."},
         }) {
        TempDir dir;
        auto const host = isolatedHost(dir / "bin", false);
        installModule("alpha", false, dir / "bin", "tovrajs-a.so");
        installModule("throws", false, dir / "bin", "tovrajs-b.so");
        writeProject(dir / "game", "function loop() { return false; }");
        auto const result = run(host, {{"game"}, dir.path(), {{"TOVRA_TEST_THROW", c.kind}}});
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(result.status, 1);
        auto const err = afterDirectoryLines(result.err);
        // The nine lines are the header, two loading lines, two registration lines, the heap's
        // finalized line, two unloaded lines in load order, and the report, which is always last.
        ASSERT_EQ(err.size(), 9u) << result.err;
        EXPECT_EQ(err[3], "registered tovra-test");
        EXPECT_EQ(err[4], "registering tovra-throws");
        EXPECT_EQ(err[5], "finalized tovra-test");
        EXPECT_EQ(err[6], "unloaded tovra-test");
        EXPECT_EQ(err[7], "unloaded tovra-throws");
        EXPECT_THAT(err[8], c.lastLine);
    }
}

TEST(Modules, DuktapesFatalPathPrintsAndAborts) {
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", false);
    installModule("throws", false, dir / "bin", "tovrajs-b.so");
    writeProject(dir / "game", "function loop() { return false; }");
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVRA_TEST_THROW", "fatal"}}});
    // The run is expected to die from SIGABRT, which the status reports as 128 plus the signal
    // number. The fatal text is the last output, with no finalized or unloaded lines after it.
    EXPECT_EQ(result.status, 128 + SIGABRT);
    EXPECT_THAT(result.err, ::testing::EndsWith("registering tovra-throws\nfatal error in registration\n"));
}

TEST(Modules, WithoutModulesTheProjectStillRuns) {
    TempDir dir;
    auto const host = isolatedHost(dir / "bin", false);
    // loop returns true while calls is 1 and 2 and false at 3, so it runs three times.
    writeProject(dir / "game", "var calls = 0; function loop() { return ++calls < 3; }");
    // TOVJS_MODULE_PATH is given no value and "bin" holds no module, so only the header line
    // follows the directory lines.
    auto const result = run(host, {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", std::nullopt}}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(afterDirectoryLines(result.err), ElementsAre("Loading modules..."));
}

TEST(Modules, TheBuiltHostSearchesItsOwnDirectory) {
    TempDir dir;
    writeProject(dir / "game", "function loop() { return false; }");
    auto const result = run(builtHost(false), {{"game"}, dir.path(), {{"TOVJS_MODULE_PATH", std::nullopt}}});
    EXPECT_EQ(result.status, 0) << result.err;
    // The host knows its directory as the system resolves it, symbolic links and all.
    for (auto const& entry : std::filesystem::directory_iterator(std::filesystem::canonical(TOVRA_BINARY_DIR))) {
        std::string const name = entry.path().filename().string();
        // Mirrors the release candidate rule: the "tovrajs-" prefix and ".so", excluding "-dbg"
        // files and the engine and common libraries.
        bool const isModule = name.starts_with("tovrajs-") && name.ends_with(".so") && !name.ends_with("-dbg.so") &&
                              name != "tovrajs-duktape.so" && name != "tovrajs-common.so";
        if (isModule) {
            EXPECT_THAT(result.err, HasSubstr("Loading: " + entry.path().string() + "\n"));
        }
    }
}

}  // namespace
