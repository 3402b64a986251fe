// Hidden keys: the key under which a script object carries its native record, finding the record
// an object reaches, and reading, clearing and removing a hidden key an object holds itself (told
// apart from one it inherits through its prototype chain). A hidden key (a Symbol whose first byte
// is 0xFF or 0x82) is invisible to scripts: only native code reads or writes it.
#pragma once

#include <duktape.h>

#include "duk/detail/native_record.h"

namespace duk::detail {

// 0xFF 0xFF "dukcpp_objInfo": a hidden Symbol, invisible to scripts. Always used with its length.
inline constexpr char record_key[] =
    "\xFF\xFF"
    "dukcpp_objInfo";
inline constexpr duk_size_t record_key_length = 16;
static_assert(sizeof(record_key) == record_key_length + 1);

// Pushes the record key. The engine's literal cache maps the key constant's address to the key
// string, interned once per heap and pinned there, so lookups do not hash the 16 bytes again.
inline void push_record_key(duk_hthread* ctx) { duk_push_literal_raw(ctx, record_key, record_key_length); }

// Record property: value given, not writable, not enumerable, configurable (0x7C); it must stay
// configurable so that finalizing the record early can delete it.
inline constexpr duk_uint_t record_prop_flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE |
                                                DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE |
                                                DUK_DEFPROP_CONFIGURABLE;
static_assert(record_prop_flags == 0x7C);

// The record an object at `index` reaches by an ordinary (inherited) property read, or null when
// the value is no object or has no record. Leaves the stack as it was.
inline ObjectInfo* find_record(duk_hthread* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index))
        return nullptr;
    duk_get_prop_literal_raw(ctx, index, record_key, record_key_length);
    auto* record = static_cast<ObjectInfo*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return record;
}

// The pointer the object at `index` holds itself under a hidden key, or null: `owner_of` gives the
// object a pointer belongs to (the owner native code recorded when it attached it), so a pointer the
// object only inherits through its prototype chain is told apart. Reads only: nothing here
// allocates, so no finalizer can run between finding a pointer and acting on it.
template <typename T>
T* find_own(duk_hthread* ctx, duk_idx_t index, char const* key, duk_size_t length) {
    if (!duk_is_object(ctx, index))
        return nullptr;
    duk_get_prop_literal_raw(ctx, index, key, length);
    auto* found = static_cast<T*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return found && found->owner == duk_get_heapptr(ctx, index) ? found : nullptr;
}

// Clears a hidden key the object at `index` holds, without deleting it: forced, so that it works on
// a sealed or frozen object too, whose keys are no longer configurable. The object then reads as
// having nothing under the key (a pointer it would otherwise inherit stays hidden behind it).
// Replacing the value of a property that exists allocates nothing.
inline void clear_key(duk_hthread* ctx, duk_idx_t index, char const* key, duk_size_t length) {
    index = duk_normalize_index(ctx, index);
    duk_push_literal_raw(ctx, key, length);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, index, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

}  // namespace duk::detail
