// Optional results: a bound function returning std::optional<std::string> gives scripts the string,
// or undefined when it holds none (the entries of Directory.next).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "duk/detail/type_traits.h"

namespace duk::detail {

// Pushes the held value, or undefined.
template <typename T, type_traits_options O>
struct optional_conversion {
    static void push(duk_hthread* ctx, std::optional<T>&& v) {
        if (v)
            conversion<T, O>::push(ctx, std::move(*v));
        else
            duk_push_undefined(ctx);
    }
};
template <>
struct conversion<std::optional<std::string>, type_traits_options{}, void>
    : optional_conversion<std::string, type_traits_options{}> {};

}  // namespace duk::detail
