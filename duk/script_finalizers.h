// Script finalizers run outside native code.
//
// The engine runs an object's finalizer when it finds the object unreachable: in a collection, which
// any engine allocation may start, or when the object's last reference goes, which any pop or store
// may do. A finalizer that a script set with Duktape.fin is script code: it could run in the middle
// of any native function that scripts call, and finalize or drop what that function is working on
// (a list whose handle count it is updating, a record it is about to free). So a heap's owner calls
// install_script_finalizers before any script runs. It replaces Duktape.fin: the replacement keeps
// the script's function and gives the object a native finalizer that runs the function at once when
// no native function that scripts call is running, and otherwise keeps the object, with its
// function, in the heap's queue. The queue runs when the outermost such native function returns
// (native_call_scope::leave) and wherever the owner runs it (the host: before each loop()).
// Duktape.fin(o) still reads back the script's own function and Duktape.fin(o, undefined) still
// removes it. The engine's finalizers of native records run no script code and keep running when
// the engine finds their objects unreachable.
//
// Every native function that scripts can call marks itself running with a native_call_scope for
// its whole body, and calls leave() on its normal return; a function that fails simply unwinds,
// and what came due waits for the next return or the owner's next run. Where the function calls
// script code on purpose (an iterator's next(), a module's body for require, the finalizer that
// core.finalize runs), that script runs inside it, and the finalizers due meanwhile wait too.
//
// A finalizer that waited runs with its object still in the queue, so the engine finalizes the
// object again when the queue lets it go: the object carries a mark for that, which its native
// finalizer takes instead of running the script's function a second time.
#pragma once

#include <cstddef>
#include <exception>
#include <utility>

#include <duktape.h>

#include "duk/heap_state.h"

namespace duk {

void run_pending_finalizers(duk_hthread* ctx);

// Marks a native function that scripts can call as running, for the heap of ctx (a heap without a
// heap_state is not tracked).
class native_call_scope {
public:
    explicit native_call_scope(duk_hthread* ctx) noexcept : state(heap_state::of(ctx)) {
        if (state)
            ++state->native_calls;
    }
    native_call_scope(native_call_scope const&) = delete;
    native_call_scope& operator=(native_call_scope const&) = delete;
    ~native_call_scope() {
        if (state)
            --state->native_calls;
    }

