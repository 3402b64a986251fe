// Value conversion between the value stack and native types: duk::detail::type_traits<T, options>
// gives, for a declared parameter or result type T, check_type (does the value at an index fit?),
// get (the native argument) and push (a native result as one script value). Checks are strict:
// the script kind must match exactly, nothing is coerced, null and undefined fit no parameter, and
// objects match by the exact native type their record holds.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/object_creation.h"
#include "duk/text.h"

namespace duk {

// Declared result type of a bound function that returns a container C: the container is pushed as
// a value-held object that scripts can iterate (it gets a Symbol.iterator method).
template <typename C>
struct as_iterable {
    using type = C;
};

// The container of an iterable result, in a record of its own type. The Symbol.iterator method
// belongs to the object, not to the record, so a copy of the record would be an object no script
// can walk: clone refuses every such list ("type not cloneable"), whichever module made it.
template <typename C>
struct iterable_list {
    C items;

    auto begin() { return std::begin(items); }
    auto end() { return std::end(items); }
    auto size() const { return std::size(items); }
};

template <typename C>
struct is_cloneable<iterable_list<C>> : std::false_type {};

template <typename T, typename H>
class input_range;

class safe_handle;

template <typename C>
void make_iterable(duk_hthread* ctx, duk_idx_t index);

namespace detail {

struct type_traits_options {
    bool iterable = false;
};

// Records found while checking the arguments of one call, kept for the fetches and for the later
// candidates of an overload set, so that each object argument is looked up once per call.
class record_cache {
public:
    static constexpr int size = 8;  // positions beyond are looked up uncached

    explicit record_cache(duk_hthread* ctx) noexcept : ctx(ctx) {}

    ObjectInfo* at(duk_idx_t index) {
        if (index < 0 || index >= size)
            return find_record(ctx, index);
        std::uint32_t bit = 1u << index;
        if (!(known & bit)) {
            records[index] = find_record(ctx, index);
            known |= bit;
        }
        return records[index];
    }

    // The value at `index` is gone (popped): a later value there is looked up anew.
    void forget(duk_idx_t index) noexcept {
        if (index >= 0 && index < size)
            known &= ~(1u << index);
    }

