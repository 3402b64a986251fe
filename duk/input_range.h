// Script sequences as native input ranges: duk::input_range<T, H> is a parameter type accepting a
// script array or any object following the iteration protocol (a Symbol.iterator method returning
// an iterator whose next() gives {done, value}). Its begin()/end() are single-pass input iterators
// that read each element as a T through the element's native record. Every script value they keep
// is held by a counted handle H (duk::safe_handle). A script error raised by the iteration methods
// travels out as a native exception and is thrown again unchanged at the native function boundary.
// The iteration methods, and the getters or Proxy traps that reading an element, a length or a
// result's "done" and "value" may run, are script code that the native function calls on purpose
// (duk/native_calls.h): each runs in a script_code_scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/script_exception.h"
#include "duk/detail/type_traits.h"
#include "duk/native_calls.h"
#include "duk/safe_handle.h"

namespace duk {

namespace detail {

// The engine's internal key of the well-known symbol Symbol.iterator.
inline constexpr char symbol_iterator_key[] = "\x81Symbol.iterator\xFF";
inline constexpr duk_size_t symbol_iterator_key_length = 17;
static_assert(sizeof(symbol_iterator_key) == symbol_iterator_key_length + 1);

// Restores the stack height on every way out of a scope.
class stack_guard {
public:
    explicit stack_guard(duk_hthread* ctx) noexcept : ctx(ctx), top(duk_get_top(ctx)) {}
    ~stack_guard() { duk_set_top(ctx, top); }
    stack_guard(stack_guard const&) = delete;
    stack_guard& operator=(stack_guard const&) = delete;

private:
    duk_hthread* ctx;
    duk_idx_t top;
};

// The T an element at `index` stands for, read through its record.
template <typename T>
T element_from(duk_hthread* ctx, duk_idx_t index) {
    static_assert(std::is_class_v<T>, "sequence elements are native objects");
    ObjectInfo* record = find_record(ctx, index);
    if (!record)
        throw error(ctx, "accessing invalid or finalized object");
    return fetch_from<T>(ctx, record);
}

}  // namespace detail

template <typename T, typename H>
class array_input_iterator {
public:
    array_input_iterator() = default;
    array_input_iterator(H array, std::uint32_t index)
        : array(std::move(array)), index(index), state(this->array.ctx ? heap_state::of(this->array.ctx) : nullptr) {}

    // Elements are read when dereferenced, so a replaced element is seen as it is now.
    T operator*() const {
        duk_hthread* ctx = array.ctx;
        detail::stack_guard guard(ctx);
        array.push();
        bool found;
        {
            script_code_scope script(ctx, state);
            found = duk_get_prop_index(ctx, -1, index);
        }
        if (!found)
            throw error(ctx, "invalid array iterator dereference (out of range)");
        return detail::element_from<T>(ctx, -1);
    }

    array_input_iterator& operator++() {
        ++index;
        return *this;
    }

    friend bool operator==(array_input_iterator const& a, array_input_iterator const& b) {
        return a.array == b.array && a.index == b.index;
    }

    H array;
    std::uint32_t index = 0;
    heap_state* state = nullptr;
};

template <typename T, typename H>
class symbol_input_iterator {
public:
    symbol_input_iterator() = default;

    // The end: nothing is called.
    static symbol_input_iterator end_of(H iterable) {
        symbol_input_iterator it;
        it.iterable = std::move(iterable);
        it.done = true;
        return it;
    }

    // The start: calls the iterable's Symbol.iterator method and fetches the first result.
    static symbol_input_iterator begin_of(H iterable) {
        symbol_input_iterator it;
        it.iterable = std::move(iterable);
        duk_hthread* ctx = it.iterable.ctx;
        it.state = heap_state::of(ctx);
        {
            detail::stack_guard guard(ctx);
            it.iterable.push();
            duk_push_lstring(ctx, detail::symbol_iterator_key, detail::symbol_iterator_key_length);
            if (it.script_call(ctx) != DUK_EXEC_SUCCESS)
                detail::throw_script_error(ctx);
            if (duk_is_object(ctx, -1))
                it.iterator = H::from_stack(ctx, -1);
        }
        it.getNextValue();
        return it;
    }

    // One step of the protocol: calls next() and keeps its result; only the boolean true in
    // "done" ends the iteration.
    void getNextValue() {
        if (done)
            return;
        duk_hthread* ctx = iterable.ctx;
        detail::stack_guard guard(ctx);
        iterator.push(ctx);
        duk_push_literal(ctx, "next");
        if (script_call(ctx) != DUK_EXEC_SUCCESS)
            detail::throw_script_error(ctx);
        if (!duk_is_object(ctx, -1))
            throw error(ctx, "symbol iterator returned invalid value");
        result = H::from_stack(ctx, -1);
        bool has_done;
        {
            script_code_scope script(ctx, state);
            has_done = duk_get_prop_literal(ctx, -1, "done");
        }
        if (has_done)
            done = duk_get_boolean(ctx, -1);
    }

