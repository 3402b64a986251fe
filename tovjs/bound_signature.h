// What a script sees of a bound callable: its `this`, its parameters and its result. The
// registration policy binds exactly these signatures, and the documentation policy writes its
// entries from the same ones, so both agree on every method, module function, constructor and
// accessor of a walk. No Duktape here: each Bound* gives the native callable (`func`) and the
// signature the binding layer dispatches on (`signature`, R (C::*)(A...) [const] or R (*)(A...)),
// and a policy makes its own use of them.
//
//   self      the class scripts see as `this` (void for a module function or a constructor)
//   params    std::tuple of the parameters after `this`, as declared
//   result    the result as pushed: void, a value, a tov::ptr for a class value returned by value
//             (see ptr_wrapper.h), tov::ptr<T> for a constructor, duk::as_iterable<C> for an
//             iterable result
#pragma once

#include <tuple>
#include <type_traits>

#include <boost/callable_traits/args.hpp>
#include <boost/callable_traits/return_type.hpp>

#include "tovjs/constructor.h"
#include "tovjs/ptr_wrapper.h"

namespace duk {
// The binding layer's declared result of a container handed to scripts as an iterable.
template <typename C>
struct as_iterable;
}  // namespace duk

namespace tovjs {

// A module function whose container result reaches scripts as an iterable over its elements:
//   Policy::template registerFunction<tovjs::iterable<&enumerateDevices>>("enumerateDevices", args...);
// The container is held by value in the script object; its elements are converted as the
// iteration reaches them.
template <auto f>
struct IterableResult {
    static constexpr auto function = f;
};
template <auto f>
inline constexpr IterableResult<f> iterable{};

namespace detail {

template <typename Tuple>
struct tuple_rest;
template <typename First, typename... Rest>
struct tuple_rest<std::tuple<First, Rest...>> {
    using first = First;
    using rest = std::tuple<Rest...>;
};

// R (C::*)(A...), const when the first parameter is a reference to const.
template <typename Result, typename Self, typename Rest>
struct method_signature;
template <typename Result, typename Self, typename... A>
struct method_signature<Result, Self, std::tuple<A...>> {
    using C = std::remove_cvref_t<Self>;
    using type = std::conditional_t<std::is_const_v<std::remove_reference_t<Self>>, Result (C::*)(A...) const,
                                    Result (C::*)(A...)>;
};

template <typename Result, typename Params>
struct function_signature;
template <typename Result, typename... A>
struct function_signature<Result, std::tuple<A...>> {
    using type = Result (*)(A...);
};

}  // namespace detail

// A method: a member function of T, or a function whose first parameter is a reference to T;
// either way `this` is that object. Called through its adapter (class results boxed).
template <auto f>
struct BoundMethod {
    using wrapper = detail::PtrWrapper<f>;
    using split = detail::tuple_rest<typename wrapper::Params>;
    using self = std::remove_cvref_t<typename split::first>;
    using params = typename split::rest;
    using result = typename wrapper::Result;
    static constexpr auto func = &wrapper::Adapter::run;
    using signature = typename detail::method_signature<result, typename split::first, params>::type;
};

// A module function with its own parameters, called through its adapter; or, declared as
// tovjs::iterable<&f>, a free function whose container result is pushed as an iterable (held by
// value, never boxed).
template <auto F, typename = std::remove_cv_t<decltype(F)>>
struct BoundFunction {
    using wrapper = detail::PtrWrapper<F>;
    using self = void;
    using params = typename wrapper::Params;
    using result = typename wrapper::Result;
    static constexpr auto func = &wrapper::Adapter::run;
    using signature = typename detail::function_signature<result, params>::type;
};
template <auto F, auto f>
struct BoundFunction<F, IterableResult<f>> {
    static_assert(std::is_pointer_v<decltype(f)> && std::is_function_v<std::remove_pointer_t<decltype(f)>>,
                  "an iterable result is declared for a free function");
    using container = std::remove_cvref_t<boost::callable_traits::return_type_t<decltype(f)>>;
    using self = void;
    using params = boost::callable_traits::args_t<decltype(f)>;
    using result = duk::as_iterable<container>;
    static constexpr auto func = f;
    using signature = typename detail::function_signature<result, params>::type;
};

// A constructor of T with the parameters of one Constructor<A...> tag; the result is the new
// object's handle.
template <typename T, typename Ctor>
struct BoundConstructor;
template <typename T, typename... A>
struct BoundConstructor<T, Constructor<A...>> {
    using self = void;
    using params = std::tuple<A...>;
    using result = tov::ptr<T>;
    static constexpr auto func = &constructorFunc<T, A...>;
    using signature = tov::ptr<T> (*)(A...);
};

// A property getter (T& or T const& -> value) or setter (T&, value): the function itself, whose
// first parameter receives `this`. `value` is the property's type as declared.
template <auto f>
struct BoundAccessor {
    using split = detail::tuple_rest<boost::callable_traits::args_t<decltype(f)>>;
    using self = std::remove_cvref_t<typename split::first>;
    using params = typename split::rest;
    using result = boost::callable_traits::return_type_t<decltype(f)>;
    static constexpr bool setter = std::tuple_size_v<params> == 1;
    using value =
        std::conditional_t<setter, std::tuple_element_t<0, std::conditional_t<setter, params, std::tuple<void>>>,
                           result>;
    static constexpr auto func = f;
    using signature = decltype(f);
};

}  // namespace tovjs
