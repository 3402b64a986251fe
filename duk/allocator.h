// A standard allocator over one script context's memory functions (duk_alloc / duk_free).
// The binding layer keeps its error texts in script-engine memory with it, so that whichever
// module frees a text uses the same allocator that made it.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include <duktape.h>

namespace duk {

template <typename T>
class allocator {
public:
    using value_type = T;
    // Assignment keeps the receiving string's allocator: a text moved between strings of two
    // contexts is copied into the receiver's context instead of taking over the other's block.
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    explicit allocator(duk_hthread* ctx) noexcept : ctx(ctx) {}

    template <typename U>
    allocator(allocator<U> const& other) noexcept : ctx(other.ctx) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = duk_alloc(ctx, n * sizeof(T));
        // A null block must never become a string's storage.
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { duk_free(ctx, p); }

    template <typename U>
    bool operator==(allocator<U> const& other) const noexcept {
        return ctx == other.ctx;
    }

    duk_hthread* ctx;
};

}  // namespace duk
