// Matrix value of the engine, R x C values of T stored column by column (the element of row r and
// column c at index c * R + r, so the array goes to OpenGL untransposed), with its products, the
// adjugate inverse and the 2D and 3D transform builders. Matrices apply to column vectors; angles
// are radians.
//
// Results are exact to the bit: every sum starts from zero and runs in increasing index order, and
// nothing tests for a singular matrix or degenerate bounds (those give infinities and NaN).
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "core/vec.h"

namespace tov {

template <typename T, std::size_t R, std::size_t C>
struct mat_t {
    using value_type = T;
    static constexpr std::size_t rows = R;
    static constexpr std::size_t columns = C;

    // The zero matrix.
    constexpr mat_t() noexcept : elements_{} {}

    // diagonal on the diagonal, 0 elsewhere: mat_t(1) is the identity.
    constexpr explicit mat_t(T diagonal) noexcept : elements_{} {
        for (std::size_t i = 0; i < R && i < C; ++i)
            elements_[i * R + i] = diagonal;
    }

    // Element by element from another element type, each keeping its place.
    template <typename U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit mat_t(mat_t<U, R, C> const& m) noexcept {
        for (std::size_t i = 0; i < R * C; ++i)
            elements_[i] = static_cast<T>(m[i]);
    }

    // The element of row r and column c; not checked.
    constexpr T& operator()(std::size_t r, std::size_t c) noexcept { return elements_[c * R + r]; }
    constexpr T const& operator()(std::size_t r, std::size_t c) const noexcept { return elements_[c * R + r]; }

    // The element stored at index i (column-major); not checked.
    constexpr T& operator[](std::size_t i) noexcept { return elements_[i]; }
    constexpr T const& operator[](std::size_t i) const noexcept { return elements_[i]; }

