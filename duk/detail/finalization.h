// Finalization of native records: the record finalizer that the engine runs for every wrapped
// object that dies, the early finalization scripts ask for (the core module's finalize), and
// setting an object's own finalizer.
#pragma once

#include <duktape.h>

#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/records_in_use.h"
#include "duk/native_calls.h"

namespace duk::detail {

// Detaches the record an object holds: its key is cleared (forced, so that it works on a sealed or
// frozen object too), so the object reads as finalized from now on, also when it is rescued by a
// script finalizer of the same collection; the record itself is then destroyed, or handed to the
// running native call that uses it. Finding and detaching allocate nothing: no finalizer runs in
// between that could destroy the same record first.
inline void detach_and_destroy(duk_hthread* ctx, duk_idx_t index, ObjectInfo* record) {
    clear_key(ctx, index, record_key, record_key_length);
    if (!defer_while_in_use(record))
        destroy_record(ctx, record);
}

// Early finalization of the object at `index` (the core module's finalize): destroys the value it
// holds itself (not one it inherits) and frees the record. False when there was nothing to do,
// also for an object finalized meanwhile. The value of a record that a running native call works
// on is destroyed when that call returns.
inline bool finalize_own_record(duk_hthread* ctx, duk_idx_t index) {
    ObjectInfo* record = find_own<ObjectInfo>(ctx, index, record_key, record_key_length);
    if (!record)
        return false;
    detach_and_destroy(ctx, index, record);
    return true;
}

// The record finalizer, one native function for every wrapped object (2 declared arguments: the
// object, heap destruction). Each registered class has one function object for it, set on every
// object of the class: the engine looks a finalizer up through the prototype chain, so one found
// only on the prototype would be lost when a script replaces an object's prototype, and the engine
// object (an open file, with its unwritten data) with it. The prototype has the same function as
// its own finalizer; so it also runs for objects that only inherit a record, or none (the
// prototype itself, objects a script makes from it): it acts only on the object's own record.
// A script may also read this function (Duktape.fin) and call it: it is a native call then, so
// the finalizers that destroying the value brings due wait until it returns.
inline duk_ret_t record_finalizer(duk_context* ctx) {
    native_call_scope scope(ctx);
    // The engine never finalizes a Proxy, and a hidden key skips a Proxy's handler: the read runs
    // no script code.
    if (ObjectInfo* record = find_own<ObjectInfo>(ctx, 0, record_key, record_key_length))
        detach_and_destroy(ctx, 0, record);
    scope.leave();
    return 0;
}

// 0x82 "Finalizer": the engine's own hidden key of an object's finalizer.
inline constexpr char finalizer_key[] =
    "\x82"
    "Finalizer";
inline constexpr duk_size_t finalizer_key_length = 10;
static_assert(sizeof(finalizer_key) == finalizer_key_length + 1);

// Makes the function on top of the stack (popped) the own finalizer of the object at `index`. The
// engine's duk_set_finalizer stores it with an ordinary put, which a read-only finalizer the
// object inherits refuses (the one of a prototype a script has frozen): the property is defined on
// the object first, and the put, which also sets the engine's finalizer flag, then writes it.
inline void set_own_finalizer(duk_hthread* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    duk_push_literal_raw(ctx, finalizer_key, finalizer_key_length);
    duk_dup(ctx, -2);
    duk_def_prop(ctx, index,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE | DUK_DEFPROP_WRITABLE |
                     DUK_DEFPROP_HAVE_CONFIGURABLE | DUK_DEFPROP_CONFIGURABLE);
    duk_set_finalizer(ctx, index);
}

}  // namespace duk::detail
