// Records that a running native call works on. A native call that walks a script sequence runs
// script code in the middle of its work (element getters, an iterator's next()), and that code may
// finalize, or drop and collect, an object whose value the call holds by reference: the canvas a
// draw works on, say. While such a call runs, the records behind its reference arguments are
// listed here. A listed record that is finalized early or collected loses its key at once (the
// object reads as finalized), but its value is destroyed only when the outermost call listing it
// returns.
//
// The list is a chain of frames on the native stack, innermost first; the heap stash holds the
// innermost frame under a hidden key, so every module loaded into one heap sees the same chain.
// Frames are strictly nested: a coroutine cannot yield while a native call is on its call stack,
// and exceptions unwind the frames in order.
#pragma once

#include <cstddef>

#include <duktape.h>

namespace duk::detail {

class ObjectInfo;

// Runs the record's destructor (through its own virtual table) and frees its memory.
inline void destroy_record(duk_hthread* ctx, ObjectInfo* record) noexcept;

// 0xFF 0xFF "dukcpp_inUse": a hidden key of the heap stash.
inline constexpr char in_use_key[] =
    "\xFF\xFF"
    "dukcpp_inUse";
inline constexpr duk_size_t in_use_key_length = 14;
static_assert(sizeof(in_use_key) == in_use_key_length + 1);

// One frame: the records of one running call (null entries stand for arguments without a record),
// and which of them are to be destroyed when the call returns.
struct records_in_use {
    records_in_use const* outer;
    ObjectInfo* const* records;
    bool* destroy_on_return;
    std::size_t count;
};

inline records_in_use const* innermost_records_in_use(duk_hthread* ctx) {
    duk_push_heap_stash(ctx);
    duk_get_prop_literal_raw(ctx, -1, in_use_key, in_use_key_length);
    auto const* frame = static_cast<records_in_use const*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return frame;
}

inline void set_innermost_records_in_use(duk_hthread* ctx, records_in_use const* frame) {
    duk_push_heap_stash(ctx);
    duk_push_literal_raw(ctx, in_use_key, in_use_key_length);
    duk_push_pointer(ctx, const_cast<records_in_use*>(frame));
    duk_put_prop(ctx, -3);
    duk_pop(ctx);
}

// When a running native call works on `record`, hands its destruction to the outermost such call
// and returns true; false when no call uses it.
inline bool defer_while_in_use(duk_hthread* ctx, ObjectInfo* record) {
    bool* flag = nullptr;
    for (records_in_use const* frame = innermost_records_in_use(ctx); frame; frame = frame->outer)
        for (std::size_t i = 0; i < frame->count; ++i)
            if (frame->records[i] == record) {
                flag = &frame->destroy_on_return[i];
                break;
            }
    if (!flag)
        return false;
    *flag = true;
    return true;
}

// Lists `count` records for the lifetime of the scope; at its end destroys those handed to it.
class in_use_scope {
public:
    in_use_scope(duk_hthread* ctx, ObjectInfo* const* records, bool* destroy_on_return, std::size_t count)
        : ctx(ctx), frame{innermost_records_in_use(ctx), records, destroy_on_return, count} {
        set_innermost_records_in_use(ctx, &frame);
    }

    // Rewrites an existing stash property with a pointer: nothing is allocated, nothing throws.
    ~in_use_scope() {
        set_innermost_records_in_use(ctx, frame.outer);
        for (std::size_t i = 0; i < frame.count; ++i)
            if (frame.destroy_on_return[i])
                destroy_record(ctx, frame.records[i]);
    }

    in_use_scope(in_use_scope const&) = delete;
    in_use_scope& operator=(in_use_scope const&) = delete;

private:
    duk_hthread* ctx;
    records_in_use frame;
};

}  // namespace duk::detail
