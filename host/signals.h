// How the host ends on SIGINT and SIGTERM once a window is open.
//
// Without a window nothing handles the two signals: their default action ends the host. When SDL's
// video starts (the first window), SDL installs handlers that turn either signal into a quit event,
// which a game sees through pollEvent() and may answer in its own way. A script that never polls,
// or that loops forever, never sees it: neither Ctrl-C nor a test runner's `timeout` would end the
// host. So once SDL's handlers are in place, the host puts its own in front of them: the first
// signal still goes to SDL (the quit event), but a second one, or any one that comes while a call
// of loop() has run for stuckLoopSeconds or more, ends the host as that signal's default action
// does (a shell sees 128 + the signal number).
//
// The host looks for SDL's handlers when it calls loop(), so it takes over from the first call of
// loop() that starts after the first window opened.
#pragma once

namespace tovjs {

// How long a call of loop() may run before a single signal ends the host.
inline constexpr int stuckLoopSeconds = 3;

// Marks one call of loop() (with the finalizers that run just before it) for the signal handlers.
// On entry it also puts the host's handlers in front of SDL's, once SDL has installed them. Only the
// main loop makes these, one at a time.
class LoopWatch {
public:
    LoopWatch();
    LoopWatch(LoopWatch const&) = delete;
    LoopWatch& operator=(LoopWatch const&) = delete;
    ~LoopWatch();
};

}  // namespace tovjs
