// Rectangle value of the engine: two opposite corners, each held through a shared handle so that a
// rectangle shares its corner vectors with whoever reads or assigns them (a sprite's texture
// rectangle, the corners scripts hold). Copying a rectangle copies the handles, not the corners.
#pragma once

#include <cstddef>

#include "core/ptr.h"
#include "core/vec.h"

namespace tov {

template <typename T, std::size_t N>
struct rect_t {
    using vec_type = vec_t<T, N>;

    ptr<vec_type> a;
    ptr<vec_type> b;

    // Both corners empty.
    rect_t() noexcept = default;

    // Each corner a new vector holding a copy of its argument, made in the order a, b.
    rect_t(vec_type const& a_, vec_type const& b_) : a(make_ptr<vec_type>(a_)), b(make_ptr<vec_type>(b_)) {}
};

template <typename T>
using rect2_t = rect_t<T, 2>;
template <typename T>
using rect3_t = rect_t<T, 3>;
template <typename T>
using rect4_t = rect_t<T, 4>;

}  // namespace tov
