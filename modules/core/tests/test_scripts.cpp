// Runs the script suites of tests/scripts with the real host binary, as a user runs a project:
// each suite directory is copied, with the shared harness.js beside it, into a fresh temporary
// directory (so that suites may write files), and `tovrajs <copy>` must exit with status 0 and
// print "N passed, 0 failed" as its last line of standard output. The host runs in the project
// directory, so that file systems with a relative root find the project's files.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Suite {
    char const* name;
    bool needsDisplay;
};

struct HostRun {
    int status = -1;
    std::string out;
};

HostRun runHost(fs::path const& project) {
    std::string const command =
        "cd '" + project.string() + "' && '" + std::string(TOVRA_BINARY_DIR) + "/tovrajs' . 2>stderr.txt";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        run.out.append(chunk, n);
    int const raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string lastLine(std::string const& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    auto const cut = t.rfind('\n');
    return cut == std::string::npos ? t : t.substr(cut + 1);
}

std::string readFile(fs::path const& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
            text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

class ScriptSuite : public testing::TestWithParam<Suite> {};

TEST_P(ScriptSuite, PassesUnderTheHost) {
    Suite const suite = GetParam();
    if (suite.needsDisplay && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";

    fs::path const scripts = fs::path(TOVRA_SOURCE_DIR) / "modules/core/tests/scripts";
    fs::path const root =
        fs::temp_directory_path() / ("tovra-core-suite-" + std::string(suite.name) + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(scripts / suite.name, root / suite.name, fs::copy_options::recursive);
    fs::copy_file(scripts / "harness.js", root / "harness.js");

    HostRun const run = runHost(root / suite.name);
    std::string const errors = readFile(root / suite.name / "stderr.txt");
    std::string const last = lastLine(run.out);
    if (run.status == 0 && run.out.find("\nSKIP: ") != std::string::npos)
        GTEST_SKIP() << run.out;
    EXPECT_EQ(run.status, 0) << run.out << errors;
    EXPECT_NE(last.find(" passed, 0 failed"), std::string::npos) << run.out << errors;
    EXPECT_NE(last.rfind("0 passed", 0), 0u) << "the suite ran no checks\n" << run.out << errors;
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Core, ScriptSuite,
                         testing::Values(Suite{"basics", false}, Suite{"files", false}, Suite{"gl", true},
                                         Suite{"vectors", false}, Suite{"matrices", false}),
                         [](testing::TestParamInfo<Suite> const& info) { return std::string(info.param.name); });

}  // namespace
