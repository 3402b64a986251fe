// Native records: the polymorphic object, in script-engine memory, that a script object wrapping a
// native value carries under the hidden record key. Its key, layout {vtable, place in its heap's
// list, owner, value}, virtual order and the type keys are a binary interface shared by every
// module loaded into one heap: a record made by one module is read and finalized through its own
// virtual table by the code of another.
//
// A record keeps no script context. The context a record was made on may be a coroutine
// (Duktape.Thread) that is collected long before the record, so every operation works on the
// context of the call that asks for it: a clone lands on the caller's value stack, errors and
// memory go through the caller's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/ptr.h"
#include "duk/class_traits.h"
#include "duk/detail/records_in_use.h"
#include "duk/error.h"
#include "duk/heap_records.h"

namespace duk {

// Whether clone() copies a held class. Types without a copy operation refuse on their own; a module
// marks a copyable class that must still refuse by specialising this, in a header that every module
// binding the class includes, so that all of them agree.
template <typename T>
struct is_cloneable : std::is_copy_constructible<T> {};

namespace detail {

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

// The type key of X: std::type_info::hash_code(), a hash of the mangled name, equal in every module
// built with the same compiler and standard library. Computed once per module, not per use.
template <typename X>
[[gnu::always_inline]] inline std::uint64_t type_key() noexcept {
    static std::uint64_t const key = typeid(X).hash_code();
    return key;
}

// The base listed_record holds the virtual destructor, so the table's order stays: destructor,
// checkType, finalize, clone, getImpl.
class ObjectInfo : public listed_record {
public:
    ~ObjectInfo() override = default;
    virtual bool checkType(std::uint64_t typeKey) = 0;
    // Destroys the value and gives the record's memory back (through ctx, the caller's context).
    virtual void finalize(duk_hthread* ctx) = 0;
    // Pushes a new script object holding a copy of the value on ctx, or throws.
    virtual void clone(duk_hthread* ctx) = 0;
    virtual bool getImpl(std::uint64_t typeKey, std::byte* out) = 0;

    // For a handle type T a counted copy of the record's handle; for a class T a reference.
    // A refusal is reported on ctx, the caller's context.
    template <typename T>
    decltype(auto) get(duk_hthread* ctx);

    // The heap pointer of the script object the record is attached to; only ever compared. A
    // record read through an object is that object's own exactly when this is the object: the
    // read may also have found a record the object inherits through its prototype chain.
    void* owner = nullptr;
};

// The caller-provided storage getImpl writes into: one raw pointer or one handle.
struct alignas(void*) out_slot {
    std::byte bytes[sizeof(void*)];
};
static_assert(sizeof(tov::ptr<int>) == sizeof(void*));

inline void* read_pointer(out_slot const& slot) noexcept {
    void* p;
    std::memcpy(&p, slot.bytes, sizeof p);
    return p;
}

// Asks a record for T; throws "invalid type requested" on ctx, the caller's context, on refusal.
template <typename T>
decltype(auto) fetch_from(duk_hthread* ctx, ObjectInfo* record) {
    out_slot slot;
    if (!record->getImpl(type_key<T>(), slot.bytes))
        throw error(ctx, "invalid type requested");
    if constexpr (tov::is_ptr_v<T>) {
        T* held = std::launder(reinterpret_cast<T*>(slot.bytes));
        T result(std::move(*held));
        held->~T();
        return result;
    } else {
        return *static_cast<T*>(read_pointer(slot));
    }
}

template <typename T>
decltype(auto) ObjectInfo::get(duk_hthread* ctx) {
    return fetch_from<T>(ctx, this);
}

template <typename T, typename... Args>
void push_record(duk_hthread* ctx, void* prototype, Args&&... args);

// Constructs an X in script-engine memory; the memory goes back to the engine if construction throws.
template <typename X, typename... Args>
X* engine_new(duk_hthread* ctx, Args&&... args) {
    void* memory = duk_alloc(ctx, sizeof(X));
    if (!memory)
        throw error(ctx, "memory allocation failed");
    try {
        return ::new (memory) X(std::forward<Args>(args)...);
    } catch (...) {
        duk_free(ctx, memory);
        throw;
    }
}

// Destroys an X made by engine_new and gives its memory back to the engine.
template <typename X>
void engine_delete(duk_hthread* ctx, X* object) noexcept {
    object->~X();
    duk_free(ctx, object);
}

inline void destroy_record(duk_hthread* ctx, ObjectInfo* record) noexcept { engine_delete(ctx, record); }

// What both kinds of record below share. Self is the final record class, so the type check calls
// its getImpl directly and finalize runs its destructor without another virtual dispatch.
template <typename Self>
class RecordOf : public ObjectInfo {
public:
    bool checkType(std::uint64_t typeKey) final { return static_cast<Self*>(this)->getImpl(typeKey, nullptr); }

    void finalize(duk_hthread* ctx) final { engine_delete(ctx, static_cast<Self*>(this)); }
};

// A record holding a class value T.
template <typename T>
class ObjectInfoImpl final : public RecordOf<ObjectInfoImpl<T>> {
public:
    template <typename... Args>
    explicit ObjectInfoImpl(Args&&... args) : value(std::forward<Args>(args)...) {}

    void clone(duk_hthread* ctx) override {
        if constexpr (is_cloneable<T>::value)
            push_record<T>(ctx, nullptr, static_cast<T const&>(value));
        else
            throw error(ctx, "type not cloneable");
    }

    bool getImpl(std::uint64_t typeKey, std::byte* out) override {
        if (typeKey != type_key<T>())
            return false;
        if (out) {
            void* p = &value;
            std::memcpy(out, &p, sizeof p);
        }
        return true;
    }

    T value;
};

// A record holding one reference to an engine object U. It answers the key of tov::ptr<U> (a
// counted copy of the handle, empty or not) and the key of U (the object; an empty handle throws).
template <typename U>
class ObjectInfoImpl<tov::ptr<U>> final : public RecordOf<ObjectInfoImpl<tov::ptr<U>>> {
public:
    template <typename... Args>
    explicit ObjectInfoImpl(Args&&... args) : value(std::forward<Args>(args)...) {}

    void clone(duk_hthread* ctx) override {
        if constexpr (is_cloneable<U>::value) {
            tov::ptr<U> copy = tov::make_ptr<U>(static_cast<U const&>(*value.get()));
            push_record<tov::ptr<U>>(ctx, nullptr, std::move(copy));
        } else {
            throw error(ctx, "type not cloneable");
        }
    }

    bool getImpl(std::uint64_t typeKey, std::byte* out) override {
        if (typeKey == type_key<tov::ptr<U>>()) {
            if (out)
                ::new (static_cast<void*>(out)) tov::ptr<U>(value);
            return true;
        }
        if (typeKey != type_key<U>())
            return false;
        if (out) {
            void* p = value.get();
            std::memcpy(out, &p, sizeof p);
        }
        return true;
    }

    tov::ptr<U> value;
};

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

// Pushes a copy of the record's value (the core module's clone). The copy's record and object are
// engine allocations, which may run script finalizers that finalize or collect the source: the
// source stays listed in use until the copy is made.
inline void clone_record(duk_hthread* ctx, ObjectInfo* record) {
    in_use_scope<1> scope(ctx, record);
    record->clone(ctx);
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
    if (heap_records* listed = heap_records::of(ctx))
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

}  // namespace detail
}  // namespace duk
