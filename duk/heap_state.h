// What native code keeps for one script heap, shared by every module loaded into it: the heap finds
// it through its user data (the udata of duk_create_heap), so a heap made by heap_state::create_heap
// has one, and a heap made otherwise has none.
//
// Listed natives. When a heap is destroyed the engine runs the finalizers of the objects it still
// has, and they destroy the native records and callables those objects hold; but one whose object
// lost that finalizer (a script's Duktape.fin(obj, null)), or was made by a finalizer in the last
// rounds the engine runs at destruction, is never reached. So every record and every callable
// behind a script function (duk::as_function) made on the heap is listed here, and destroy_heap
// destroys the heap and afterwards whatever is still listed, newest first: values are released (an
// open file flushed and closed) and the memory given back with the heap's own free function, while
// the modules whose code they run are still loaded. Listing costs a few stores: a node of a
// circular list is the base of each, and it takes itself out of the list when it is destroyed,
// however that happens.
//
// Native calls and script finalizers: how many native functions that scripts call are running, and
// the script finalizers waiting for the outermost one to return (duk/script_finalizers.h).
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

    bool alone() const noexcept { return next == this; }
};

// The base of every native record: its place in its heap's list, left when it is destroyed.
class listed_record : public list_node {
public:
    listed_record() noexcept = default;
    virtual ~listed_record() { remove(); }
};

// The base of every callable behind a script function. It may hold strong handles, which live in
// the heap: when the heap is gone first, they are let go without touching it.
class listed_callable : public list_node {
public:
    listed_callable() noexcept = default;
    virtual ~listed_callable() { remove(); }
    virtual void outlive_heap() noexcept = 0;
};

}  // namespace detail

class heap_state {
public:
    heap_state() noexcept = default;
    heap_state(heap_state const&) = delete;
    heap_state& operator=(heap_state const&) = delete;
    // What is still listed (a heap that destroy_heap did not end) stays linked among itself.
    ~heap_state() {
        records.remove();
        callables.remove();
    }

    // Creates a heap whose state this is (one heap per state), with the given allocation
    // functions (the engine's own when null); null when the engine cannot create it.
    duk_context* create_heap(duk_fatal_function fatal, duk_alloc_function alloc = nullptr,
                             duk_realloc_function realloc = nullptr, duk_free_function free = nullptr) noexcept {
        duk_context* ctx = duk_create_heap(alloc, realloc, free, this, fatal);
        if (ctx) {
            duk_memory_functions functions;
            duk_get_memory_functions(ctx, &functions);
            free_function = functions.free_func;
            // The stashes (the global one holds the counted handles' entries, the heap's the queue
            // of script finalizers) are made now, before any script runs: made on first use, a
            // finalizer run by the allocation of the first use would make one too, and lose what
            // it put there when the first use stores its own.
            duk_push_global_stash(ctx);
            duk_push_heap_stash(ctx);
            duk_pop_2(ctx);
        }
        return ctx;
    }

    // Destroys the heap made by create_heap (the engine finalizes what it can), then what it left.
    // The heap must go first: a listed record's object would otherwise keep a pointer to freed
    // memory.
    void destroy_heap(duk_context* ctx) noexcept {
        duk_destroy_heap(ctx);
        release();
    }

    // The state of the heap ctx belongs to; null when the heap was not made by a heap_state.
    static heap_state* of(duk_hthread* ctx) noexcept {
        duk_memory_functions functions;
        duk_get_memory_functions(ctx, &functions);
        auto* state = static_cast<heap_state*>(functions.udata);
        return state && state->tag == tag_value ? state : nullptr;
    }

    void add(detail::listed_record& record) noexcept { record.insert_after(records); }
    void add(detail::listed_callable& callable) noexcept { callable.insert_after(callables); }

    bool empty() const noexcept { return records.alone() && callables.alone(); }

    // Native functions that scripts call, running now (nested calls each count).
    unsigned native_calls = 0;
    // Script finalizers in the heap's queue, waiting for the outermost native call to return.
    std::uint64_t queued_finalizers = 0;
    // Script finalizers that came due while a native call was running, since the heap was made.
    std::uint64_t deferred_finalizers = 0;
    // Whether the queue is being run (finalizers that come due meanwhile join the next round).
    bool running_finalizers = false;

private:
    // Destroys everything still listed, newest first.
    void release() noexcept {
        while (!callables.alone()) {
            auto* callable = static_cast<detail::listed_callable*>(callables.next);
            callable->outlive_heap();
            callable->~listed_callable();
            free_function(this, callable);
        }
        while (!records.alone()) {
            auto* record = static_cast<detail::listed_record*>(records.next);
            record->~listed_record();
            free_function(this, record);
        }
    }

    // Tells a heap_state from other user data a heap may have been given.
    static constexpr std::uint64_t tag_value = 0x7265636f72647321;  // "records!"
    std::uint64_t tag = tag_value;
    detail::list_node records;
    detail::list_node callables;
    duk_free_function free_function = nullptr;
};

}  // namespace duk
