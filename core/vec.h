// Fixed-size vector value of the engine: N components of T (float, double, int or unsigned int)
// named x, y, z, w with the aliases r, g, b, a and s, t, p, q, and the component-wise arithmetic
// and geometric functions over it.
//
// Results are exact to the bit and the same on every build: arithmetic is done in T, sums start
// from zero and run in component order, and integer arithmetic wraps modulo 2^32 (computed in
// unsigned arithmetic, so no signed overflow). Integer division by zero, and of the smallest int
// by -1, throws tov::range_error instead of trapping.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/error.h"

namespace tov {

static_assert(sizeof(int) == 4 && sizeof(unsigned int) == 4, "vector integers are 32-bit");

template <typename T, std::size_t N>
struct vec_t;

namespace detail {

// Converts one component to another element type. Floating to integer truncates toward zero;
// a value whose truncation no 32-bit form holds saturates like the script engine's integer reads
// (NaN gives 0). To unsigned, truncations from -2^31 up are taken modulo 2^32, so -1.75 gives
// 4294967295 as int -1 does. int and unsigned int convert keeping their 32 bits.
template <typename To, typename From>
constexpr To convert_element(From value) noexcept {
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_floating_point_v<To> || std::is_integral_v<From>) {
        return static_cast<To>(value);
    } else {
        double const d = static_cast<double>(value);
        if (d != d)
            return 0;
        if constexpr (std::is_signed_v<To>) {
            if (!(d > -2147483649.0))
                return std::numeric_limits<int>::min();
            if (!(d < 2147483648.0))
                return std::numeric_limits<int>::max();
            return static_cast<int>(d);
        } else {
            if (!(d < 4294967296.0))
                return std::numeric_limits<unsigned int>::max();
            if (!(d > -2147483649.0))
                return 0;
            return static_cast<unsigned int>(static_cast<long long>(d));
        }
    }
}

// Element operations in T. Integers go through unsigned int so that they wrap modulo 2^32.
template <typename T>
constexpr T element_add(T a, T b) noexcept {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
    else
        return a + b;
}

template <typename T>
constexpr T element_sub(T a, T b) noexcept {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
    else
        return a - b;
}

template <typename T>
constexpr T element_mul(T a, T b) noexcept {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<unsigned int>(a) * static_cast<unsigned int>(b));
    else
        return a * b;
}

template <typename T>
constexpr T element_neg(T a) noexcept {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(0u - static_cast<unsigned int>(a));
    else
        return -a;  // flips the sign bit: 0 becomes -0
}

template <typename T>
constexpr T element_div(T a, T b) {
    if constexpr (std::is_integral_v<T>) {
        if (b == 0)
            throw range_error("Integer division by zero.");
        if constexpr (std::is_signed_v<T>) {
            if (a == std::numeric_limits<T>::min() && b == -1)
                throw range_error("Integer division overflow: -2147483648 divided by -1.");
        }
    }
    return a / b;
}

template <std::size_t I>
using index_constant = std::integral_constant<std::size_t, I>;

// Component I of a vector, chosen at compile time.
template <typename V, std::size_t I>
constexpr auto& component(V& v, index_constant<I>) noexcept {
    if constexpr (I == 0)
        return v.x;
    else if constexpr (I == 1)
        return v.y;
    else if constexpr (I == 2)
        return v.z;
    else
        return v.w;
}

// Calls f(index_constant<I>) for I = 0 to N - 1, in this order.
template <std::size_t N, typename F>
constexpr void for_each_index(F&& f) {
    // clang-format off
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(index_constant<I>{}), ...);
    }(std::make_index_sequence<N>{});
    // clang-format on
}

// A vector whose component i is f(index_constant<i>), computed in component order.
template <typename T, std::size_t N, typename F>
constexpr vec_t<T, N> make_vec(F&& f) {
    vec_t<T, N> result;
    for_each_index<N>([&](auto i) { component(result, i) = f(i); });
    return result;
}

[[noreturn]] inline void throw_vector_index() { throw range_error("Out-of-bounds vector access."); }

}  // namespace detail

// Each specialisation below holds its components and nothing else. A component's names are one
// anonymous union, so x, r and s read and write the same element; operator[] reaches component i
// and refuses an index of N or more.