    // The normal return of the function: when it was the outermost one, the script finalizers
    // that came due while it ran run now, on ctx, before it returns to its caller.
    void leave(duk_hthread* ctx) {
        heap_state* const left = std::exchange(state, nullptr);
        if (left && --left->native_calls == 0 && left->queued_finalizers != 0)
            run_pending_finalizers(ctx);
    }

private:
    heap_state* state;
};

namespace detail {

// On the native finalizer that stands for a script's finalizer: the script's function.
inline constexpr char script_finalizer_key[] =
    "\xFF"
    "scriptFinalizer";
inline constexpr duk_size_t script_finalizer_key_length = sizeof(script_finalizer_key) - 1;

// On an object whose finalizer ran from the queue: the object's own heap pointer, so that the mark
// an object inherits through its prototype chain is told from its own.
inline constexpr char finalizer_ran_key[] =
    "\xFF"
    "finalizerRan";
inline constexpr duk_size_t finalizer_ran_key_length = sizeof(finalizer_ran_key) - 1;

// In the heap stash, which every thread of the heap shares (whatever its global object): the
// queue, an array of [object, function] pairs, flattened.
inline constexpr char finalizer_queue_key[] =
    "\xFF"
    "finalizerQueue";
inline constexpr duk_size_t finalizer_queue_key_length = sizeof(finalizer_queue_key) - 1;

inline void set_finalizer_ran(duk_hthread* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    duk_push_literal_raw(ctx, finalizer_ran_key, finalizer_ran_key_length);
    duk_push_pointer(ctx, duk_get_heapptr(ctx, index));
    // Forced: the object may have been frozen since its finalizer was set.
    duk_def_prop(ctx, index,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
}

// Removes the object's own mark; true when it had one. Reads, and clears an existing property:
// nothing is allocated.
inline bool take_finalizer_ran(duk_hthread* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    duk_get_prop_literal_raw(ctx, index, finalizer_ran_key, finalizer_ran_key_length);
    bool const own = duk_get_pointer(ctx, -1) == duk_get_heapptr(ctx, index) && duk_get_heapptr(ctx, index);
    duk_pop(ctx);
    if (own) {
        duk_push_literal_raw(ctx, finalizer_ran_key, finalizer_ran_key_length);
        duk_push_undefined(ctx);
        duk_def_prop(ctx, index, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    }
    return own;
}

// Appends the object at `object` and the function at `function` to the heap's queue.
inline void enqueue_finalizer(duk_hthread* ctx, heap_state& state, duk_idx_t object, duk_idx_t function) {
    object = duk_normalize_index(ctx, object);
    function = duk_normalize_index(ctx, function);
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_literal_raw(ctx, -1, finalizer_queue_key, finalizer_queue_key_length)) {
        duk_pop(ctx);
        duk_push_bare_array(ctx);
        duk_dup_top(ctx);
        duk_put_prop_literal_raw(ctx, -3, finalizer_queue_key, finalizer_queue_key_length);
    }
    auto const length = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
    duk_dup(ctx, object);
    duk_put_prop_index(ctx, -2, length);
    duk_dup(ctx, function);
    duk_put_prop_index(ctx, -2, length + 1);
    duk_pop_2(ctx);
    ++state.queued_finalizers;
    ++state.deferred_finalizers;
}

// The native finalizer of an object whose finalizer a script set (2 declared arguments: the object,
// heap destruction); the engine calls it, scripts never see it. Runs the script's function (its
// errors ignored, as the engine ignores a finalizer's errors), or queues it while a native call is
// running or a native exception is unwinding through native frames. In the engine's last round as
// the heap goes nothing could run the queue any more: the function runs at once.
inline duk_ret_t script_finalizer_stand_in(duk_context* ctx) {
    if (!duk_is_object(ctx, 0) || take_finalizer_ran(ctx, 0))
        return 0;
    duk_push_current_function(ctx);
    duk_get_prop_literal_raw(ctx, -1, script_finalizer_key, script_finalizer_key_length);
    heap_state* const state = heap_state::of(ctx);
    bool const heap_goes = duk_get_boolean(ctx, 1);
    if (state && !heap_goes && (state->native_calls > 0 || std::uncaught_exceptions() > 0)) {
        enqueue_finalizer(ctx, *state, 0, -1);
        return 0;
    }
    duk_dup(ctx, 0);
    duk_dup(ctx, 1);
    (void)duk_pcall(ctx, 2);
    return 0;
}

}  // namespace detail

// Pushes the finalizer of the object at `index` as the script set it: for one set through the
// replaced Duktape.fin the script's own function, otherwise what the engine has (a native record
// finalizer, undefined).
inline void push_script_finalizer(duk_hthread* ctx, duk_idx_t index) {
    duk_get_finalizer(ctx, index);
    if (!duk_is_function(ctx, -1))
        return;
    if (duk_get_prop_literal_raw(ctx, -1, detail::script_finalizer_key, detail::script_finalizer_key_length))
        duk_remove(ctx, -2);
    else
        duk_pop(ctx);
}

namespace detail {

// Duktape.fin(object[, finalizer]), as the engine's own but for a callable finalizer, which gets
// the native stand-in above.
inline duk_ret_t duktape_fin(duk_context* ctx) {
    native_call_scope scope(ctx);
    duk_require_object(ctx, 0);
    if (duk_get_top(ctx) < 2) {
        push_script_finalizer(ctx, 0);
        scope.leave(ctx);
        return 1;
    }
    duk_set_top(ctx, 2);
    if (duk_is_callable(ctx, 1)) {
        duk_push_c_function(ctx, script_finalizer_stand_in, 2);
        duk_dup(ctx, 1);
        duk_put_prop_literal_raw(ctx, -2, script_finalizer_key, script_finalizer_key_length);
        duk_replace(ctx, 1);
    }
    // A new finalizer runs at the object's next death, whatever ran before.
    (void)take_finalizer_ran(ctx, 0);
    duk_set_finalizer(ctx, 0);
    scope.leave(ctx);
    return 0;
}

}  // namespace detail

// Replaces Duktape.fin on the heap of ctx, whose user data must be a heap_state (the queue's
// bookkeeping lives there); call it before any script runs.
inline void install_script_finalizers(duk_hthread* ctx) {
    duk_get_global_literal(ctx, "Duktape");
    duk_push_literal(ctx, "fin");
    duk_push_c_function(ctx, detail::duktape_fin, DUK_VARARGS);
    duk_push_literal(ctx, "name");
    duk_push_literal(ctx, "fin");
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
    duk_pop(ctx);
}

// Runs the script finalizers waiting in the queue of the heap of ctx, on ctx, unless a native call
// is running or the queue is being run already. Finalizers that come due meanwhile run in a later
// round of the same call.
inline void run_pending_finalizers(duk_hthread* ctx) {
    heap_state* const state = heap_state::of(ctx);
    if (!state || state->queued_finalizers == 0 || state->running_finalizers || state->native_calls > 0)
        return;
    struct running {
        heap_state* state;
        explicit running(heap_state* s) noexcept : state(s) { state->running_finalizers = true; }
        ~running() { state->running_finalizers = false; }
    } const round(state);
    while (state->queued_finalizers != 0) {
        state->queued_finalizers = 0;
        duk_push_heap_stash(ctx);
        if (!duk_get_prop_literal_raw(ctx, -1, detail::finalizer_queue_key, detail::finalizer_queue_key_length)) {
            duk_pop_2(ctx);
            break;
        }
        duk_push_bare_array(ctx);
        duk_put_prop_literal_raw(ctx, -3, detail::finalizer_queue_key, detail::finalizer_queue_key_length);
        auto const length = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
        for (duk_uarridx_t i = 0; i + 1 < length; i += 2) {
            duk_get_prop_index(ctx, -1, i + 1);
            duk_get_prop_index(ctx, -2, i);
            detail::set_finalizer_ran(ctx, -1);
            duk_push_false(ctx);
            (void)duk_pcall(ctx, 2);
            duk_pop(ctx);
        }
        // The objects go with the queue; the engine finalizes each again, and its mark lets it go.
        duk_pop_2(ctx);
    }
}

}  // namespace duk