    duk_hthread* const ctx;

private:
    std::uint32_t known = 0;
    ObjectInfo* records[size] = {};
};

// Narrows a double to float: round to nearest, beyond the float range an infinity, NaN stays NaN.
inline float narrow_to_float(double d) noexcept {
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    // Halfway between FLT_MAX and 2^128 and beyond rounds to infinity (the tie goes to even, 2^128).
    constexpr double overflow = 0x1.ffffffp127;
    if (d >= overflow)
        return std::numeric_limits<float>::infinity();
    if (d <= -overflow)
        return -std::numeric_limits<float>::infinity();
    if (d > FLT_MAX)
        return FLT_MAX;
    if (d < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(d);
}

template <typename T>
struct is_input_range : std::false_type {};
template <typename T, typename H>
struct is_input_range<input_range<T, H>> : std::true_type {};

template <typename T>
struct is_as_iterable : std::false_type {};
template <typename C>
struct is_as_iterable<as_iterable<C>> : std::true_type {};

template <typename T>
inline constexpr bool dependent_false = false;

// The conversion of one decayed type. Each provides:
//   check(cache, index)        -> bool        the strict test
//   fetch(cache, index)        -> holder      the native value, kept alive for the call
//   pass(holder&)              -> argument    what the callee receives
//   push(ctx, value[, proto])                  one script value for a result
template <typename U, type_traits_options O, typename = void>
struct conversion;

template <type_traits_options O>
struct conversion<bool, O> {
    using holder = bool;
    static bool check(record_cache& c, duk_idx_t i) { return duk_is_boolean(c.ctx, i); }
    static bool fetch(record_cache& c, duk_idx_t i) { return duk_get_boolean(c.ctx, i) != 0; }
    static void push(duk_hthread* ctx, bool v) { duk_push_boolean(ctx, v); }
};

template <typename U, type_traits_options O>
struct conversion<U, O, std::enable_if_t<std::is_floating_point_v<U>>> {
    static_assert(!std::is_same_v<U, long double>, "long double has no script conversion");
    using holder = U;
    static bool check(record_cache& c, duk_idx_t i) { return duk_is_number(c.ctx, i); }
    static U fetch(record_cache& c, duk_idx_t i) {
        if constexpr (std::is_same_v<U, float>)
            return narrow_to_float(duk_get_number(c.ctx, i));
        else
            return duk_get_number(c.ctx, i);
    }
    static void push(duk_hthread* ctx, U v) { duk_push_number(ctx, static_cast<double>(v)); }
};

// Integers: signed ones through duk_get_int, unsigned ones through duk_get_uint (32-bit values,
// clamped by the engine), keeping the low bits of narrower types and zero-extending wider ones.
template <typename U, type_traits_options O>
struct conversion<U, O, std::enable_if_t<std::is_integral_v<U> && !std::is_same_v<U, bool>>> {
    static_assert(sizeof(U) <= 4 || std::is_unsigned_v<U>, "signed 64-bit integers have no script conversion");
    using holder = U;
    static bool check(record_cache& c, duk_idx_t i) { return duk_is_number(c.ctx, i); }
    static U fetch(record_cache& c, duk_idx_t i) {
        if constexpr (std::is_signed_v<U>)
            return static_cast<U>(
                static_cast<std::make_unsigned_t<U>>(static_cast<std::uint32_t>(duk_get_int(c.ctx, i))));
        else
            return static_cast<U>(duk_get_uint(c.ctx, i));
    }
    static void push(duk_hthread* ctx, U v) {
        if constexpr (std::is_signed_v<U>)
            duk_push_int(ctx, static_cast<duk_int_t>(v));
        else
            duk_push_uint(ctx, static_cast<duk_uint_t>(static_cast<std::uint32_t>(v)));
    }
};

template <typename U, type_traits_options O>
struct conversion<U, O, std::enable_if_t<std::is_enum_v<U>>> {
    using holder = U;
    static bool check(record_cache& c, duk_idx_t i) { return duk_is_number(c.ctx, i); }
    static U fetch(record_cache& c, duk_idx_t i) { return static_cast<U>(duk_get_int(c.ctx, i)); }
    static void push(duk_hthread* ctx, U v) { duk_push_int(ctx, static_cast<duk_int_t>(v)); }
};

// A string parameter takes a script string only: a Symbol is a string inside the engine (its
// bytes start with a marker byte) but not one to scripts.
inline bool is_text(duk_hthread* ctx, duk_idx_t index) {
    return duk_is_string(ctx, index) && !duk_is_symbol(ctx, index);
}

// A string parameter: std::string gets its own copy of the text, std::string_view and char const*
// the engine's own bytes when the text holds no character above U+FFFF (a surrogate pair there),
// else a converted copy that lives for the call (duk::native_text). A result goes through
// duk::push_text, so no native text reaches a script unchecked.
template <type_traits_options O>
struct conversion<std::string, O> {
    using holder = std::string;
    static bool check(record_cache& c, duk_idx_t i) { return is_text(c.ctx, i); }
    static std::string fetch(record_cache& c, duk_idx_t i) {
        duk_size_t len = 0;
        char const* p = duk_get_lstring(c.ctx, i, &len);
        return p ? native_form(std::string_view(p, len)) : std::string();
    }
    static void push(duk_hthread* ctx, std::string const& v) { push_text(ctx, v); }
};

template <type_traits_options O>
struct conversion<std::string_view, O> {
    using holder = native_text;
    static bool check(record_cache& c, duk_idx_t i) { return is_text(c.ctx, i); }
    static native_text fetch(record_cache& c, duk_idx_t i) { return native_text(c.ctx, i); }
    static void push(duk_hthread* ctx, std::string_view v) { push_text(ctx, v); }
};

template <type_traits_options O>
struct conversion<char const*, O> {
    using holder = native_text;
    static bool check(record_cache& c, duk_idx_t i) { return is_text(c.ctx, i); }
    static native_text fetch(record_cache& c, duk_idx_t i) { return native_text(c.ctx, i); }
    // A null text has no length: it reaches the script as null.
    static void push(duk_hthread* ctx, char const* v) {
        if (v)
            push_text(ctx, v);
        else
            duk_push_null(ctx);
    }
};

// A handle parameter: an object whose record answers the key of tov::ptr<E>; the callee gets a
// counted copy. A handle result becomes a new object with a handle-held record.
template <typename E, type_traits_options O>
struct conversion<tov::ptr<E>, O> {
    using holder = tov::ptr<E>;
    static bool check(record_cache& c, duk_idx_t i) {
        ObjectInfo* r = c.at(i);
        return r && r->checkType(type_key<tov::ptr<E>>());
    }
    static tov::ptr<E> fetch(record_cache& c, duk_idx_t i) {
        ObjectInfo* r = c.at(i);
        if (!r)
            throw error(c.ctx, "accessing invalid or finalized object");
        return fetch_from<tov::ptr<E>>(c.ctx, r);
    }
    static void push(duk_hthread* ctx, tov::ptr<E>&& v, void* prototype = nullptr) {
        push_record<tov::ptr<E>>(ctx, prototype, std::move(v));
    }
    static void push(duk_hthread* ctx, tov::ptr<E> const& v, void* prototype = nullptr) {
        push_record<tov::ptr<E>>(ctx, prototype, v);
    }
};

// Any other class: taken by reference to the value inside the record (key of U), pushed by value
// into a new value-held record.
template <typename U, type_traits_options O>
struct conversion<U, O,
                  std::enable_if_t<std::is_class_v<U> && !tov::is_ptr_v<U> && !is_input_range<U>::value &&
                                   !is_as_iterable<U>::value && !std::is_same_v<U, std::string> &&
                                   !std::is_same_v<U, std::string_view>>> {
    using holder = U*;
    static bool check(record_cache& c, duk_idx_t i) {
        ObjectInfo* r = c.at(i);
        return r && r->checkType(type_key<U>());
    }
    static U* fetch(record_cache& c, duk_idx_t i) {
        ObjectInfo* r = c.at(i);
        if (!r)
            throw error(c.ctx, "accessing invalid or finalized object");
        return &fetch_from<U>(c.ctx, r);
    }
    static void push(duk_hthread* ctx, U&& v, void* prototype = nullptr) {
        push_record<U>(ctx, prototype, std::move(v));
        if constexpr (O.iterable)
            make_iterable<U>(ctx, -1);
    }
    static void push(duk_hthread* ctx, U const& v, void* prototype = nullptr) {
        push_record<U>(ctx, prototype, v);
        if constexpr (O.iterable)
            make_iterable<U>(ctx, -1);
    }
};

// A result declared as as_iterable<C>: the callee returns a plain C, pushed as an iterable list.
template <typename C, type_traits_options O>
struct conversion<as_iterable<C>, O> {
    template <typename V>
    static void push(duk_hthread* ctx, V&& v, void* prototype = nullptr) {
        conversion<iterable_list<C>, type_traits_options{true}>::push(ctx, iterable_list<C>{C(std::forward<V>(v))},
                                                                      prototype);
    }
};

// Whether the argument check of a parameter of decayed type U finds a native record, which the
// call's record cache then keeps for the fetch: a class parameter, which reaches the callee as a
// reference into the record, or a handle parameter, whose counted copy the fetch takes from it.
template <typename U>
inline constexpr bool reads_record = (std::is_pointer_v<typename conversion<U, type_traits_options{}>::holder> &&
                                      !std::is_same_v<U, char const*>) ||
                                     tov::is_ptr_v<U>;

// How a fetched holder reaches a parameter of declared type P.
template <typename P, typename Holder>
decltype(auto) pass(Holder& h) {
    using U = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<Holder, native_text> && std::is_same_v<U, char const*>)
        return static_cast<P>(h.c_str());
    else if constexpr (std::is_same_v<Holder, native_text>)
        return static_cast<P>(h.view());
    else if constexpr (std::is_pointer_v<Holder>)
        return static_cast<P>(*h);  // a class reference into the record
    else if constexpr (std::is_lvalue_reference_v<P>)
        return static_cast<P>(h);
    else
        return std::move(h);  // by value or rvalue reference: the callee may take it over
}

template <typename T, type_traits_options O = type_traits_options{}>
struct type_traits {
    using decayed = std::remove_cvref_t<T>;
    using conv = conversion<decayed, O>;

    static bool check_type(duk_hthread* ctx, duk_idx_t index) {
        record_cache cache(ctx);
        return conv::check(cache, index);
    }

    // The argument for a parameter of type T (a copy, a view, a reference into the record or a
    // counted handle). Meant for a value check_type accepted.
    static decltype(auto) get(duk_hthread* ctx, duk_idx_t index) {
        record_cache cache(ctx);
        if constexpr (std::is_pointer_v<typename conv::holder> && !std::is_same_v<decayed, char const*>)
            return static_cast<decayed&>(*conv::fetch(cache, index));
        else
            return conv::fetch(cache, index);
    }

    template <typename V>
    static void push(duk_hthread* ctx, V&& value) {
        conv::push(ctx, std::forward<V>(value));
    }

    template <typename V>
    static void push(duk_hthread* ctx, V&& value, void* prototype) {
        conv::push(ctx, std::forward<V>(value), prototype);
    }
};

}  // namespace detail
}  // namespace duk
