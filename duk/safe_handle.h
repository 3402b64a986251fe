// duk::safe_handle: a counted strong reference from native code to a script object.
//
// The counts live in the heap's global stash, one entry per object shared by every module loaded
// into that heap: the key is the 8 bytes of the object's heap pointer, the entry a bare array
// [pointer to an 8-byte counter in engine memory, the object]. The array keeps the object reachable
// while handles exist. This layout is a binary interface between modules.
#pragma once

#include <cstdint>
#include <utility>

#include "duk/error.h"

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

    void incRef() {
        if (empty())
            return;
        duk_push_global_stash(ctx);
        push_key();
        if (duk_get_prop(ctx, -2)) {
            if (!duk_get_prop_index(ctx, -1, INFO_IDX))
                duk_fatal(ctx, "handle corrupted (incRef, get object info)");
            auto* counter = static_cast<std::uint64_t*>(duk_get_pointer(ctx, -1));
            if (!counter)
                duk_fatal(ctx, "handle corrupted (incRef, get object info)");
            ++*counter;
            duk_pop_3(ctx);
            return;
        }
        duk_pop(ctx);
        duk_push_bare_array(ctx);
        duk_push_heapptr(ctx, heapptr);
        if (!duk_put_prop_index(ctx, -2, OBJECT_IDX))
            duk_fatal(ctx, "handle corrupted (incRef, OBJECT_IDX)");
        auto* counter = static_cast<std::uint64_t*>(duk_alloc(ctx, sizeof(std::uint64_t)));
        if (!counter) {
            duk_pop_2(ctx);
            throw error(ctx, "memory allocation failed");
        }
        *counter = 1;
        duk_push_pointer(ctx, counter);
        if (!duk_put_prop_index(ctx, -2, INFO_IDX))
            duk_fatal(ctx, "handle corrupted (incRef, INFO_IDX)");
        push_key();
        duk_swap_top(ctx, -2);
        if (!duk_put_prop(ctx, -3))
            duk_fatal(ctx, "handle corrupted (incRef, put object info)");
        duk_pop(ctx);
    }

    void decRef() noexcept {
        if (empty())
            return;
        duk_push_global_stash(ctx);
        push_key();
        if (!duk_get_prop(ctx, -2))
            duk_fatal(ctx, "handle corrupted (decRef, get object info)");
        if (!duk_get_prop_index(ctx, -1, INFO_IDX))
            duk_fatal(ctx, "handle corrupted (decRef, INFO_IDX)");
        // Only foreign native code can put something else than a pointer there; never use it.
        auto* counter = static_cast<std::uint64_t*>(duk_get_pointer(ctx, -1));
        if (!counter)
            duk_fatal(ctx, "handle corrupted (decRef, INFO_IDX)");
        if (--*counter == 0) {
            push_key();
            if (!duk_del_prop(ctx, -4))
                duk_fatal(ctx, "handle corrupted (decRef, del object info)");
            duk_free(ctx, counter);
        }
        duk_pop_3(ctx);
    }

    duk_hthread* ctx = nullptr;
    void* heapptr = nullptr;

private:
    void push_key() const { duk_push_lstring(ctx, reinterpret_cast<char const*>(&heapptr), sizeof heapptr); }
};

}  // namespace duk