template <typename T>
struct vec_t<T, 1> {
    using value_type = T;
    static constexpr std::size_t size = 1;

    T x;

    constexpr vec_t() noexcept : x() {}
    constexpr explicit vec_t(T x_) noexcept : x(x_) {}
    template <typename U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit vec_t(vec_t<U, 1> const& v) noexcept : x(detail::convert_element<T>(v.x)) {}

    constexpr T& operator[](unsigned long long i) {
        if (i == 0)
            return x;
        detail::throw_vector_index();
    }
    constexpr T const& operator[](unsigned long long i) const { return const_cast<vec_t&>(*this)[i]; }

    T* data() noexcept { return &x; }
    T const* data() const noexcept { return &x; }
};

template <typename T>
struct vec_t<T, 2> {
    using value_type = T;
    static constexpr std::size_t size = 2;

    union {
        T x, s;
    };
    union {
        T y, t;
    };

    constexpr vec_t() noexcept : x(), y() {}
    constexpr explicit vec_t(T x_) noexcept : x(x_), y() {}
    constexpr vec_t(T x_, T y_) noexcept : x(x_), y(y_) {}
    template <typename U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit vec_t(vec_t<U, 2> const& v) noexcept
        : x(detail::convert_element<T>(v.x)), y(detail::convert_element<T>(v.y)) {}

    constexpr T& operator[](unsigned long long i) {
        switch (i) {
        case 0: return x;
        case 1: return y;
        }
        detail::throw_vector_index();
    }
    constexpr T const& operator[](unsigned long long i) const { return const_cast<vec_t&>(*this)[i]; }

    T* data() noexcept { return &x; }
    T const* data() const noexcept { return &x; }
};

template <typename T>
struct vec_t<T, 3> {
    using value_type = T;
    static constexpr std::size_t size = 3;

    union {
        T x, r, s;
    };
    union {
        T y, g, t;
    };
    union {
        T z, b, p;
    };

    constexpr vec_t() noexcept : x(), y(), z() {}
    constexpr explicit vec_t(T x_) noexcept : x(x_), y(), z() {}
    constexpr vec_t(T x_, T y_) noexcept : x(x_), y(y_), z() {}
    constexpr vec_t(T x_, T y_, T z_) noexcept : x(x_), y(y_), z(z_) {}
    template <typename U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit vec_t(vec_t<U, 3> const& v) noexcept
        : x(detail::convert_element<T>(v.x)), y(detail::convert_element<T>(v.y)), z(detail::convert_element<T>(v.z)) {}

    constexpr T& operator[](unsigned long long i) {
        switch (i) {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        }
        detail::throw_vector_index();
    }
    constexpr T const& operator[](unsigned long long i) const { return const_cast<vec_t&>(*this)[i]; }

    T* data() noexcept { return &x; }
    T const* data() const noexcept { return &x; }
};

template <typename T>
struct vec_t<T, 4> {
    using value_type = T;
    static constexpr std::size_t size = 4;

    union {
        T x, r, s;
    };
    union {
        T y, g, t;
    };
    union {
        T z, b, p;
    };
    union {
        T w, a, q;
    };

    constexpr vec_t() noexcept : x(), y(), z(), w() {}
    constexpr explicit vec_t(T x_) noexcept : x(x_), y(), z(), w() {}
    constexpr vec_t(T x_, T y_) noexcept : x(x_), y(y_), z(), w() {}
    constexpr vec_t(T x_, T y_, T z_) noexcept : x(x_), y(y_), z(z_), w() {}
    constexpr vec_t(T x_, T y_, T z_, T w_) noexcept : x(x_), y(y_), z(z_), w(w_) {}
    template <typename U>
        requires(!std::is_same_v<U, T>)
    constexpr explicit vec_t(vec_t<U, 4> const& v) noexcept
        : x(detail::convert_element<T>(v.x)),
          y(detail::convert_element<T>(v.y)),
          z(detail::convert_element<T>(v.z)),
          w(detail::convert_element<T>(v.w)) {}

