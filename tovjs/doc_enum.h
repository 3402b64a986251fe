// Documentation entries of script enumerations: the attribute of the enumeration (type Object)
// and one attribute per member, headed by the hash of a signature text that lists every member
// with its value, so that renaming or renumbering a member changes the doc-hash line.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "tovjs/duk_doc_builder.h"

namespace tovjs {

namespace detail {

// A member value in decimal: an enumeration as a signed 32-bit int, an integer as itself after
// integral promotion (so the 64-bit members of Event.Type stay unsigned 64-bit).
template <typename E>
std::string docEnumValue(E const& value) {
    if constexpr (std::is_enum_v<E>)
        return std::to_string(static_cast<int>(value));
    else
        return std::to_string(value);
}

// The pairs of one call must be NAME, value, NAME, value, ... with every value of one type.
template <typename E, typename... Rest>
struct doc_enum_pairs : std::true_type {};
template <typename E, typename Name, typename Value, typename... Rest>
struct doc_enum_pairs<E, Name, Value, Rest...>
    : std::bool_constant<std::is_same_v<std::remove_cvref_t<Value>, E> &&
                         std::is_array_v<std::remove_reference_t<Name>> && doc_enum_pairs<E, Rest...>::value> {};
template <typename E, typename Name>
struct doc_enum_pairs<E, Name> : std::false_type {};

}  // namespace detail

template <std::size_t N, typename E, typename... Rest>
std::string DukDocBuilder::enumValueHash(char const (&name)[N], E&& value, Rest&&... rest) {
    std::string list = "[";
    list += name;
    list += ", ";
    list += detail::docEnumValue<std::remove_cvref_t<E>>(value);
    list += "]";
    if constexpr (sizeof...(Rest) > 0) {
        list += ' ';
        list += enumValueHash(rest...);
    }
    return list;
}

template <std::size_t N, typename E, typename... Rest>
void DukDocBuilder::appendEnumValue(std::string const& enumName, char const (&name)[N], E&& /*value*/, Rest&&... rest) {
    append("   .. js:attribute:: " + enumName + "." + name);
    append("      :noindex:");
    if constexpr (sizeof...(Rest) > 0)
        appendEnumValue(enumName, rest...);
}

template <std::size_t N, typename E, typename... Rest>
void DukDocBuilder::appendEnumProperty(std::string const& enumName, char const (&name)[N], E&& value, Rest&&... rest) {
    using Value = std::remove_cvref_t<E>;
    static_assert(detail::doc_enum_pairs<Value, Rest...>::value,
                  "enumeration members come as NAME, value pairs, all values of one type");

    output += "\n\n";
    // typeName gives "Number" for an integer-valued enumeration without consulting the registry.
    appendHash("enum: " + typeName<Value>(true) + " " + enumValueHash(name, value, rest...));
    append(".. js:attribute:: " + enumName);
    output += '\n';
    append("   :type: Object");
    output += '\n';
    appendEnumValue(enumName, name, value, rest...);
}

}  // namespace tovjs
