// The command line and "setup.json", through the real host binaries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

using namespace host_test;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Same flavour parameter as in test_modules: false is release and true is debug.
class Flavours : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Host, Flavours, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "debug" : "release"; });

TEST_P(Flavours, HelpPrintsUsageAndExitsCleanly) {
    bool const debug = GetParam();
    TempDir dir;  // no project in it: with help the project directory is not needed
    // Help takes effect even with a missing project path and another option before it, and no
    // project directory is required.
    for (auto const& args :
         std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"--doc-path", "x", "-h", "missing"}}) {
        auto const result = run(builtHost(debug), {args, dir.path(), {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // The usage line names the flavour's own executable.
        EXPECT_THAT(result.out, StartsWith(std::string("Usage:\n  ") + (debug ? "tovrajs-dbg" : "tovrajs") +
                                           " [options] <project path>\n\nOptions:\n"));
        EXPECT_THAT(result.out, HasSubstr("show help"));
        EXPECT_THAT(result.out, HasSubstr("--doc-path"));
        EXPECT_THAT(result.out, HasSubstr("documentation generator output path"));
        EXPECT_THAT(result.out, Not(HasSubstr("input-path")));
        if (debug) {
            // The debug flavour shows its debug port default of 26972.
            EXPECT_THAT(result.out, HasSubstr("--debug-port arg (=26972)"));
            EXPECT_THAT(result.out, HasSubstr("debugger port"));
        } else {
            EXPECT_THAT(result.out, Not(HasSubstr("debug-port")));
        }
    }
}

TEST_P(Flavours, BadCommandLinesAreFatalBeforeAnythingElse) {
    bool const debug = GetParam();
    TempDir dir;
    writeProject(dir / "game", "function loop() { return false; }");
    std::vector<std::vector<std::string>> cases = {
        {"-h", "--no-such-option"},  // the parse fails before help is looked at
        {"game", "other"},           // two project paths
        {"--doc-path"},              // an option without its value
        {"--debug-port=70000", "game"},
        {"--debug-port=port", "game"},
        {"--debug-port=-1", "game"},  // not wrapped around to 65535
    };
    // Exactly one line on standard error shows that the host stops before the directory lines or
    // any module loading.
    for (auto const& args : cases) {
        auto const result = run(builtHost(debug), {args, dir.path(), {}});
        SCOPED_TRACE(args.back());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith("Fatal error: "));
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    }
}

TEST(Options, DebugPortIsAnOptionOfTheDebugFlavourOnly) {
    TempDir dir;
    writeProject(dir / "game", "function loop() { return false; }");
    // The release host rejects --debug-port, and the error names it.
    auto const result = run(builtHost(false), {{"--debug-port", "1234", "game"}, dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, StartsWith("Fatal error: "));
    EXPECT_THAT(result.err, HasSubstr("debug-port"));
}

TEST(Options, BadSettingsFilesAreFatal) {
    struct Case {
        std::string setup;  // empty: no file at all; "<none>": an empty file; "<dir>": a directory
        std::string expected;
    };
    // A missing file or a directory gives an open failure; empty or truncated JSON gives
    // parse_error; an array or a non-string "main" gives type_error; a missing "main" key gives
    // out_of_range.
    std::vector<Case> cases = {
        {"", "Fatal error: Failed to open file: game/setup.json"},
        {"<none>", "Fatal error: [json.exception.parse_error"},
        {"<dir>", "Fatal error: Failed to open file: game/setup.json"},
        {"{\"main\": ", "Fatal error: [json.exception.parse_error"},
        {"[\"main.js\"]", "Fatal error: [json.exception.type_error"},
        {"{\"main\": 3}", "Fatal error: [json.exception.type_error"},
        {"{\"start\": \"main.js\"}", "Fatal error: [json.exception.out_of_range"},
    };
    for (auto const& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir / "game");
        if (c.setup == "<dir>")
            std::filesystem::create_directories(dir / "game" / "setup.json");
        else if (!c.setup.empty())
            writeFile(dir / "game" / "setup.json", c.setup == "<none>" ? "" : c.setup);
        auto const result = run(builtHost(false), {{"game"}, dir.path(), {}});
        SCOPED_TRACE(c.setup);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, StartsWith(c.expected));
        // The settings are read before the directory lines are printed, so a failure leaves none
        // of them.
        EXPECT_THAT(result.err, Not(HasSubstr("Working directory")));
    }
}

TEST(Options, DirectoryLinesShowTheExecutableDirectoryAndTheProjectPathAsTyped) {
    TempDir dir;
    writeProject(dir / "game", "function loop() { return false; }");
    // Keys other than "main" are ignored.
    writeFile(dir / "game" / "setup.json", R"({"comment": 1, "main": "main.js", "other": [1, 2]})");
    for (std::string const path : {"game", "game/", "./game"}) {
        auto const result = run(builtHost(false), {{path}, dir.path(), {}});
        SCOPED_TRACE(path);
        EXPECT_EQ(result.status, 0) << result.err;
        auto const err = lines(result.err);
        ASSERT_GE(err.size(), 3u);
        // The executable directory is printed as the system resolves it, so canonical() is needed
        // for the comparison.
        EXPECT_EQ(err[0], "Working directory: " + std::filesystem::canonical(TOVRA_BINARY_DIR).string());
        // The project path is printed exactly as typed, including a trailing slash or a leading
        // "./".
        EXPECT_EQ(err[1], "Project directory: " + path);
        EXPECT_EQ(err[2], "Loading modules...");
    }
}

TEST(Options, ProjectPathDefaultsToDemo) {
    TempDir dir;
    writeProject(dir / "demo", "function loop() { return false; }");
    // With no project argument, the host uses "demo", relative to the working directory.
    auto const result = run(builtHost(false), {{}, dir.path(), {}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Project directory: demo\n"));
}

}  // namespace