    constexpr T& operator[](unsigned long long i) {
        switch (i) {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        }
        detail::throw_vector_index();
    }
    constexpr T const& operator[](unsigned long long i) const { return const_cast<vec_t&>(*this)[i]; }

    T* data() noexcept { return &x; }
    T const* data() const noexcept { return &x; }
};

// Component-wise arithmetic; the scalar forms take the scalar on the right.

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator+(vec_t<T, N> const& a, vec_t<T, N> const& b) noexcept {
    return detail::make_vec<T, N>(
        [&](auto i) { return detail::element_add(detail::component(a, i), detail::component(b, i)); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator-(vec_t<T, N> const& a, vec_t<T, N> const& b) noexcept {
    return detail::make_vec<T, N>(
        [&](auto i) { return detail::element_sub(detail::component(a, i), detail::component(b, i)); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator*(vec_t<T, N> const& a, vec_t<T, N> const& b) noexcept {
    return detail::make_vec<T, N>(
        [&](auto i) { return detail::element_mul(detail::component(a, i), detail::component(b, i)); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator/(vec_t<T, N> const& a, vec_t<T, N> const& b) {
    return detail::make_vec<T, N>(
        [&](auto i) { return detail::element_div(detail::component(a, i), detail::component(b, i)); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator+(vec_t<T, N> const& v, std::type_identity_t<T> s) noexcept {
    return detail::make_vec<T, N>([&](auto i) { return detail::element_add(detail::component(v, i), s); });
}

// For floating types v - s is computed as -(s - v): a component equal to s gives -0, not +0.
template <typename T, std::size_t N>
constexpr vec_t<T, N> operator-(vec_t<T, N> const& v, std::type_identity_t<T> s) noexcept {
    return detail::make_vec<T, N>([&](auto i) {
        if constexpr (std::is_floating_point_v<T>)
            return -(s - detail::component(v, i));
        else
            return detail::element_sub(detail::component(v, i), s);
    });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator*(vec_t<T, N> const& v, std::type_identity_t<T> s) noexcept {
    return detail::make_vec<T, N>([&](auto i) { return detail::element_mul(detail::component(v, i), s); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator/(vec_t<T, N> const& v, std::type_identity_t<T> s) {
    return detail::make_vec<T, N>([&](auto i) { return detail::element_div(detail::component(v, i), s); });
}

template <typename T, std::size_t N>
constexpr vec_t<T, N> operator-(vec_t<T, N> const& v) noexcept {
    return detail::make_vec<T, N>([&](auto i) { return detail::element_neg(detail::component(v, i)); });
}

// Geometric functions of floating vectors.

// ((0 + a0*b0) + a1*b1) + ...: a sum from zero in component order.
template <typename T, std::size_t N>
    requires std::is_floating_point_v<T>
constexpr T dot(vec_t<T, N> const& a, vec_t<T, N> const& b) noexcept {
    T sum = T(0);
    detail::for_each_index<N>([&](auto i) { sum = sum + detail::component(a, i) * detail::component(b, i); });
    return sum;
}

template <typename T, std::size_t N>
    requires std::is_floating_point_v<T>
constexpr T length2(vec_t<T, N> const& v) noexcept { return dot(v, v); }

template <typename T, std::size_t N>
    requires std::is_floating_point_v<T> T length(vec_t<T, N> const& v)
noexcept { return std::sqrt(length2(v)); }

// Each component divided by the length; a zero length gives NaN or infinite components.
template <typename T, std::size_t N>
    requires std::is_floating_point_v<T> vec_t<T, N> normalize(vec_t<T, N> const& v)
noexcept {
    T const l = length(v);
    return detail::make_vec<T, N>([&](auto i) { return detail::component(v, i) / l; });
}

// b reflected about the normal a: b - (2 dot(a, b)) a. The normal is the first operand.
template <typename T, std::size_t N>
    requires std::is_floating_point_v<T>
constexpr vec_t<T, N> reflect(vec_t<T, N> const& a, vec_t<T, N> const& b) noexcept {
    T const twice = T(2) * dot(a, b);
    return detail::make_vec<T, N>([&](auto i) { return detail::component(b, i) - twice * detail::component(a, i); });
}

}  // namespace tov
