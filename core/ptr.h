// Counted shared handle of every engine object and script-visible value.
//
// The handle is one pointer to a heap control block {count, second count, object}. The block layout
// and the release rule are shared by every library and module that copies or releases a handle, so
// they must not change: the script binding layer stores handles inside its native records.
#pragma once

#include <new>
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

}  // namespace tov
