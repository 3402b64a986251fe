// Native records: the polymorphic object, in script-engine memory, that a script object wrapping a
// native value carries under the hidden record key (hidden_keys.h). Its key, layout {vtable, place
// in its heap's list, owner, value}, virtual order and the type keys are a binary interface shared
// by every module loaded into one heap: a record made by one module is read and finalized through
// its own virtual table by the code of another. This header holds the record types, the type keys,
// reading a value out of a record, and engine-memory allocation of records.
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

#include <duktape.h>

#include "core/ptr.h"
#include "duk/error.h"
#include "duk/heap_state.h"

namespace duk {

// Whether clone() copies a held class. Types without a copy operation refuse on their own; a module
// marks a copyable class that must still refuse by specialising this, in a header that every module
// binding the class includes, so that all of them agree.
template <typename T>
struct is_cloneable : std::is_copy_constructible<T> {};

namespace detail {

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

// Defined in object_creation.h; a record's clone makes its copy with it.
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

// Runs the record's destructor (through its own virtual table) and frees its memory.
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

}  // namespace detail
}  // namespace duk
