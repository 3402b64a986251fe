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
// Counted handles: the counter of each object that native code holds through duk::safe_handle is
// listed too, since handles that outlive the heap (in a callable released after it) let go without
// touching it, and their counter is freed with the rest.
//
// Native calls and finalizers: how many native functions that scripts call are running, and the
// hold on the engine's finalizers that they take (duk/native_calls.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include <duktape.h>

#include "duk/engine/finalizers.h"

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

// The shared count of the counted handles on one object (duk/safe_handle.h), in engine memory.
struct handle_count : list_node {
    std::uint64_t count = 1;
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
        counts.remove();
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
            gate = engine::gate_of(ctx);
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
    void add(detail::handle_count& count) noexcept { count.insert_after(counts); }

    bool empty() const noexcept { return records.alone() && callables.alone() && counts.alone(); }

    // Takes one hold on the engine's finalizers (duk/native_calls.h).
    void hold_finalizers() noexcept { ++*gate.holds; }

    // Ends the hold on the engine's finalizers that the outermost native call took (after it, or
    // script code it called, set native_calls back to 0); when `run`, what came due meanwhile runs
    // now, otherwise at the engine's next chance.
    void release_finalizers(duk_hthread* ctx, bool run) noexcept {
        if (--*gate.holds != 0 || !*gate.due)
            return;
        waited_finalizers += engine::count_due(ctx);
        if (run) {
            running_waited_finalizers = true;
            engine::run_due_finalizers(ctx);
            running_waited_finalizers = false;
        }
    }

    // Whether native calls hold the engine's finalizers (duk/native_calls.h). Tests of native code
    // under the engine's own timing, a finalizer at any allocation, turn it off before any call.
    bool finalizers_wait = true;
    // Native functions that scripts call, running now (nested calls each count), since the script
    // code that native code calls on purpose, if any, began.
    unsigned native_calls = 0;
    // Objects whose finalizer came due while a native call ran, and waited for it to end.
    std::uint64_t waited_finalizers = 0;
    // Whether the finalizers that waited for a native call are being run now.
    bool running_waited_finalizers = false;

private:
    // Destroys everything still listed, newest first.
    void release() noexcept {
        while (!callables.alone()) {
            auto* callable = static_cast<detail::listed_callable*>(callables.next);
            callable->outlive_heap();
            callable->~listed_callable();
            free_function(this, callable);
        }
        while (!counts.alone()) {
            auto* count = static_cast<detail::handle_count*>(counts.next);
            count->remove();
            count->~handle_count();
            free_function(this, count);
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
    detail::list_node counts;
    duk_free_function free_function = nullptr;
    engine::finalizer_gate gate;
};

}  // namespace duk
