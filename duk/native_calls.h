// Native calls, and the finalizers that wait for them.
//
// The engine runs an object's finalizer when it finds the object unreachable: at the end of a
// collection, which any engine allocation may start, or when the object's last reference goes,
// which any pop or store may do. A finalizer could then run in the middle of any native function
// that scripts call, and a script's finalizer (Duktape.fin) could finalize or drop what that
// function is working on (a list whose handle count it is updating, a record it is about to free).
// So every native function that scripts can call marks itself running with a native_call_scope for
// its whole body, and the outermost one holds the engine's finalizers (duk/engine/finalizers.h):
// what comes due meanwhile waits in the engine's own list, and runs, as the engine runs it, when
// that call is over: on its normal return (leave(), before it returns to the script) or, when it
// fails, at the engine's next chance (the engine holds its finalizers itself while it unwinds an
// error and runs them once it is caught). So a finalizer keeps the engine's rules: once per death,
// again after a rescue, the finalizer the object has when it runs, on the engine's own thread.
//
// Where native code calls script code on purpose (a module's body for require, an iterable's
// next(), a getter of a script object it reads, the finalizer core.finalize runs), that script is
// script code like any other: a script_code_scope around the call lets the native calls around it
// go uncounted while it runs, so what comes due there runs there. The native function around it
// already survives anything that script does.
//
// A heap that no heap_state made is not tracked: its finalizers keep the engine's own timing.
#pragma once

#include <utility>

#include <duktape.h>

#include "duk/engine/finalizers.h"
#include "duk/heap_state.h"

namespace duk {

// Marks a native function that scripts can call as running, for the heap of ctx.
class native_call_scope {
public:
    explicit native_call_scope(duk_hthread* ctx) noexcept : ctx(ctx), state(heap_state::of(ctx)) {
        if (state && state->native_calls++ == 0 && state->finalizers_wait)
            state->hold_finalizers();
    }
    native_call_scope(native_call_scope const&) = delete;
    native_call_scope& operator=(native_call_scope const&) = delete;
    // A function that fails ends here: what came due runs at the engine's next chance, not while
    // native frames unwind.
    ~native_call_scope() { end(false); }

    // The normal return of the function, or its failure once its native exception is caught:
    // when it was the outermost one, the finalizers that came due while it ran run now, on the
    // engine's thread, before it returns to its caller or raises its error.
    void leave() { end(true); }

private:
    void end(bool run) noexcept {
        heap_state* const left = std::exchange(state, nullptr);
        if (left && --left->native_calls == 0 && left->finalizers_wait)
            left->release_finalizers(ctx, run);
    }

    duk_hthread* ctx;
    heap_state* state;
};

// Marks script code that a native function calls on purpose: while it runs, the native calls
// around it do not count, and the finalizers that come due run as they would in the main script
// (those that waited run as it starts).
class script_code_scope {
public:
    explicit script_code_scope(duk_hthread* ctx) noexcept : script_code_scope(ctx, heap_state::of(ctx)) {}
    // With the heap's state looked up already (heap_state::of(ctx)), for code that calls script
    // code again and again (a getter for every element of a list).
    script_code_scope(duk_hthread* ctx, heap_state* state) noexcept
        : ctx(ctx), state(state), outer(state ? std::exchange(state->native_calls, 0u) : 0u) {
        if (outer != 0 && state->finalizers_wait)
            state->release_finalizers(ctx, true);
    }
    script_code_scope(script_code_scope const&) = delete;
    script_code_scope& operator=(script_code_scope const&) = delete;
    ~script_code_scope() {
        if (outer == 0)
            return;
        state->native_calls = outer;
        if (state->finalizers_wait)
            state->hold_finalizers();
    }

private:
    duk_hthread* ctx;
    heap_state* state;
    unsigned outer;
};

// Runs the finalizers waiting in the engine's list of the heap of ctx, unless a native call is
// running: what came due in a native call that failed (the host runs it before each loop()).
inline void run_due_finalizers(duk_hthread* ctx) noexcept {
    heap_state* const state = heap_state::of(ctx);
    if (state && state->native_calls != 0)
        return;
    engine::run_due_finalizers(ctx);
}

}  // namespace duk
