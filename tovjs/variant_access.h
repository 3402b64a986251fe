// Read access to a variant from script accessors: the index of the held alternative, and a
// reference to one alternative (std::bad_variant_access when another one is held).
#pragma once

#include <variant>

namespace tovjs {

template <typename V>
unsigned long long variant_index(V& value) noexcept {
    return static_cast<unsigned long long>(value.index());
}

template <typename V, typename A>
A& variant_get(V& value) {
    return std::get<A>(value);
}

}  // namespace tovjs
