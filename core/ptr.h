// Counted shared handle of every engine object and script-visible value.
//
// The handle is one pointer to a heap control block {count, second count, object}. The block layout
// and the release rule are shared by every library and module that copies or releases a handle, so
// they must not change: the script binding layer stores handles inside its native records.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/error.h"

namespace tov {

// The heap block a handle points to. `second_count` is never raised by the engine; while it is
// non-zero, the last release destroys the object but keeps the block.
template <typename T>
struct ptr_block {
    unsigned long long count;
    unsigned long long second_count;
    T* object;
};

template <typename T>
class ptr {
public:
    using element_type = T;
    using block_type = ptr_block<T>;

    ptr() noexcept = default;

    // Takes over a block whose count already includes this handle.
    explicit ptr(block_type* block) noexcept : block_(block) {}

    ptr(ptr const& other) noexcept : block_(other.block_) {
        if (block_)
            ++block_->count;
    }

    ptr(ptr&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

    ptr& operator=(ptr const& other) noexcept {
        // Counting the new reference first keeps the object alive on self-assignment.
        if (other.block_)
            ++other.block_->count;
        release();
        block_ = other.block_;
        return *this;
    }

    ptr& operator=(ptr&& other) noexcept {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    ~ptr() { release(); }

    // Gives up this handle's reference; the block pointer is left for the caller to overwrite.
    void release() noexcept {
        if (!block_ || block_->count == 0)
            return;
        if (--block_->count > 0)
            return;
        if (block_->object)
            delete block_->object;
        if (block_->second_count == 0)
            delete block_;
    }

    T* get() const {
        if (!block_ || block_->count == 0)
            throw invalid_ptr("");
        return block_->object;
    }

    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    // The control block, or null for an empty handle.
    block_type* block() const noexcept { return block_; }

private:
    block_type* block_ = nullptr;
};

// Allocates the object first, then its block {1, 0, object}.
template <typename T, typename... Args>
ptr<T> make_ptr(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    ptr_block<T>* block;
    try {
        block = new ptr_block<T>{1, 0, object};
    } catch (...) {
        delete object;
        throw;
    }
    return ptr<T>(block);
}

// Whether T is a handle ptr<U>, and the U it holds (T itself for any other type): the one trait the
// binding layer, the call adapters and the documentation use to see through handles.
template <typename T>
struct is_ptr : std::false_type {};
template <typename U>
struct is_ptr<ptr<U>> : std::true_type {};
template <typename T>
inline constexpr bool is_ptr_v = is_ptr<T>::value;

template <typename T>
struct ptr_element {
    using type = T;
};
template <typename U>
struct ptr_element<ptr<U>> {
    using type = U;
};
template <typename T>
using ptr_element_t = typename ptr_element<T>::type;

}  // namespace tov
