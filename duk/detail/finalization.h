// Finalization of native records: the record finalizer that the engine runs for every wrapped
// object that dies, the early finalization scripts ask for (the core module's finalize), and
// setting an object's own finalizer.
#pragma once

#include <duktape.h>

#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/records_in_use.h"

namespace duk::detail {

// Early finalization of the object at `index` (the core module's finalize): destroys the value it
// holds itself and frees the record. The key is deleted first (cleared, on a sealed or frozen
// object), so the object never keeps a pointer to freed memory. False when there was nothing to do.
// The value of a record that a running native call works on is destroyed when that call returns.
inline bool finalize_own_record(duk_hthread* ctx, duk_idx_t index) {
    own_record own = find_own_record(ctx, index);
    if (!own.record)
        return false;
    remove_own_key(ctx, index, record_key, record_key_length, own.removable);
    if (!defer_while_in_use(own.record))
        own.record->finalize(ctx);
    return true;
}

// The record finalizer, one native function for every wrapped object (2 declared arguments: the
// object, heap destruction). Each registered class has one function object for it, set on every
// object of the class: the engine looks a finalizer up through the prototype chain, so one found
// only on the prototype would be lost when a script replaces an object's prototype, and the engine
// object (an open file, with its unwritten data) with it. The prototype has the same function as
// its own finalizer; so it also runs for objects that only inherit a record, or none (the
// prototype itself, objects a script makes from it): it acts only on the object's own record,
// which it tells by the record's owner. The key is cleared before the record is freed (forced, so
// that it works on a sealed or frozen object too), so an object rescued by a script finalizer in
// the same collection reads as finalized instead of reaching freed memory. A record that a running
// native call works on (its `this`, say) is destroyed when that call returns. No property
// descriptor is built: this runs for every wrapped object that dies.
inline duk_ret_t record_finalizer(duk_context* ctx) {
    // The engine never finalizes a Proxy, so the read runs no script code; the key is interned
    // and pinned by its first use, so pushing it allocates nothing.
    ObjectInfo* record = find_record(ctx, 0);
    if (!record || record->owner != duk_get_heapptr(ctx, 0))
        return 0;
    push_record_key(ctx);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, 0, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    if (!defer_while_in_use(record))
        engine_delete(ctx, record);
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
