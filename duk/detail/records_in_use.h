// Records that a running native call works on. Script code can run in the middle of any native
// call: a call that walks a script sequence runs its getters and next(), and any engine allocation
// (a result's record or object, a string) may start a collection that runs script finalizers. That
// code may finalize, or drop and collect, an object whose value the call holds by reference: the
// canvas a draw works on, the rectangle whose corner a getter returns, the object a clone copies.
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

#include <duktape.h>

namespace duk::detail {

class ObjectInfo;

// Runs the record's destructor (through its own virtual table) and frees its memory.
inline void destroy_record(duk_hthread* ctx, ObjectInfo* record) noexcept;

// One frame: the records of one running call (null entries stand for arguments without a record),
// and which of them are to be destroyed when the call returns.
struct records_in_use {
    records_in_use const* outer;
    ObjectInfo* const* records;
    bool* destroy_on_return;
    std::size_t count;
};

template <typename Tag = void>
struct __attribute__((visibility("default"))) records_in_use_chain {
    static records_in_use const* innermost;
};

template <typename Tag>
records_in_use const* records_in_use_chain<Tag>::innermost = nullptr;

inline records_in_use const* innermost_records_in_use() noexcept { return records_in_use_chain<>::innermost; }

inline void set_innermost_records_in_use(records_in_use const* frame) noexcept {
    records_in_use_chain<>::innermost = frame;
}

// When a running native call works on `record`, hands its destruction to the outermost such call
// and returns true; false when no call uses it.
inline bool defer_while_in_use(ObjectInfo* record) noexcept {
    bool* flag = nullptr;
    for (records_in_use const* frame = innermost_records_in_use(); frame; frame = frame->outer)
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
        : ctx(ctx), frame{innermost_records_in_use(), records, destroy_on_return, count} {
        set_innermost_records_in_use(&frame);
    }

    ~in_use_scope() {
        set_innermost_records_in_use(frame.outer);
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
