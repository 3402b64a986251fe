// The producing side of script iterables: duk::as_function turns a native callable into a script
// function, and duk::make_iterable gives an object holding a native container C a Symbol.iterator
// method whose iterators walk the container. A bound function declared to return
// duk::as_iterable<C> pushes its C result this way.
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "duk/detail/finalization.h"
#include "duk/detail/function_wrapper.h"
#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/input_range.h"
#include "duk/safe_handle.h"

namespace duk {

// An uncounted reference to a value that stays on the value stack until the function that
// received it pushes it as its result.
struct handle {
    duk_hthread* ctx = nullptr;
    void* heapptr = nullptr;
};

namespace detail {

// 0xFF 0xFF "dukcpp_func": where a function made from a native callable keeps its storage.
inline constexpr char function_key[] =
    "\xFF\xFF"
    "dukcpp_func";
inline constexpr duk_size_t function_key_length = 13;
static_assert(sizeof(function_key) == function_key_length + 1);

// What a function made from a native callable keeps under the function key: the callable, behind a
// virtual destructor. Every such function has the same native finalizer, which a script can read
// (Duktape.fin) and call on any other such function, or set as another one's finalizer: it
// destroys whatever storage it finds as the type that storage is.
// The storage is listed with its heap (duk/heap_state.h), so that one whose function lost its
// finalizer is still released when the heap goes.
class function_storage : public listed_callable {
public:
    virtual handle call(duk_hthread* ctx) = 0;
    // The callable's strong handles work through ctx from now on (see safe_handle::rebind); with
    // null, they let go without touching any heap.
    virtual void rebind(duk_hthread* ctx) noexcept = 0;
    void outlive_heap() noexcept final { rebind(nullptr); }

    // The heap pointer of the function the storage belongs to; only ever compared (find_own).
    void* owner = nullptr;
};

template <typename F>
class function_box final : public function_storage {
public:
    explicit function_box(F f) : callable(std::move(f)) {}

    handle call(duk_hthread* ctx) override { return callable(ctx); }

    void rebind(duk_hthread* ctx) noexcept override {
        if constexpr (requires { callable.rebind(ctx); })
            callable.rebind(ctx);
    }

    F callable;
};

inline duk_ret_t function_trampoline(duk_context* ctx) {
    return guarded_call(ctx, [ctx]() -> duk_ret_t {
        duk_push_current_function(ctx);
        duk_get_prop_lstring(ctx, -1, function_key, function_key_length);
        auto* box = static_cast<function_storage*>(duk_get_pointer(ctx, -1));
        duk_pop_2(ctx);
        if (!box)
            throw error(ctx, "called invalid or finalized function");
        if (duk_get_top(ctx) != 0)
            (void)duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, no_arguments_error_file, no_arguments_error_line,
                                "no matching function found");
        handle result = box->call(ctx);
        if (result.ctx != ctx)
            throw error(ctx, "invalid handle context");
        duk_push_heapptr(ctx, result.heapptr);
        return 1;
    });
}

// Frees the callable under the function's own key, clearing the key first (forced, so that it
// works on a frozen or sealed function), so a function rescued after this reads as finalized.
// Finding and clearing allocate nothing, so no finalizer runs in between. The callable's strong
// handles get the finalizer's context first: the context they were made on may be a coroutine
// that is gone by now. Scripts can read this function (Duktape.fin) and call it: it is a native
// call then.
inline duk_ret_t function_finalizer(duk_context* ctx) {
    native_call_scope scope(ctx);
    if (auto* box = find_own<function_storage>(ctx, 0, function_key, function_key_length)) {
        clear_key(ctx, 0, function_key, function_key_length);
        box->rebind(ctx);
        engine_delete(ctx, box);
    }
    scope.leave();
    return 0;
}

// The body of `next` of one iterator: the list it walks and the position of the next element.
// The container is looked up again at every step, so a list finalized meanwhile is reported
// instead of being read, and the position is tested against the container's current size.
// Everything is read, and the position advanced, before the first engine allocation: an
// allocation may run script finalizers that finalize the list (its container goes) or this `next`
// function (this step goes).
template <typename C>
struct next_step {
    safe_handle list;
    std::size_t position = 0;

    void rebind(duk_hthread* ctx) noexcept { list.rebind(ctx); }

    handle operator()(duk_hthread* ctx) {
        using element_type = std::remove_cvref_t<decltype(*std::begin(std::declval<C&>()))>;
        list.push(ctx);
        ObjectInfo* record = find_record(ctx, -1);
        duk_pop(ctx);
        if (!record)
            throw error(ctx, "accessing invalid or finalized object");
        C& container = fetch_from<C>(ctx, record);
        std::optional<element_type> element;
        if (position < static_cast<std::size_t>(std::size(container))) {
            element.emplace(*std::next(std::begin(container), static_cast<std::ptrdiff_t>(position)));
            ++position;
        }
        duk_push_object(ctx);
        duk_push_boolean(ctx, !element);
        duk_put_prop_literal(ctx, -2, "done");
        if (element) {
            conversion<element_type, type_traits_options{}>::push(ctx, std::move(*element));
            duk_put_prop_literal(ctx, -2, "value");
        }
        return {ctx, duk_get_heapptr(ctx, -1)};
    }
};

}  // namespace detail

// Pushes a script function (any number of arguments; it accepts none) calling f(ctx), a callable
// given the context of each call and returning duk::handle. f lives in engine memory until the
// function is finalized; it keeps no context of its own, since the one it was made on may be a
// coroutine that ends before it.
template <typename F>
void as_function(duk_hthread* ctx, F&& f) {
    using box_type = detail::function_box<std::decay_t<F>>;
    detail::function_storage* box = detail::engine_new<box_type>(ctx, std::forward<F>(f));
    struct guard {
        duk_hthread* ctx;
        detail::function_storage* box;
        ~guard() {
            if (box)
                detail::engine_delete(ctx, box);
        }
    } pending{ctx, box};
    if (heap_state* listed = heap_state::of(ctx))
        listed->add(*box);
    duk_push_c_function(ctx, detail::function_trampoline, DUK_VARARGS);
    duk_push_c_function(ctx, detail::function_finalizer, 2);
    detail::set_own_finalizer(ctx, -2);
    box->owner = duk_get_heapptr(ctx, -1);
    duk_push_pointer(ctx, box);
    duk_put_prop_lstring(ctx, -2, detail::function_key, detail::function_key_length);
    pending.box = nullptr;
}

// Puts a Symbol.iterator method on the object at `index`, which holds a C in a value-held record.
// Each call of the method (with that object as `this`) returns a new iterator whose next()
// returns {done, value} objects, one per element, then {done: true}. The stack ends as it was.
template <typename C>
void make_iterable(duk_hthread* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    as_function(ctx, [](duk_hthread* ctx) -> handle {
        duk_push_this(ctx);
        safe_handle list = safe_handle::from_stack(ctx, -1);
        detail::ObjectInfo* record = detail::find_record(ctx, -1);
        duk_pop(ctx);
        if (!record)
            throw error(ctx, "accessing invalid or finalized object");
        (void)detail::fetch_from<C>(ctx, record);
        duk_push_object(ctx);
        as_function(ctx, detail::next_step<C>{std::move(list), 0});
        duk_put_prop_literal(ctx, -2, "next");
        return {ctx, duk_get_heapptr(ctx, -1)};
    });
    duk_put_prop_lstring(ctx, index, detail::symbol_iterator_key, detail::symbol_iterator_key_length);
}

}  // namespace duk