    T* data() noexcept { return elements_; }
    T const* data() const noexcept { return elements_; }

private:
    T elements_[R * C];
};

template <typename T, std::size_t R, std::size_t C, std::size_t K>
constexpr mat_t<T, R, K> operator*(mat_t<T, R, C> const& a, mat_t<T, C, K> const& b) noexcept {
    mat_t<T, R, K> result;
    for (std::size_t c = 0; c < K; ++c)
        for (std::size_t r = 0; r < R; ++r) {
            T sum = T(0);
            for (std::size_t k = 0; k < C; ++k)
                sum = sum + a(r, k) * b(k, c);
            result(r, c) = sum;
        }
    return result;
}

template <typename T, std::size_t R, std::size_t C>
constexpr vec_t<T, R> operator*(mat_t<T, R, C> const& a, vec_t<T, C> const& v) noexcept {
    return detail::make_vec<T, R>([&](auto r) {
        T sum = T(0);
        detail::for_each_index<C>([&](auto k) { sum = sum + a(r, k) * detail::component(v, k); });
        return sum;
    });
}

template <typename T, std::size_t R, std::size_t C>
constexpr mat_t<T, R, C> operator*(mat_t<T, R, C> const& a, std::type_identity_t<T> s) noexcept {
    mat_t<T, R, C> result;
    for (std::size_t i = 0; i < R * C; ++i)
        result[i] = a[i] * s;
    return result;
}

namespace detail {

// Indexes 0 to n - 1 without `skip`.
template <std::size_t K>
constexpr std::array<std::size_t, K - 1> indexes_without(std::array<std::size_t, K> const& indexes,
                                                         std::size_t skip) noexcept {
    std::array<std::size_t, K - 1> result{};
    for (std::size_t i = 0, j = 0; i < K; ++i)
        if (i != skip)
            result[j++] = indexes[i];
    return result;
}

// Determinant of the K x K submatrix of m on the given rows and columns, by Laplace expansion
// along its first row: sum over c, from zero in increasing c, of (-1)^c * M(0, c) * minor(0, c).
template <typename T, std::size_t N, std::size_t K>
constexpr T minor_determinant(mat_t<T, N, N> const& m, std::array<std::size_t, K> const& rows,
                              std::array<std::size_t, K> const& cols) noexcept {
    if constexpr (K == 1) {
        return m(rows[0], cols[0]);
    } else {
        std::array<std::size_t, K - 1> const lower = indexes_without(rows, 0);
        T sum = T(0);
        for (std::size_t c = 0; c < K; ++c) {
            T const element = m(rows[0], cols[c]);
            T const signed_element = c % 2 ? -element : element;
            sum = sum + signed_element * minor_determinant(m, lower, indexes_without(cols, c));
        }
        return sum;
    }
}

template <std::size_t N>
constexpr std::array<std::size_t, N> all_indexes() noexcept {
    std::array<std::size_t, N> result{};
    for (std::size_t i = 0; i < N; ++i)
        result[i] = i;
    return result;
}

}  // namespace detail

// The classical adjugate inverse: element (r, c) is (-1)^(r+c) * minor(c, r) * (1 / det).
template <typename T, std::size_t N>
    requires std::floating_point<T>
constexpr mat_t<T, N, N> inverse(mat_t<T, N, N> const& m) noexcept {
    constexpr std::array<std::size_t, N> all = detail::all_indexes<N>();
    T const q = T(1) / detail::minor_determinant(m, all, all);
    mat_t<T, N, N> result;
    for (std::size_t c = 0; c < N; ++c)
        for (std::size_t r = 0; r < N; ++r) {
            T const minor =
                detail::minor_determinant(m, detail::indexes_without(all, c), detail::indexes_without(all, r));
            T const cofactor = (r + c) % 2 ? -minor : minor;
            result(r, c) = cofactor * q;
        }
    return result;
}

// 2D rotation in homogeneous coordinates: columns (c, -s, 0), (s, c, 0), (0, 0, 1). A positive
// angle turns (1, 0) toward (0, -1).
template <std::floating_point T>
mat_t<T, 3, 3> rotate(T angle) noexcept {
    T const c = std::cos(angle);
    T const s = std::sin(angle);
    mat_t<T, 3, 3> m;
    m(0, 0) = c;
    m(1, 0) = -s;
    m(0, 1) = s;
    m(1, 1) = c;
    m(2, 2) = T(1);
    return m;
}

// 3D rotation about an axis, used as given (not normalised).
template <std::floating_point T>
mat_t<T, 4, 4> rotate(vec_t<T, 3> const& axis, std::type_identity_t<T> angle) noexcept {
    T const c = std::cos(angle);
    T const s = std::sin(angle);
    T const t = T(1) - c;
    T const x = axis.x, y = axis.y, z = axis.z;
    mat_t<T, 4, 4> m;
    m(0, 0) = t * x * x + c;
    m(1, 0) = t * x * y + s * z;
    m(2, 0) = t * x * z - s * y;
    m(0, 1) = t * x * y - s * z;
    m(1, 1) = t * y * y + c;
    m(2, 1) = t * y * z + s * x;
    m(0, 2) = t * x * z + s * y;
    m(1, 2) = t * y * z - s * x;
    m(2, 2) = t * z * z + c;
    m(3, 3) = T(1);
    return m;
}

template <std::floating_point T>
constexpr mat_t<T, 3, 3> scale(vec_t<T, 2> const& v) noexcept {
    mat_t<T, 3, 3> m;
    m(0, 0) = v.x;
    m(1, 1) = v.y;
    m(2, 2) = T(1);
    return m;
}

template <std::floating_point T>
constexpr mat_t<T, 3, 3> translate(vec_t<T, 2> const& v) noexcept {
    mat_t<T, 3, 3> m(T(1));
    m(0, 2) = v.x;
    m(1, 2) = v.y;
    return m;
}

template <std::floating_point T>
constexpr mat_t<T, 4, 4> translate(vec_t<T, 3> const& v) noexcept {
    mat_t<T, 4, 4> m(T(1));
    m(0, 3) = v.x;
    m(1, 3) = v.y;
    m(2, 3) = v.z;
    return m;
}

// Orthographic projection. Each translation term negates the sum before dividing, so a zero sum
// gives -0.
template <std::floating_point T>
constexpr mat_t<T, 4, 4> ortho(T left, T right, T bottom, T top, T near, T far) noexcept {
    mat_t<T, 4, 4> m;
    m(0, 0) = T(2) / (right - left);
    m(1, 1) = T(2) / (top - bottom);
    m(2, 2) = T(-2) / (far - near);
    m(0, 3) = -(right + left) / (right - left);
    m(1, 3) = -(top + bottom) / (top - bottom);
    m(2, 3) = -(far + near) / (far - near);
    m(3, 3) = T(1);
    return m;
}

// Perspective projection; fovy is the full vertical field of view. M(3, 3) stays 0.
template <std::floating_point T>
mat_t<T, 4, 4> perspective(T fovy, T aspect, T near, T far) noexcept {
    T const g = T(1) / std::tan(fovy * T(0.5));
    mat_t<T, 4, 4> m;
    m(0, 0) = g / aspect;
    m(1, 1) = g;
    m(2, 2) = (far + near) / (near - far);
    m(3, 2) = T(-1);
    m(2, 3) = (T(2) * near * far) / (near - far);
    return m;
}

}  // namespace tov
