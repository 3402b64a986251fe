// The host's SIGINT and SIGTERM handler, in front of SDL's. It may run on any thread of the process
// (the OpenGL driver and OpenAL start threads of their own) and between any two instructions of the
// main thread, so it touches only lock-free atomics and data written before it was installed, and
// calls only functions that are safe in a signal handler (clock_gettime, sigaction, pthread_sigmask,
// raise, _exit).
#include "host/signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace tovjs {

namespace {

constexpr std::int64_t notInLoop = -1;

// When the current call of loop() began, in milliseconds of the monotonic clock; notInLoop between
// calls.
std::atomic<std::int64_t> loopStartedAt{notInLoop};
// The signals the host's handler has taken so far.
std::atomic<int> signalsTaken{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// A signal and the handler that the host's one stands in front of. Written before the host's
// handler is installed for the signal, only read after that.
struct Chained {
    int number;
    struct sigaction previous;
};
Chained chained[] = {{SIGINT, {}}, {SIGTERM, {}}};
struct sigaction hostAction;

// Whether the host has looked for SDL's handlers (main thread only).
bool tookOver = false;

std::int64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the process as the signal's default action does, so that the parent sees it killed by the
// signal. The signal is blocked while its handler runs: it is unblocked, so that it acts at once.
[[noreturn]] void endBy(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);  // not reached: the default action of SIGINT and SIGTERM ends the process
}

void onSignal(int number, siginfo_t* info, void* context) {
    int const savedErrno = errno;
    bool const second = signalsTaken.fetch_add(1) > 0;
    std::int64_t const started = loopStartedAt.load();
    bool const stuck = started != notInLoop && monotonicMilliseconds() - started >= stuckLoopSeconds * 1000;
    if (second || stuck)
        endBy(number);
    for (Chained const& signal : chained) {
        if (signal.number != number)
            continue;
        if (signal.previous.sa_flags & SA_SIGINFO)
            signal.previous.sa_sigaction(number, info, context);
        else
            signal.previous.sa_handler(number);
    }
    // SDL's handler installs itself again (through signal()): the host's stays in front of it.
    sigaction(number, &hostAction, nullptr);
    errno = savedErrno;
}

// Puts the host's handler in front of the one installed for the signal. The default action already
// ends the host, and an ignored signal (a background job's SIGINT) stays ignored.
void takeOver(Chained& signal) {
    if (sigaction(signal.number, nullptr, &signal.previous) != 0)
        return;
    // sa_handler shares its storage with sa_sigaction: it reads SIG_DFL and SIG_IGN either way.
    if (signal.previous.sa_handler != SIG_DFL && signal.previous.sa_handler != SIG_IGN)
        sigaction(signal.number, &hostAction, nullptr);
}

}  // namespace

LoopWatch::LoopWatch() {
    // SDL installs its handlers when its event subsystem starts (with the video of the first window)
    // and does not touch them again, so one look once it has started is enough.
    if (!tookOver && SDL_WasInit(SDL_INIT_EVENTS)) {
        tookOver = true;
        hostAction.sa_sigaction = onSignal;
        hostAction.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&hostAction.sa_mask);
        sigaddset(&hostAction.sa_mask, SIGINT);
        sigaddset(&hostAction.sa_mask, SIGTERM);
        for (Chained& signal : chained)
            takeOver(signal);
    }
    loopStartedAt.store(monotonicMilliseconds());
}

LoopWatch::~LoopWatch() { loopStartedAt.store(notInLoop); }

}  // namespace tovjs
