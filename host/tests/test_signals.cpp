// SIGINT and SIGTERM sent to the release host, as a terminal's Ctrl-C or a test runner's `timeout`
// send them. With a window open, the first signal is the quit event a game may poll and the host
// goes on; a second one ends it, and so does a single one once loop() has run for a few seconds;
// without a window the first one ends it. Each wait is bounded and fails naming what did not happen.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/signals.h"
#include "host_process.h"

using namespace host_test;
using namespace std::chrono_literals;

namespace {

// How long the test waits for each step once the host runs its loop().
constexpr auto stepLimit = std::chrono::milliseconds(20s);

// The pieces of the main scripts. Lines go to standard error, which is not buffered, so that the
// test reads them while the host still runs. "still running" tells that the host went on after
// the first signal: the test creates the file "signalled" only after sending it.
constexpr char prelude[] = R"(
var core = require("tovra-core");
var Type = core.Event.Type;
var told = false;
function tick() {
    if (!told && core.fs.isFile("signalled")) {
        told = true;
        core.print_error("still running");
    }
}
function poll() {
    for (var e = core.pollEvent(); e.type !== Type.NULL; e = core.pollEvent())
        if (e.type === Type.QUIT)
            core.print_error("quit event");
}
)";
constexpr char openWindow[] = R"(
var win = new core.Window("signals", new core.IVec2(0, 0), new core.IVec2(64, 64), core.Window.Options.HIDDEN);
)";
// loop() returns after each frame.
constexpr char returningLoop[] = R"(
var calls = 0;
function loop() {
    if (calls++ === 0)
        core.print_error("ready");
    tick();
    if (POLLS)
        poll();
    core.delay(10);
}
)";
// loop() never returns.
constexpr char endlessLoop[] = R"(
function loop() {
    core.print_error("ready");
    for (;;) {
        tick();
        if (POLLS)
            poll();
        core.delay(10);
    }
}
)";

std::string script(bool window, bool endless, bool polls) {
    return std::string(prelude) + (window ? openWindow : "") + "var POLLS = " + (polls ? "true" : "false") + ";\n" +
           (endless ? endlessLoop : returningLoop);
}

std::string nameOf(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

class Signals : public ::testing::Test {
protected:
    // Starts the release host on a project with the script and waits until loop() runs; null, with
    // a failure, when it does not.
    std::unique_ptr<HostProcess> start(std::string const& mainScript) {
        writeProject(dir / "game", mainScript);
        auto process = std::make_unique<HostProcess>(builtHost(false), RunOptions{{"game"}, dir.path(), {}});
        if (process->waitForError("ready\n", hostTimeLimit()))
            return process;
        ADD_FAILURE() << "the host did not reach loop():\n" << process->finishWithin(1s).err;
        return nullptr;
    }

    TempDir dir;
};

// The first signal goes to the game, the second ends the host: for a loop() that returns and for
// one that never does, for a game that polls its events (it sees the quit event) and for one that
// never does.
TEST_F(Signals, WithAWindowTheSecondSignalEndsTheHost) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
    struct Case {
        bool endless;
        bool polls;
        int signal;
    };
    Case const cases[] = {{false, false, SIGTERM}, {false, true, SIGTERM}, {true, false, SIGTERM},
                          {true, true, SIGTERM},   {false, true, SIGINT},  {true, false, SIGINT}};
    int ended = 0;
    for (Case const& c : cases) {
        std::string const what = std::string(c.endless ? "endless" : "returning") + " loop(), " +
                                 (c.polls ? "polling" : "not polling") + ", " + nameOf(c.signal);
        SCOPED_TRACE(what);
        auto process = start(script(true, c.endless, c.polls));
        if (!process)
            continue;
        process->sendSignal(c.signal);
        writeFile(dir / "game" / "signalled", "");
        EXPECT_TRUE(process->waitForError("still running\n", stepLimit))
            << "the host did not go on after the first " << nameOf(c.signal) << ":\n"
            << process->errorSoFar();
        if (c.polls)
            EXPECT_TRUE(process->waitForError("quit event\n", stepLimit))
                << "the game saw no quit event after the first " << nameOf(c.signal) << ":\n"
                << process->errorSoFar();
        process->sendSignal(c.signal);
        auto const result = process->finishWithin(stepLimit);
        EXPECT_EQ(result.signal, c.signal)
            << "the host did not end by the second " << nameOf(c.signal) << " (exit status " << result.status << "):\n"
            << result.err;
        ended += result.signal == c.signal;
        std::filesystem::remove(dir / "game" / "signalled");
    }
    EXPECT_EQ(ended, 6);
}

// A loop() that has not returned for longer than the limit ends on the first signal: the game would
// never see the quit event.
TEST_F(Signals, AStuckLoopEndsOnTheFirstSignal) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
    auto process = start(script(true, true, false));
    if (!process)
        return;
    std::this_thread::sleep_for(std::chrono::seconds(tovjs::stuckLoopSeconds) + 500ms);
    process->sendSignal(SIGTERM);
    auto const result = process->finishWithin(stepLimit);
    EXPECT_EQ(result.signal, SIGTERM) << "a single SIGTERM did not end the host whose loop() had run for "
                                      << tovjs::stuckLoopSeconds << " s (exit status " << result.status << "):\n"
                                      << result.err;
}

// Without a window nothing takes the signals: their default action ends the host at once, also
// while loop() runs forever.
TEST_F(Signals, WithoutAWindowTheFirstSignalEndsTheHost) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(nameOf(signal));
        auto process = start(script(false, true, false));
        if (!process)
            continue;
        process->sendSignal(signal);
        auto const result = process->finishWithin(stepLimit);
        EXPECT_EQ(result.signal, signal) << "the first " << nameOf(signal) << " did not end the host (exit status "
                                         << result.status << "):\n"
                                         << result.err;
    }
}

}  // namespace
