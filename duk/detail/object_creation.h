// Script objects holding native values: ending a class's registration with its prototype (the
// prototype holder that new objects of the class get, and the class's record finalizer), making a
// new object holding a record, and copying the value of a record (the core module's clone).
#pragma once

#include <utility>

#include <duktape.h>

#include "core/ptr.h"
#include "duk/class_traits.h"
#include "duk/detail/finalization.h"
#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/records_in_use.h"
#include "duk/heap_state.h"

namespace duk::detail {

// Ends the registration of class T with its prototype at `index`: makes T's record finalizer
// function, set as the prototype's finalizer, and makes the prototype T's prototype holder.
// Scripts may replace or drop both (the prototype's finalizer, the constructor's "prototype", the
// class itself), but the holders must never point at a collected object: the heap stash keeps the
// pair reachable for the life of the heap, under a key naming the holder (its address), so a later
// registration that rewrites the holder replaces the pair kept for it.
template <typename T>
void register_class_prototype(duk_hthread* ctx, duk_idx_t index) {
    using holder = class_traits_prototype<T>;
    index = duk_normalize_index(ctx, index);
    duk_push_c_function(ctx, record_finalizer, 2);
    void* finalizer = duk_get_heapptr(ctx, -1);
    duk_push_heap_stash(ctx);
    void* const* const holder_address = &holder::heap_ptr;
    duk_push_lstring(ctx, reinterpret_cast<char const*>(&holder_address), sizeof holder_address);
    duk_push_bare_array(ctx);
    duk_dup(ctx, index);
    duk_put_prop_index(ctx, -2, 0);
    duk_dup(ctx, -4);
    duk_put_prop_index(ctx, -2, 1);
    duk_put_prop(ctx, -3);
    duk_pop(ctx);
    duk_set_finalizer(ctx, index);
    void* prototype = duk_get_heapptr(ctx, index);
    holder::heap_ptr = prototype;
    holder::finalizing_heap_ptr = prototype;
    holder::finalizer_heap_ptr = finalizer;
}

// Makes a record holding T (constructed from args) and attaches it to the target object: `this`
// in a constructor call, otherwise a new object, which is left on top of the stack. The prototype
// is `prototype`, else the holder of T's element class when set, else left as it is.
template <typename T, typename... Args>
void push_record(duk_hthread* ctx, void* prototype, Args&&... args) {
    using holder = class_traits_prototype<tov::ptr_element_t<T>>;
    ObjectInfo* record = engine_new<ObjectInfoImpl<T>>(ctx, std::forward<Args>(args)...);
    if (heap_state* listed = heap_state::of(ctx))
        listed->add(*record);
    // Until the key is defined the record belongs to nobody: free it if attaching fails. Nothing
    // after the key can fail, so a failure never leaves a key on an object that no finalizer
    // reaches.
    struct guard {
        duk_hthread* ctx;
        ObjectInfo* record;
        ~guard() {
            if (record)
                engine_delete(ctx, record);
        }
    } pending{ctx, record};

    // A new object that gets a class prototype starts without one: its finalizer and key are then
    // set by plain puts, the cheapest way, with no prototype chain to look them up in, and the
    // prototype is set afterwards (which cannot fail). `this` in a constructor call, or a new
    // object without a class prototype, already has a prototype, which a script may have frozen:
    // its finalizer and key are defined as its own.
    void* proto = prototype ? prototype : holder::heap_ptr;
    bool const bare = proto && !duk_is_constructor_call(ctx);
    if (bare)
        duk_push_bare_object(ctx);
    else if (duk_is_constructor_call(ctx))
        duk_push_this(ctx);
    else
        duk_push_object(ctx);
    if (proto && proto == holder::finalizing_heap_ptr)
        duk_push_heapptr(ctx, holder::finalizer_heap_ptr);
    else
        duk_push_c_function(ctx, record_finalizer, 2);
    if (bare)
        duk_set_finalizer(ctx, -2);
    else
        set_own_finalizer(ctx, -2);
    record->owner = duk_get_heapptr(ctx, -1);
    if (proto)
        duk_push_heapptr(ctx, proto);
    push_record_key(ctx);
    duk_push_pointer(ctx, record);
    // Scripts can neither see nor write a hidden key, so its attributes matter only to the binding
    // layer, which deletes it or force-clears it.
    duk_idx_t const target = proto ? -4 : -3;
    if (bare)
        duk_put_prop(ctx, target);
    else
        duk_def_prop(ctx, target, record_prop_flags);
    pending.record = nullptr;
    if (proto)
        duk_set_prototype(ctx, -2);
}

// Pushes a copy of the record's value (the core module's clone). The copy's record and object are
// engine allocations, which may run script finalizers that finalize or collect the source: the
// source stays listed in use until the copy is made.
inline void clone_record(duk_hthread* ctx, ObjectInfo* record) {
    in_use_scope<1> scope(ctx, record);
    record->clone(ctx);
}

}  // namespace duk::detail
