// Test support for every suite that runs the real host: runs a host binary as a user would
// (arguments, working directory, environment) with its standard output and error captured,
// prepares the directories and files a run needs, and runs script suites.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host_test {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    int signal = 0;   // the signal that ended the process; 0 when it exited
    std::string out;
    std::string err;
};

// How long a test waits for a host run to end before it kills the host and says so: room for a
// busy machine many times over (a script suite takes seconds), three times that in a sanitizer
// tree, and still below the 300 s with which tools/test.sh runs ctest, so that a hang ends with
// the host's output and the kill message rather than with ctest's own kill.
std::chrono::milliseconds hostTimeLimit();

struct RunOptions {
    std::vector<std::string> args;
    std::filesystem::path cwd;
    // Variables to set; a nullopt value removes the variable.
    std::map<std::string, std::optional<std::string>> env;
    // How long run() and the script suites let the host run before killing it.
    std::chrono::milliseconds timeout = hostTimeLimit();
};

// A running host with its output pipes.
class HostProcess {
public:
    HostProcess(std::filesystem::path const& executable, RunOptions const& options);
    HostProcess(HostProcess const&) = delete;
    HostProcess& operator=(HostProcess const&) = delete;
    ~HostProcess();

    // Reads output until standard output contains `text`; false when the process ends or the
    // time runs out first.
    bool waitForOutput(std::string const& text, std::chrono::milliseconds timeout = hostTimeLimit());
    // Reads output until standard error holds `text` at `from` or after it; false when the process
    // ends or the time runs out first.
    bool waitForError(std::string const& text, std::chrono::milliseconds timeout, std::size_t from = 0);
    // Sends the signal to the host.
    void sendSignal(int number);
    // Reads the rest of the output and waits for the exit; once the process has run for `limit`
    // since it started, kills it and ends standard error with "[test: killed after running for N s]".
    RunResult finish(std::chrono::milliseconds limit = hostTimeLimit());
    // The same, with the time counted from now.
    RunResult finishWithin(std::chrono::milliseconds timeout);
    // Standard error as read so far.
    std::string const& errorSoFar() const { return result.err; }

private:
    // One poll round over both pipes; false when both are closed.
    bool pump(std::chrono::milliseconds timeout);

    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    RunResult result;
};

// Runs to the end.
RunResult run(std::filesystem::path const& executable, RunOptions const& options);

// Runs a debug-flavour host to the end with a free debugger port (`--debug-port` is put in front of
// `options.args`); a client connects once the host waits for one and leaves at once, so the
// project runs on as under the release flavour (the waiting line comes first on standard output).
RunResult runDebugHost(std::filesystem::path const& executable, RunOptions options);

// A loopback port that was free a moment ago.
std::uint16_t freePort();

// A client socket connected to the loopback port (reads time out after 10 s), or -1.
int connectTo(std::uint16_t port);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    ~TempDir();
    std::filesystem::path const& path() const { return root; }
    std::filesystem::path operator/(std::string const& name) const { return root / name; }

private:
    std::filesystem::path root;
};

void writeFile(std::filesystem::path const& path, std::string const& text);
std::string readFile(std::filesystem::path const& path);

// The host binaries as built: TOVRA_BINARY_DIR/tovrajs and tovrajs-dbg.
std::filesystem::path builtHost(bool debug);

// A copy of a host binary in `directory`, with links to the libraries it needs, so that its own
// directory (the first one searched for modules) holds only what the test puts there.
std::filesystem::path isolatedHost(std::filesystem::path const& directory, bool debug);

// Copies the test module `name` ("alpha", "beta", "null", "noexport", "throws", "nullname",
// "noregister") of the flavour
// into `directory` under the file name `fileName`.
void installModule(std::string const& name, bool debug, std::filesystem::path const& directory,
                   std::string const& fileName);

// "tovrajs-<base>.so" or "tovrajs-<base>-dbg.so".
std::string moduleFileName(std::string const& base, bool debug);

// A project directory with "setup.json" naming "main.js" and the given main script.
void writeProject(std::filesystem::path const& directory, std::string const& mainScript);

// The lines of a text, without their line feeds. A last line that has no line feed comes back
// as "<unterminated>" + its text, so that comparing lines also checks that the text ends with one.
std::vector<std::string> lines(std::string const& text);

// The last line of a text, line ends after it ignored.
std::string lastLine(std::string const& text);

// A script suite is a project directory (setup.json, main.js) whose main script requires
// "../harness.js" and ends by printing "N passed, M failed" as its last line of standard output.
struct SuiteResult {
    RunResult run;
    int passed = -1;  // -1 when the last line is no such count
    int failed = -1;
    bool skipped = false;  // the suite printed a "SKIP: " line and exited with status 0
    // Passed: status 0, a count line with 0 failed and at least one passed check.
    bool ok() const { return run.status == 0 && failed == 0 && passed > 0; }
};

// Copies the suite directory and the harness beside it into a fresh temporary directory (so the
// suite may write files), lets `prepare` (when given) add to the copy files that a repository
// should not hold, runs the host there on "." (the project directory is the working directory)
// with `options.env` added, and reads the count line. With `debug`, the debug flavour runs with
// its modules: it serves the debugger on a free loopback port and waits for a client, which
// connects and leaves at once, so the project then runs as under the release flavour (the
// waiting line comes first on standard output).
SuiteResult runScriptSuite(std::filesystem::path const& suite, std::filesystem::path const& harness,
                           RunOptions const& options = {}, bool debug = false,
                           std::function<void(std::filesystem::path const& project)> const& prepare = {});

}  // namespace host_test
