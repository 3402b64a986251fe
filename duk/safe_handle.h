// duk::safe_handle: a counted strong reference from native code to a script object.
//
// The counts live in the heap's global stash, one entry per object shared by every module loaded
// into that heap: the key is the 8 bytes of the object's heap pointer, the entry a bare array
// [pointer to the count (detail::handle_count) in engine memory, the object]. The array keeps the
// object reachable while handles exist. This layout is a binary interface between modules. The
// count is listed with its heap (duk/heap_state.h): handles that outlive the heap let go without
// touching it, and the count is freed after it.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "duk/error.h"
#include "duk/heap_state.h"

namespace duk {

class safe_handle {
public:
    static constexpr duk_uarridx_t INFO_IDX = 0;
    static constexpr duk_uarridx_t OBJECT_IDX = 1;

    safe_handle() noexcept = default;

    safe_handle(duk_hthread* ctx, void* heapptr) : ctx(ctx), heapptr(heapptr) { incRef(); }

    // A handle on the value at `index`; a value that is no heap value gives an empty handle.
    static safe_handle from_stack(duk_hthread* ctx, duk_idx_t index) { return {ctx, duk_get_heapptr(ctx, index)}; }

    safe_handle(safe_handle const& other) : ctx(other.ctx), heapptr(other.heapptr) { incRef(); }

    safe_handle(safe_handle&& other) noexcept
        : ctx(std::exchange(other.ctx, nullptr)), heapptr(std::exchange(other.heapptr, nullptr)) {}

    // The new reference is counted before the old one is released, so self-assignment (or two
    // handles on one object) never lets the count touch zero in between.
    safe_handle& operator=(safe_handle const& other) {
        if (this != &other) {
            safe_handle copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    safe_handle& operator=(safe_handle&& other) noexcept {
        if (this != &other) {
            decRef();
            ctx = std::exchange(other.ctx, nullptr);
            heapptr = std::exchange(other.heapptr, nullptr);
        }
        return *this;
    }

    ~safe_handle() { decRef(); }

    bool empty() const noexcept { return !ctx || !heapptr; }

    // Works through `on` from now on, another live context of the same heap: the counts live in
    // the heap's stash, and the context the handle was made on may be a coroutine that ends first.
    void rebind(duk_hthread* on) noexcept {
        if (!empty())
            ctx = on;
    }

    // Pushes the object on the handle's context, or undefined for an empty handle that has one.
    void push() const { push(ctx); }

    // Pushes the object on `on`, a context of the same heap (undefined when the handle is empty).
    void push(duk_hthread* on) const {
        if (empty())
            duk_push_undefined(on);
        else
            duk_push_heapptr(on, heapptr);
    }

    friend bool operator==(safe_handle const& a, safe_handle const& b) noexcept {
        return a.ctx == b.ctx && a.heapptr == b.heapptr;
    }

    // Any engine allocation may start a collection whose finalizers take or drop handles on this
    // same object (a finalizer that walks the list an iterator is being made for). So the entry is
    // looked up, and a missing one is made complete (array, object, counter) and then looked up
    // again before it is stored: a table entry or counter read before an allocation is never used
    // after it. Storing it resizes the stash at most, which runs no finalizers.
    void incRef() {
        if (empty())
            return;
        duk_push_global_stash(ctx);
        push_key();
        duk_dup_top(ctx);
        if (duk_get_prop(ctx, -3)) {
            add_one(ctx);
            duk_pop_3(ctx);
            return;
        }
        duk_pop(ctx);
        // [stash key]: a new entry, [counter, object].
        duk_push_bare_array(ctx);
        duk_push_heapptr(ctx, heapptr);
        if (!duk_put_prop_index(ctx, -2, OBJECT_IDX))
            duk_fatal(ctx, "handle corrupted (incRef, OBJECT_IDX)");
        void* memory = duk_alloc(ctx, sizeof(detail::handle_count));
        if (!memory) {
            duk_pop_3(ctx);
            throw error(ctx, "memory allocation failed");
        }
        auto* counter = new (memory) detail::handle_count;
        duk_push_pointer(ctx, counter);
        if (!duk_put_prop_index(ctx, -2, INFO_IDX))
            duk_fatal(ctx, "handle corrupted (incRef, INFO_IDX)");
        // [stash key entry]. An entry made meanwhile by a finalizer counts this handle too.
        duk_dup(ctx, -2);
        if (duk_get_prop(ctx, -4)) {
            add_one(ctx);
            duk_pop_n(ctx, 4);
            free_count(ctx, counter);
            return;
        }
        duk_pop(ctx);
        if (!duk_put_prop(ctx, -3))
            duk_fatal(ctx, "handle corrupted (incRef, put object info)");
        duk_pop(ctx);
        if (heap_state* state = heap_state::of(ctx))
            state->add(*counter);
    }

    // The key stays on the stack from the look-up to the delete: pushing it again could allocate.
    void decRef() noexcept {
        if (empty())
            return;
        duk_push_global_stash(ctx);
        push_key();
        duk_dup_top(ctx);
        if (!duk_get_prop(ctx, -3))
            duk_fatal(ctx, "handle corrupted (decRef, get object info)");
        if (!duk_get_prop_index(ctx, -1, INFO_IDX))
            duk_fatal(ctx, "handle corrupted (decRef, INFO_IDX)");
        // Only foreign native code can put something else than a pointer there; never use it.
        auto* counter = static_cast<detail::handle_count*>(duk_get_pointer(ctx, -1));
        if (!counter)
            duk_fatal(ctx, "handle corrupted (decRef, INFO_IDX)");
        duk_pop_2(ctx);
        // [stash key]. Deleting the entry may finalize the object; the counter is not read after.
        if (--counter->count == 0) {
            free_count(ctx, counter);
            if (!duk_del_prop(ctx, -2))
                duk_fatal(ctx, "handle corrupted (decRef, del object info)");
            duk_pop(ctx);
        } else {
            duk_pop_2(ctx);
        }
    }

    duk_hthread* ctx = nullptr;
    void* heapptr = nullptr;

private:
    void push_key() const { duk_push_lstring(ctx, reinterpret_cast<char const*>(&heapptr), sizeof heapptr); }

    // Adds one to the count of the entry on top of the stack (left there). Reads, no allocation.
    static void add_one(duk_hthread* ctx) {
        if (!duk_get_prop_index(ctx, -1, INFO_IDX))
            duk_fatal(ctx, "handle corrupted (incRef, get object info)");
        auto* counter = static_cast<detail::handle_count*>(duk_get_pointer(ctx, -1));
        if (!counter)
            duk_fatal(ctx, "handle corrupted (incRef, get object info)");
        ++counter->count;
        duk_pop(ctx);
    }

    // Takes the count out of its heap's list and frees it (nothing allocated, no finalizer runs).
    static void free_count(duk_hthread* ctx, detail::handle_count* counter) noexcept {
        counter->remove();
        counter->~handle_count();
        duk_free(ctx, counter);
    }
};

}  // namespace duk
