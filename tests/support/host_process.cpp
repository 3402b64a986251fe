// Test support: processes through posix_spawn with poll over the output pipes, temporary
// directories, files and script suites.
#include "host_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

// The test's own environment, read by environmentWith as the base that a run's changes are laid
// over.
extern char** environ;

namespace host_test {

namespace {

// Builds a child's environment by copying every parent variable into a sorted map, then applying
// the changes: a value sets or overrides a variable, and nullopt removes it. The result is
// "name=value" strings in name order. For example, with a parent holding A=1 and B=2 and the
// changes {B: nullopt, C: "3"}, the result is {"A=1", "C=3"}.
std::vector<std::string> environmentWith(std::map<std::string, std::optional<std::string>> const& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string const text = *entry;
        auto const equals = text.find('=');
        // Entries without '=' are dropped. The split is at the first '=', so "A=b=c" gives the
        // name A and the value "b=c".
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (auto const& [name, value] : changes) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (auto const& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

}  // namespace

// The limit is 80 s, tripled to 240 s in sanitized builds.
std::chrono::milliseconds hostTimeLimit() {
#ifdef TOVRA_TEST_SANITIZED
    return std::chrono::seconds(3 * 80);
#else
    return std::chrono::seconds(80);
#endif
}

// Both pipes are close-on-exec, so the parent's ends are not inherited. The dup2 actions give the
// child plain copies on 1 and 2, which stay open across the exec.
HostProcess::HostProcess(std::filesystem::path const& executable, RunOptions const& options) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // argv holds pointers into the strings of args and env, so those vectors must outlive the
    // posix_spawn call. argv[0] is also the path spawned, and no PATH search is made.
    std::vector<std::string> args{executable.string()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentWith(options.env);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // An empty cwd leaves the child in the test's own working directory.
    std::string const cwd = options.cwd.empty() ? std::string() : options.cwd.string();

    // posix_spawn rather than fork: copying the page tables of a sanitizer-instrumented test is slow.
    // The host starts with SIGINT and SIGTERM at their default action and no signal blocked, as from
    // a terminal, whatever the test runner inherited (a background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null, so the host never waits on terminal input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The file actions run in the child before the exec, so a relative executable path is looked
    // up from cwd.
    int const spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(spawned));
    // The parent must drop its write ends: otherwise read never returns 0, and finish would run
    // until its time limit.
    close(out[1]);
    close(err[1]);
    outFd = out[0];
    errFd = err[0];
}

// A process that was never finished is killed and reaped here. After finish, pid is -1 and only
// the pipes are closed.
HostProcess::~HostProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
}

// Makes one poll of up to timeout, then at most one read of 4096 bytes from each ready pipe. It
// returns false only when both pipes are already closed. A timeout or a poll error still returns
// true. End of file or a read error closes that pipe and marks it -1.
bool HostProcess::pump(std::chrono::milliseconds timeout) {
    // poll skips entries with a negative fd, so a closed pipe can stay in the array.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (outFd < 0 && errFd < 0)
        return false;
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0)
        return true;
    int* fdOf[2] = {&outFd, &errFd};
    std::string* textOf[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
        if (*fdOf[i] < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        ssize_t const count = ::read(*fdOf[i], buffer, sizeof buffer);
        if (count > 0) {
            textOf[i]->append(buffer, static_cast<std::size_t>(count));
        } else {
            close(*fdOf[i]);
            *fdOf[i] = -1;
        }
    }
    return true;
}

// Pumps in slices of at most 100 ms until text appears anywhere in the collected stdout, including
// output read before the call. It returns whether the text was found, counting text that arrives
// in the last slice.
bool HostProcess::waitForOutput(std::string const& text, std::chrono::milliseconds timeout) {
    auto const end = std::chrono::steady_clock::now() + timeout;
    while (result.out.find(text) == std::string::npos) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(std::min(left, std::chrono::milliseconds(100))))
            return result.out.find(text) != std::string::npos;
    }
    return true;
}

