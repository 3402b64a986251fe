// Records that a running native call works on. Script code can run in the middle of a native call:
// a call that walks a script sequence runs its getters and next() (and the finalizers that come due
// meanwhile), and on a heap whose finalizers do not wait for native calls (one that no heap_state
// made, duk/native_calls.h) any engine allocation (a result's record or object, a string) may start
// a collection that runs them. That code may finalize, or drop and collect, an object whose value
// the call holds by reference: the canvas a draw works on, the rectangle whose corner a getter
// returns, the object a clone copies.
// While such a call runs, the records behind its reference arguments (`this` among them) are
// listed here. A listed record that is finalized early or collected loses its key at once (the
// object reads as finalized), but its value is destroyed only when the outermost call listing it
// returns.
//
// The list is a chain of frames on the native stack, innermost first. The innermost frame is held
// in one process-wide variable that every module shares, as the prototype holders are (a static
// data member of a class template with default visibility), and the record finalizer reads it
// for every object that dies, so it costs no property lookup. Frames are strictly nested: scripts
// run on one thread, a coroutine cannot yield while a native call is on its call stack, and
// exceptions unwind the frames in order. A frame lists records of its own heap only, so frames of
// another heap never match.
#pragma once

#include <cstddef>
#include <cstdint>

#include <duktape.h>

#include "duk/detail/native_record.h"

namespace duk::detail {

// One frame: the records of one running call, as addresses whose lowest bit marks a record to be
// destroyed when the call returns (records are aligned, so the bit is free), and whether any is.
struct records_in_use {
    records_in_use* outer;
    std::uintptr_t* records;
    std::size_t count;
    bool destroy_pending;
};

template <typename Tag = void>
struct __attribute__((visibility("default"))) records_in_use_chain {
    static records_in_use* innermost;
};

template <typename Tag>
records_in_use* records_in_use_chain<Tag>::innermost = nullptr;

inline records_in_use* innermost_records_in_use() noexcept { return records_in_use_chain<>::innermost; }

inline void set_innermost_records_in_use(records_in_use* frame) noexcept { records_in_use_chain<>::innermost = frame; }

// When a running native call works on `record`, hands its destruction to the outermost such call
// and returns true; false when no call uses it.
inline bool defer_while_in_use(ObjectInfo* record) noexcept {
    auto const address = reinterpret_cast<std::uintptr_t>(record);
    records_in_use* owner = nullptr;
    std::uintptr_t* slot = nullptr;
    for (records_in_use* frame = innermost_records_in_use(); frame; frame = frame->outer)
        for (std::size_t i = 0; i < frame->count; ++i)
            if ((frame->records[i] & ~std::uintptr_t{1}) == address) {
                owner = frame;
                slot = &frame->records[i];
                break;
            }
    if (!slot)
        return false;
    *slot |= 1;
    owner->destroy_pending = true;
    return true;
}

// Lists N records for the lifetime of the scope; at its end destroys those handed to it.
template <std::size_t N>
class in_use_scope {
public:
    template <typename... Records>
    explicit in_use_scope(duk_hthread* ctx, Records*... listed) noexcept
        : ctx(ctx),
          records{reinterpret_cast<std::uintptr_t>(static_cast<ObjectInfo*>(listed))...},
          frame{innermost_records_in_use(), records, N, false} {
        static_assert(sizeof...(Records) == N);
        set_innermost_records_in_use(&frame);
    }

    ~in_use_scope() {
        set_innermost_records_in_use(frame.outer);
        if (frame.destroy_pending)
            for (std::uintptr_t record : records)
                if (record & 1)
                    destroy_record(ctx, reinterpret_cast<ObjectInfo*>(record & ~std::uintptr_t{1}));
    }

    in_use_scope(in_use_scope const&) = delete;
    in_use_scope& operator=(in_use_scope const&) = delete;

private:
    duk_hthread* ctx;
    std::uintptr_t records[N];
    records_in_use frame;
};

}  // namespace duk::detail
