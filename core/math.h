// Rounding and clamping of single-precision numbers and vectors, as scripts see them: ceil, clamp,
// max and min of a number, or of vectors component by component. The comparisons are written so
// that a NaN argument gives a defined answer (max and min return their first argument).
#pragma once

#include <cmath>
#include <cstddef>

#include "core/vec.h"

namespace tov {

// The smallest integral value not below x, keeping the sign (ceil(-0.5) is -0); values of
// magnitude 2^23 and above, infinities and NaN come back unchanged.
inline float ceil(float x) noexcept { return std::ceil(x); }

// b when b > a, otherwise a.
inline float max(float a, float b) noexcept { return b > a ? b : a; }

// b when b < a, otherwise a.
inline float min(float a, float b) noexcept { return b < a ? b : a; }

// x raised to lo, then lowered to hi: lo above hi gives hi, a NaN x gives lo (or hi).
inline float clamp(float x, float lo, float hi) noexcept {
    float const m = x > lo ? x : lo;
    return m < hi ? m : hi;
}

template <std::size_t N>
vec_t<float, N> ceil(vec_t<float, N> const& v) noexcept {
    return detail::make_vec<float, N>([&](auto i) { return ceil(detail::component(v, i)); });
}

template <std::size_t N>
vec_t<float, N> max(vec_t<float, N> const& a, vec_t<float, N> const& b) noexcept {
    return detail::make_vec<float, N>([&](auto i) { return max(detail::component(a, i), detail::component(b, i)); });
}

template <std::size_t N>
vec_t<float, N> min(vec_t<float, N> const& a, vec_t<float, N> const& b) noexcept {
    return detail::make_vec<float, N>([&](auto i) { return min(detail::component(a, i), detail::component(b, i)); });
}

template <std::size_t N>
vec_t<float, N> clamp(vec_t<float, N> const& x, vec_t<float, N> const& lo, vec_t<float, N> const& hi) noexcept {
    return detail::make_vec<float, N>(
        [&](auto i) { return clamp(detail::component(x, i), detail::component(lo, i), detail::component(hi, i)); });
}

}  // namespace tov
