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

// A pointer an object holds itself under a hidden key (not one inherited through its prototype).
struct own_pointer {
    void* pointer = nullptr;
    bool removable = false;  // false when the key is not configurable (a sealed or frozen object)
};

inline own_pointer find_own_pointer(duk_hthread* ctx, duk_idx_t index, char const* key, duk_size_t length) {
    own_pointer found;
    if (!duk_is_object(ctx, index))
        return found;
    index = duk_normalize_index(ctx, index);
    duk_push_lstring(ctx, key, length);
    duk_get_prop_desc(ctx, index, 0);
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "value");
        found.pointer = duk_get_pointer(ctx, -1);
        duk_get_prop_string(ctx, -2, "configurable");
        found.removable = duk_get_boolean(ctx, -1);
        duk_pop_2(ctx);
    }
    duk_pop(ctx);
    return found;
}

struct own_record {
    ObjectInfo* record = nullptr;
    bool removable = false;
};

inline own_record find_own_record(duk_hthread* ctx, duk_idx_t index) {
    own_pointer p = find_own_pointer(ctx, index, record_key, record_key_length);
    return {static_cast<ObjectInfo*>(p.pointer), p.removable};
}

// Clears a hidden key of the object at `index` without deleting it: forced, so that it works on a
// sealed or frozen object too, whose keys are no longer configurable.
inline void clear_key(duk_hthread* ctx, duk_idx_t index, char const* key, duk_size_t length) {
    index = duk_normalize_index(ctx, index);
    duk_push_lstring(ctx, key, length);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, index, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

// Removes an own hidden key: deleted when it can be, cleared otherwise.
inline void remove_own_key(duk_hthread* ctx, duk_idx_t index, char const* key, duk_size_t length, bool removable) {
    if (removable)
        duk_del_prop_lstring(ctx, index, key, length);
    else
        clear_key(ctx, index, key, length);
}

}  // namespace duk::detail