// Searches stderr only from the offset from. A caller can pass the current size of err before an
// action, so only new text counts; while err is shorter than from, nothing is found.
bool HostProcess::waitForError(std::string const& text, std::chrono::milliseconds timeout, std::size_t from) {
    auto const end = std::chrono::steady_clock::now() + timeout;
    auto const found = [&] { return result.err.size() >= from && result.err.find(text, from) != std::string::npos; };
    while (!found()) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pump(std::min(left, std::chrono::milliseconds(100))))
            return found();
    }
    return true;
}

void HostProcess::sendSignal(int number) {
    if (pid > 0)
        kill(pid, number);
}

// Turns a timeout counted from now into a limit counted from the start. For example, started 3 s
// ago with a timeout of 2 s calls finish(5 s).
RunResult HostProcess::finishWithin(std::chrono::milliseconds timeout) {
    return finish(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started) +
                  timeout);
}

// Reads both pipes until each reaches end of file, then reaps the process. The deadline counts
// from the start. Once it passes, the process gets SIGKILL, a note is added to err, and reading
// stops.
RunResult HostProcess::finish(std::chrono::milliseconds limit) {
    auto const end = started + limit;
    while (outFd >= 0 || errFd >= 0) {
        auto const now = std::chrono::steady_clock::now();
        if (now > end) {
            kill(pid, SIGKILL);
            auto const ran = std::chrono::duration_cast<std::chrono::seconds>(now - started);
            result.err += "\n[test: killed after running for " + std::to_string(ran.count()) + " s]";
            break;
        }
        pump(std::chrono::milliseconds(100));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // pid is cleared so the destructor does not kill again.
    pid = -1;
    // Reported as a shell does: a normal exit gives its code, and a death by SIGKILL (9) gives
    // status 137 and signal 9.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// The temporary is destroyed after finish; since pid is then -1, that only closes descriptors.
RunResult run(std::filesystem::path const& executable, RunOptions const& options) {
    return HostProcess(executable, options).finish(options.timeout);
}

// Binding to port 0 on loopback lets the kernel pick a port, which getsockname reads back. The
// port is only known free at that moment, which is why runDebugHost retries.
std::uint16_t freePort() {
    int const fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Returns -1 when the connection is refused. The 10 s receive timeout keeps a read on the socket
// from blocking forever.
int connectTo(std::uint16_t port) {
    int const fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

TempDir::TempDir() {
    std::random_device random;
    // Canonical, because the host reports its own directory with symbolic links resolved.
    auto const base = std::filesystem::canonical(std::filesystem::temp_directory_path());
    // create_directory returns false when the name already exists, so a new random name is tried
    // until one is created.
    for (;;) {
        root = base / ("tovrajs-host-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(root))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights are added back to the root itself before removing. Errors are ignored, so the
    // destructor never throws.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
}

void writeFile(std::filesystem::path const& path, std::string const& text) {
    std::filesystem::create_directories(path.parent_path());
    // Binary and truncating, so the file holds exactly text. Parent directories are created first.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(std::filesystem::path const& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A missing file yields an empty string.
    text << file.rdbuf();
    return text.str();
}

std::filesystem::path builtHost(bool debug) {
    return std::filesystem::path(TOVRA_BINARY_DIR) / (debug ? "tovrajs-dbg" : "tovrajs");
}

std::filesystem::path isolatedHost(std::filesystem::path const& directory, bool debug) {
    std::filesystem::create_directories(directory);
    auto const built = builtHost(debug);
    auto const copy = directory / built.filename();
    std::filesystem::copy_file(built, copy, std::filesystem::copy_options::overwrite_existing);
    // Links the shared libraries from the build directory beside the copy. create_symlink throws
    // if a link already exists, so a second call on the same directory fails.
    for (char const* library : {"libtovra-core-sp-shared.so", "tovrajs-duktape.so", "tovrajs-duktape-dbg.so"})
        std::filesystem::create_symlink(std::filesystem::path(TOVRA_BINARY_DIR) / library, directory / library);
    return copy;
}

std::string moduleFileName(std::string const& base, bool debug) {
    // For example, ("probe", true) gives "tovrajs-probe-dbg.so".
    return "tovrajs-" + base + (debug ? "-dbg" : "") + ".so";
}

void installModule(std::string const& name, bool debug, std::filesystem::path const& directory,
                   std::string const& fileName) {
    std::filesystem::create_directories(directory);
    // The built test plug-in host-test-<name>[-dbg].so is installed under the given fileName.
    auto const built =
        std::filesystem::path(HOST_TEST_PLUGIN_DIR) / ("host-test-" + name + (debug ? "-dbg" : "") + ".so");
    std::filesystem::copy_file(built, directory / fileName, std::filesystem::copy_options::overwrite_existing);
}

void writeProject(std::filesystem::path const& directory, std::string const& mainScript) {
    writeFile(directory / "setup.json", R"({"main": "main.js"})");
    writeFile(directory / "main.js", mainScript);
}

std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> result;
    std::string::size_type start = 0;
    // Splits at each '\n'. A final piece with no newline is prefixed "<unterminated>", so "a\nb"
    // gives {"a", "<unterminated>b"}, "a\n" gives {"a"}, and "" gives {}.
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start != text.size())
        result.push_back("<unterminated>" + text.substr(start));
    return result;
}

std::string lastLine(std::string const& text) {
    std::size_t end = text.size();
    // Trailing newlines are skipped first. For example, "x\n3 passed, 0 failed\n\n" gives "3
    // passed, 0 failed", "abc" gives "abc", and "\n\n" gives "".
    while (end > 0 && text[end - 1] == '\n')
        --end;
    std::size_t const start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return start == std::string::npos || end == 0 ? text.substr(0, end) : text.substr(start + 1, end - start - 1);
}

// A port taken by someone else between freePort() and the host's bind is tried again with another
// one.
RunResult runDebugHost(std::filesystem::path const& executable, RunOptions runOptions) {
    // The caller's arguments are kept, so each attempt rebuilds the list with a fresh port in
    // front.
    std::vector<std::string> const projectArgs = runOptions.args;
    RunResult last;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::uint16_t const port = freePort();
        runOptions.args = {"--debug-port", std::to_string(port)};
        runOptions.args.insert(runOptions.args.end(), projectArgs.begin(), projectArgs.end());
        HostProcess process(executable, runOptions);
        if (process.waitForOutput("Debugger waiting for connection (port: " + std::to_string(port) + ")...\n",
                                  runOptions.timeout)) {
            // Connects once and closes at once, then finishes the run as usual.
            int const client = connectTo(port);
            if (client >= 0)
                close(client);
            return process.finish(runOptions.timeout);
        }
        last = process.finish(runOptions.timeout);
        // Only a bind failure in stderr leads to another try. Any other failure, or the fifth
        // attempt, returns the last result.
        if (last.err.find("Fatal error: bind: ") == std::string::npos)
            break;
    }
    return last;
}

SuiteResult runScriptSuite(std::filesystem::path const& suite, std::filesystem::path const& harness,
                           RunOptions const& options, bool debug,
                           std::function<void(std::filesystem::path const& project)> const& prepare) {
    // The suite is copied into a fresh temporary directory, with the harness one level above it as
    // harness.js, and prepare may change the copy. The host then runs "." inside it. All of this
    // is removed on return.
    TempDir root;
    auto const project = root / suite.filename().string();
    std::filesystem::copy(suite, project, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(harness, root / "harness.js");
    if (prepare)
        prepare(project);

    RunOptions runOptions = options;
    runOptions.args = {"."};
    runOptions.cwd = project;
    SuiteResult result;
    result.run = debug ? runDebugHost(builtHost(true), runOptions) : run(builtHost(false), runOptions);
    std::string const& out = result.run.out;
    // A run counts as skipped when it exits 0 and some stdout line starts with "SKIP: ".
    result.skipped =
        result.run.status == 0 && (out.rfind("SKIP: ", 0) == 0 || out.find("\nSKIP: ") != std::string::npos);
    int passed = 0, failed = 0;
    char tail = 0;
    // sscanf returns 2 only when the last line is exactly "N passed, M failed". Any trailing
    // character fills tail and returns 3. So "12 passed, 0 failed." leaves passed and failed at
    // their defaults.
    if (std::sscanf(lastLine(result.run.out).c_str(), "%d passed, %d failed%c", &passed, &failed, &tail) == 2) {
        result.passed = passed;
        result.failed = failed;
    }
    return result;
}

}  // namespace host_test