    T operator*() const {
        duk_hthread* ctx = iterable.ctx;
        if (done)
            throw error(ctx, "invalid symbol iterator dereference (out of range)");
        if (result.empty())
            throw error(ctx, "invalid symbol iterator dereference (uninitialized)");
        detail::stack_guard guard(ctx);
        result.push(ctx);
        bool found;
        {
            script_code_scope script(ctx, state);
            found = duk_get_prop_literal(ctx, -1, "value");
        }
        if (!found)
            throw error(ctx, "invalid symbol iterator dereference ('value' property missing)");
        return detail::element_from<T>(ctx, -1);
    }

    symbol_input_iterator& operator++() {
        getNextValue();
        return *this;
    }

    // An exhausted iterator equals the end of the same range; a running one only itself.
    friend bool operator==(symbol_input_iterator const& a, symbol_input_iterator const& b) {
        return (a.done && b.done && a.iterable == b.iterable) || a.iterator == b.iterator;
    }

    H iterable;
    H iterator;
    H result;
    bool done = false;
    heap_state* state = nullptr;

private:
    // Calls the method whose key is on top of the stack on the object below it, protected, with no
    // arguments: [... object key] -> [... object result-or-error].
    duk_int_t script_call(duk_hthread* ctx) const {
        script_code_scope script(ctx, state);
        return duk_pcall_prop(ctx, -2, 0);
    }
};

template <typename T, typename H>
class input_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    input_iterator() = default;
    input_iterator(array_input_iterator<T, H> it) : it(std::move(it)) {}
    input_iterator(symbol_input_iterator<T, H> it) : it(std::move(it)) {}

    T operator*() const {
        return std::visit([](auto const& i) -> T { return *i; }, it);
    }

    input_iterator& operator++() {
        std::visit([](auto& i) { ++i; }, it);
        return *this;
    }

    input_iterator operator++(int) {
        input_iterator old = *this;
        ++*this;
        return old;
    }

    // Iterators of different forms are never equal.
    friend bool operator==(input_iterator const& a, input_iterator const& b) { return a.it == b.it; }

    std::variant<array_input_iterator<T, H>, symbol_input_iterator<T, H>> it;
};

template <typename T, typename H>
class array_input_range {
public:
    explicit array_input_range(H array) : array(std::move(array)) {}

    input_iterator<T, H> begin() const { return array_input_iterator<T, H>(array, 0); }

    // The length is read once, here.
    input_iterator<T, H> end() const {
        duk_hthread* ctx = array.ctx;
        array.push();
        duk_size_t length;
        {
            script_code_scope script(ctx);
            length = duk_get_length(ctx, -1);
        }
        duk_pop(ctx);
        return array_input_iterator<T, H>(array, static_cast<std::uint32_t>(length));
    }

    H array;
};

template <typename T, typename H>
class symbol_input_range {
public:
    explicit symbol_input_range(H iterable) : iterable(std::move(iterable)) {}

    input_iterator<T, H> begin() const { return symbol_input_iterator<T, H>::begin_of(iterable); }
    input_iterator<T, H> end() const { return symbol_input_iterator<T, H>::end_of(iterable); }

    H iterable;
};

template <typename T, typename H>
class input_range {
public:
    using iterator = input_iterator<T, H>;

    explicit input_range(array_input_range<T, H> r) : range(std::move(r)) {}
    explicit input_range(symbol_input_range<T, H> r) : range(std::move(r)) {}

    iterator begin() const {
        return std::visit([](auto const& r) { return r.begin(); }, range);
    }
    iterator end() const {
        return std::visit([](auto const& r) { return r.end(); }, range);
    }

    std::variant<array_input_range<T, H>, symbol_input_range<T, H>> range;
};

namespace detail {

// A sequence parameter: any array (array form) or any other object (iterable form); the elements
// are not examined here.
template <typename T, typename H, type_traits_options O>
struct conversion<input_range<T, H>, O> {
    using holder = input_range<T, H>;
    static bool check(record_cache& c, duk_idx_t i) { return duk_is_array(c.ctx, i) || duk_is_object(c.ctx, i); }
    static input_range<T, H> fetch(record_cache& c, duk_idx_t i) {
        H handle = H::from_stack(c.ctx, i);
        if (duk_is_array(c.ctx, i))
            return input_range<T, H>(array_input_range<T, H>(std::move(handle)));
        return input_range<T, H>(symbol_input_range<T, H>(std::move(handle)));
    }
};

}  // namespace detail
}  // namespace duk
