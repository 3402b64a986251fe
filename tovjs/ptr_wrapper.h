// The call adapter between the overload machinery and a native routine. It has exactly the
// routine's parameters (for a member function, a reference to the object first), calls the
// routine, and moves a class value returned by value into a new shared handle: every engine object
// and every vector or matrix lives on the script side as a tov::ptr. Handles, numbers, strings and
// references pass through unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/callable_traits/args.hpp>
#include <boost/callable_traits/return_type.hpp>

#include "core/ptr.h"

namespace tovjs {
namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// A class value returned by value is boxed, except a handle, a string and an optional value (which
// reaches scripts as its value or undefined).
template <typename R>
inline constexpr bool is_boxed_v =
    std::is_class_v<R> && !std::is_reference_v<R> && !tov::is_ptr_v<std::remove_cv_t<R>> &&
    !std::is_same_v<std::remove_cv_t<R>, std::string> && !is_optional<std::remove_cv_t<R>>::value;

template <typename R>
using boxed_result_t = std::conditional_t<is_boxed_v<R>, tov::ptr<std::remove_cv_t<R>>, R>;

template <auto f>
struct PtrWrapper {
    // Parameters of run: the object first for a member function, then the routine's own.
    using Params = boost::callable_traits::args_t<decltype(f)>;
    using NativeResult = boost::callable_traits::return_type_t<decltype(f)>;
    using Result = boxed_result_t<NativeResult>;
    static constexpr std::size_t arity = std::tuple_size_v<Params>;

    template <typename Seq>
    struct UnpackArgs;

    template <std::size_t... I>
    struct UnpackArgs<std::index_sequence<I...>> {
        static Result run(std::tuple_element_t<I, Params>... args) {
            if constexpr (is_boxed_v<NativeResult>)
                return tov::make_ptr<std::remove_cv_t<NativeResult>>(
                    std::invoke(f, std::forward<std::tuple_element_t<I, Params>>(args)...));
            else
                return std::invoke(f, std::forward<std::tuple_element_t<I, Params>>(args)...);
        }
    };

    using Adapter = UnpackArgs<std::make_index_sequence<arity>>;
};

}  // namespace detail
}  // namespace tovjs
