// Exact comparisons for the math tests: two numbers match only when their bits do, so -0 differs
// from +0, and any NaN matches any NaN (its sign and payload are not part of the results).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "core/mat.h"
#include "core/vec.h"

namespace tov_test {

template <typename T>
bool same_value(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b);
        using bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        return std::bit_cast<bits>(a) == std::bit_cast<bits>(b);
    } else {
        return a == b;
    }
}

template <typename T>
std::string show(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (v == 0 && std::signbit(v))
            return "-0";
    }
    std::ostringstream out;
    out.precision(17);
    out << +v;
    return out.str();
}

template <typename T>
testing::AssertionResult exactly(T actual, T expected) {
    if (same_value(actual, expected))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << show(actual) << ", expected " << show(expected);
}

template <typename T, std::size_t N>
testing::AssertionResult exactly(tov::vec_t<T, N> const& actual, tov::vec_t<T, N> const& expected) {
    for (std::size_t i = 0; i < N; ++i)
        if (!same_value(actual[i], expected[i]))
            return testing::AssertionFailure()
                   << "component " << i << ": got " << show(actual[i]) << ", expected " << show(expected[i]);
    return testing::AssertionSuccess();
}

template <typename T, std::size_t R, std::size_t C>
testing::AssertionResult exactly(tov::mat_t<T, R, C> const& actual, tov::mat_t<T, R, C> const& expected) {
    for (std::size_t i = 0; i < R * C; ++i)
        if (!same_value(actual[i], expected[i]))
            return testing::AssertionFailure() << "element " << i << " (row " << i % R << ", column " << i / R
                                               << "): got " << show(actual[i]) << ", expected " << show(expected[i]);
    return testing::AssertionSuccess();
}

// A matrix from its rows, as matrices are written on paper.
template <typename T, std::size_t N>
tov::mat_t<T, N, N> from_rows(std::initializer_list<T> rows) {
    tov::mat_t<T, N, N> m;
    std::size_t i = 0;
    for (T v : rows) {
        m(i / N, i % N) = v;
        ++i;
    }
    return m;
}

}  // namespace tov_test
