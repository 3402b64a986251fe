// The native records of one heap, listed so that none outlives the heap. When a heap is destroyed
// the engine runs the finalizers of the objects it still has, and the record finalizer destroys
// each record; but a record whose object lost that finalizer (a script's Duktape.fin(obj, null))
// or was made by a finalizer in the last rounds the engine runs at destruction is never reached.
// A heap made by duk::heap_records::create_heap lists every record made on it; destroy_heap then
// destroys the heap and afterwards every record still listed, newest first: the values are
// released (an open file flushed and closed) and the memory given back with the heap's own free
// function, while the modules whose code the records run are still loaded.
//
// A record finds its heap's list through the heap's user data (the udata of duk_create_heap): a
// heap_records, or nothing. Records are listed with a few stores: a node of a circular list is the
// base of every record, and it takes itself out of the list when the record is destroyed, however
// that happens (finalized early, collected, or released here).
#pragma once

#include <cstdint>

#include <duktape.h>

namespace duk {
namespace detail {

// A node of a circular doubly linked list; alone, it is a list of itself.
struct list_node {
    list_node* prev = this;
    list_node* next = this;

    list_node() noexcept = default;
    list_node(list_node const&) = delete;
    list_node& operator=(list_node const&) = delete;

    void insert_after(list_node& at) noexcept {
        prev = &at;
        next = at.next;
        at.next->prev = this;
        at.next = this;
    }

    void remove() noexcept {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

// The base of every native record: its place in its heap's list, left when it is destroyed.
class listed_record : public list_node {
public:
    listed_record() noexcept = default;
    virtual ~listed_record() { remove(); }
};

}  // namespace detail

class heap_records {
public:
    heap_records() noexcept = default;
    heap_records(heap_records const&) = delete;
    heap_records& operator=(heap_records const&) = delete;
    // Records still listed (a heap that destroy_heap did not end) stay linked among themselves.
    ~heap_records() { newest.remove(); }

    // Creates a heap, with the engine's default allocation functions, whose records are listed
    // here (one heap per list); null when the engine cannot create it.
    duk_context* create_heap(duk_fatal_function fatal) noexcept {
        duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, this, fatal);
        if (ctx) {
            duk_memory_functions functions;
            duk_get_memory_functions(ctx, &functions);
            free_function = functions.free_func;
        }
        return ctx;
    }

    // Destroys the heap made by create_heap (the engine finalizes what it can), then the records
    // it left. The heap must go first: a listed record's object would otherwise keep a pointer
    // to freed memory.
    void destroy_heap(duk_context* ctx) noexcept {
        duk_destroy_heap(ctx);
        release();
    }

    // The list of the heap ctx belongs to; null when the heap was not made by a heap_records.
    static heap_records* of(duk_hthread* ctx) noexcept {
        duk_memory_functions functions;
        duk_get_memory_functions(ctx, &functions);
        auto* records = static_cast<heap_records*>(functions.udata);
        return records && records->tag == tag_value ? records : nullptr;
    }

    void add(detail::listed_record& record) noexcept { record.insert_after(newest); }

    bool empty() const noexcept { return newest.next == &newest; }

private:
    // Destroys every record still listed, newest first.
    void release() noexcept {
        while (!empty()) {
            auto* record = static_cast<detail::listed_record*>(newest.next);
            record->~listed_record();
            free_function(this, record);
        }
    }

    // Tells a heap_records from other user data a heap may have been given.
    static constexpr std::uint64_t tag_value = 0x7265636f72647321;  // "records!"
    std::uint64_t tag = tag_value;
    detail::list_node newest;
    duk_free_function free_function = nullptr;
};

}  // namespace duk
