// Compile-time classification of native types for the documentation: which type an entry names
// for a declared type (without const, reference and tov::ptr), which types show as a fixed word
// ("Boolean", "Number", "String"), and the binding layer's iterable result marker.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/ptr.h"

namespace duk {
// Result marker of the binding layer for a container handed to scripts as an iterable.
template <typename C>
struct as_iterable;
}  // namespace duk

namespace tovjs::detail {

// A shared handle is documented as the type it holds, at any depth of const and reference.
template <typename T, bool = tov::is_ptr_v<T>>
struct doc_unwrap_ptr {
    using type = T;
};
template <typename T>
struct doc_unwrap_ptr<T, true> {
    using type = typename doc_unwrap_ptr<std::remove_cvref_t<tov::ptr_element_t<T>>>::type;
};

// The type a documentation entry names for T: without const, reference and tov::ptr.
template <typename T>
using doc_type_t = typename doc_unwrap_ptr<std::remove_cvref_t<T>>::type;

template <typename D>
inline constexpr bool is_doc_string =
    std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> || std::is_same_v<D, char const*>;

// Types shown by a fixed word rather than a registered name: never looked up, never cross-referenced.
template <typename T>
inline constexpr bool is_doc_primitive = std::is_arithmetic_v<doc_type_t<T>> || is_doc_string<doc_type_t<T>>;

template <typename T>
struct doc_iterable {
    static constexpr bool value = false;
};
template <typename C>
struct doc_iterable<duk::as_iterable<C>> {
    static constexpr bool value = true;
    using element = typename C::value_type;
};

}  // namespace tovjs::detail
