// Enumeration tables: native enumerations reach scripts as plain objects of named numbers hung on
// a class's constructor. Members and tables are read-only, not enumerable and not configurable.
#pragma once

#include <cstddef>
#include <string_view>

#include "duk/detail/type_traits.h"

namespace duk {
namespace detail {

// Value given, and writable, enumerable, configurable all cleared (0x78).
inline constexpr duk_uint_t enum_prop_flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WEC;
static_assert(enum_prop_flags == 0x78);

inline void push_enum_item(duk_hthread*) {}

// Defines NAME = value pairs, in argument order, on the table at the top of the stack. A name is
// its text up to the first zero byte; values go by their own conversion (enumerations as signed
// 32-bit numbers, unsigned 64-bit values as their low 32 bits).
template <typename E, typename... Rest>
void push_enum_item(duk_hthread* ctx, std::string_view name, E value, Rest&&... rest) {
    static_assert(sizeof...(Rest) % 2 == 0, "enumeration members come in name/value pairs");
    std::size_t const end = name.find('\0');
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    duk_push_lstring(ctx, name.data(), name.size());
    type_traits<E>::push(ctx, value);
    duk_def_prop(ctx, -3, enum_prop_flags);
    push_enum_item(ctx, std::forward<Rest>(rest)...);
}

}  // namespace detail

// Defines the table `name` on the object at objIndex, a relative (negative) index counted before
// this call's own pushes (callers pass -2: the constructor under the prototype being built).
template <typename... Items>
void def_prop_enum(duk_hthread* ctx, int objIndex, std::string_view name, Items&&... items) {
    // The adjustment below only fits a relative index; turn an absolute one into one.
    if (objIndex >= 0)
        objIndex = objIndex - duk_get_top(ctx);
    duk_push_lstring(ctx, name.data(), name.size());
    duk_push_object(ctx);
    detail::push_enum_item(ctx, std::forward<Items>(items)...);
    duk_def_prop(ctx, objIndex - 2, detail::enum_prop_flags);
}

}  // namespace duk
