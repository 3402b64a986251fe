// Matrix values: column-major storage, products in index order, the adjugate inverse and the
// transform builders, compared to the bit (signed zeros and NaN included).
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "core/mat.h"
#include "math_test_util.h"

using tov_test::exactly;
using tov_test::from_rows;

namespace {

using vec2 = tov::vec_t<float, 2>;
using vec3 = tov::vec_t<float, 3>;
using vec4 = tov::vec_t<float, 4>;
using mat2 = tov::mat_t<float, 2, 2>;
using mat3 = tov::mat_t<float, 3, 3>;
using mat4 = tov::mat_t<float, 4, 4>;
using dmat2 = tov::mat_t<double, 2, 2>;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float pi_f = std::numbers::pi_v<float>;

// Keeps the compiler from folding sin and cos at compile time with other rounding than the
// library's, so the test and the code under test use the same routine.
float runtime(float value) {
    volatile float v = value;
    return v;
}

TEST(Mat, StoresColumnByColumn) {
    static_assert(sizeof(mat3) == 9 * sizeof(float) && sizeof(mat4) == 16 * sizeof(float));
    static_assert(std::is_standard_layout_v<mat4> && std::is_trivially_copyable_v<mat4>);
    tov::mat_t<float, 2, 3> m;
    m(1, 2) = 7;  // row 1, column 2
    EXPECT_EQ(m[2 * 2 + 1], 7.f);
    EXPECT_EQ(m.data()[5], 7.f);

    EXPECT_TRUE(exactly(mat3(), from_rows<float, 3>({0, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_TRUE(exactly(mat3(1), from_rows<float, 3>({1, 0, 0, 0, 1, 0, 0, 0, 1})));
    EXPECT_TRUE(exactly(mat2(dmat2(0.1)), from_rows<float, 2>({0.1f, 0, 0, 0.1f})));
    EXPECT_TRUE(exactly(dmat2(mat2(0.1f)), from_rows<double, 2>({double(0.1f), 0, 0, double(0.1f)})));
}

TEST(Mat, ProductsSumFromZeroInIndexOrder) {
    mat2 const a = from_rows<float, 2>({1, 2, 3, 4});
    mat2 const b = from_rows<float, 2>({5, 6, 7, 8});
    EXPECT_TRUE(exactly(a * b, from_rows<float, 2>({19, 22, 43, 50})));
    EXPECT_TRUE(exactly(b * a, from_rows<float, 2>({23, 34, 31, 46})));
    EXPECT_TRUE(exactly(a * vec2(1, -1), vec2(-1, -1)));
    EXPECT_TRUE(exactly(a * 0.5f, from_rows<float, 2>({0.5f, 1, 1.5f, 2})));
    EXPECT_TRUE(exactly(a * -0.f, from_rows<float, 2>({-0.f, -0.f, -0.f, -0.f})));

    // ((0 + 1e8) + 1) + (-1e8) is 0 in single precision; any other order gives 1.
    mat3 const big = from_rows<float, 3>({1e8f, 1, -1e8f, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(exactly(big * vec3(1, 1, 1), vec3(0, 0, 0)));
    EXPECT_TRUE(exactly((big * mat3(1))(0, 0), 1e8f));
    EXPECT_TRUE(exactly((big * from_rows<float, 3>({1, 0, 0, 1, 0, 0, 1, 0, 0}))(0, 0), 0.f));
    // The sum starts from +0, so products of -0 give +0.
    EXPECT_TRUE(exactly(mat2() * vec2(-1, -1), vec2(0, 0)));
    EXPECT_TRUE(exactly(mat2(-0.f) * mat2(1), mat2()));

    // A non-square product.
    tov::mat_t<float, 2, 3> wide;
    wide(0, 0) = 1, wide(0, 1) = 2, wide(0, 2) = 3, wide(1, 0) = 4, wide(1, 1) = 5, wide(1, 2) = 6;
    EXPECT_TRUE(exactly(wide * vec3(1, 1, 1), vec2(6, 15)));
}

TEST(Mat, InverseByAdjugate) {
    // Identity: the off-diagonal cofactors of odd position come out as -0.
    EXPECT_TRUE(exactly(tov::inverse(mat2(1)), from_rows<float, 2>({1, -0.f, -0.f, 1})));
    EXPECT_TRUE(exactly(tov::inverse(mat3(1)), from_rows<float, 3>({1, -0.f, 0, -0.f, 1, -0.f, 0, -0.f, 1})));
    mat4 const inverse4 = tov::inverse(mat4(1));
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_TRUE(exactly(inverse4(r, c), r == c ? 1.f : (r + c) % 2 ? -0.f : 0.f)) << r << ", " << c;

    EXPECT_TRUE(
        exactly(tov::inverse(from_rows<float, 2>({2, 0, 0, 4})), from_rows<float, 2>({0.5f, -0.f, -0.f, 0.25f})));
    EXPECT_TRUE(exactly(tov::inverse(mat2()), from_rows<float, 2>({nan_f, nan_f, nan_f, nan_f})));
    // A singular matrix: det 0, so every element is an infinity or NaN.
    mat2 const singular = tov::inverse(from_rows<float, 2>({1, 2, 2, 4}));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(std::isfinite(singular[i]));

    // Exact values where every intermediate is exact: det = 2.
    EXPECT_TRUE(exactly(tov::inverse(from_rows<float, 3>({2, 0, 0, 0, 1, 0, 4, 0, 1})),
                        from_rows<float, 3>({0.5f, -0.f, 0, -0.f, 1, -0.f, -2, -0.f, 1})));
    // A translation inverts to the opposite translation.
    mat4 const t = tov::translate(vec3(1, 2, 3));
    mat4 const back = tov::inverse(t);
    EXPECT_TRUE(exactly(vec3(back(0, 3), back(1, 3), back(2, 3)), vec3(-1, -2, -3)));
    EXPECT_TRUE(exactly(back * (t * vec4(5, 6, 7, 1)), vec4(5, 6, 7, 1)));

    // A general matrix: M * inverse(M) is the identity within rounding.
    mat4 const m = from_rows<float, 4>({4, 7, 2, 3, 0, 5, 1, 8, 6, 2, 9, 1, 3, 3, 3, 7});
    mat4 const product = m * tov::inverse(m);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(product(r, c), r == c ? 1 : 0, 1e-5) << r << ", " << c;
}

TEST(Mat, TwoDimensionalTransforms) {
    EXPECT_TRUE(exactly(tov::translate(vec2(3, 4)) * vec3(1, 1, 1), vec3(4, 5, 1)));
    EXPECT_TRUE(exactly(tov::scale(vec2(2, 3)) * vec3(1, 1, 1), vec3(2, 3, 1)));
    EXPECT_TRUE(exactly(tov::translate(vec2(5, 7)), from_rows<float, 3>({1, 0, 5, 0, 1, 7, 0, 0, 1})));
    EXPECT_TRUE(exactly(tov::scale(vec2(2, 3)), from_rows<float, 3>({2, 0, 0, 0, 3, 0, 0, 0, 1})));

    // Columns (c, -s, 0), (s, c, 0), (0, 0, 1): rotate(0) stores -0 below the diagonal.
    EXPECT_TRUE(exactly(tov::rotate(0.f), from_rows<float, 3>({1, 0, 0, -0.f, 1, 0, 0, 0, 1})));
    float const half = runtime(0.5f);
    float const c = std::cos(half), s = std::sin(half);
    EXPECT_TRUE(exactly(tov::rotate(half), from_rows<float, 3>({c, s, 0, -s, c, 0, 0, 0, 1})));
    vec3 const turned = tov::rotate(pi_f / 2) * vec3(1, 0, 1);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_EQ(turned.y, -1.f);
    EXPECT_EQ(turned.z, 1.f);
}

TEST(Mat, AxisRotation) {
    vec4 const turned = tov::rotate(vec3(0, 0, 1), pi_f / 2) * vec4(1, 0, 0, 1);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_EQ(turned.y, 1.f);
    EXPECT_EQ(turned.z, 0.f);
    EXPECT_EQ(turned.w, 1.f);

    // The axis is not normalised: t z z + c = 2 * 2 * 2 - 1.
    mat4 const m = tov::rotate(vec3(0, 0, 2), pi_f);
    EXPECT_TRUE(exactly(vec4(m(0, 2), m(1, 2), m(2, 2), m(3, 2)), vec4(0, 0, 7, 0)));
    EXPECT_TRUE(exactly(vec4(m(0, 3), m(1, 3), m(2, 3), m(3, 3)), vec4(0, 0, 0, 1)));

    // Each element as written, for an axis with all three components.
    float const x = 0.25f, y = 0.5f, z = 2.f, angle = runtime(0.7f);
    float const c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    mat4 const r = tov::rotate(vec3(x, y, z), angle);
    EXPECT_TRUE(exactly(r, from_rows<float, 4>({t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,  //
                                                t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,  //
                                                t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0,  //
                                                0, 0, 0, 1})));
}

TEST(Mat, Projections) {
    mat4 const o = tov::ortho(0.f, 800.f, 600.f, 0.f, -1.f, 1.f);
    EXPECT_TRUE(exactly(o, from_rows<float, 4>({0.0025f, 0, 0, -1,      //
                                                0, 2.f / -600.f, 0, 1,  //
                                                0, 0, -1, -0.f,         //
                                                0, 0, 0, 1})));
    EXPECT_EQ(double(o(1, 1)), double(-1.f / 300.f));
    // Equal bounds are not tested: infinities and NaN.
    mat4 const flat = tov::ortho(1.f, 1.f, 0.f, 1.f, 0.f, 0.f);
    float const inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(exactly(flat(0, 0), inf));
    EXPECT_TRUE(exactly(flat(0, 3), -inf));
    EXPECT_TRUE(exactly(flat(2, 2), -inf));
    EXPECT_TRUE(exactly(flat(2, 3), nan_f));

    mat4 const p = tov::perspective(pi_f / 2, 1.f, 1.f, 3.f);
    float const g = 1.f / std::tan(pi_f / 2 * 0.5f);
    EXPECT_TRUE(exactly(p, from_rows<float, 4>({g, 0, 0, 0,    //
                                                0, g, 0, 0,    //
                                                0, 0, -2, -3,  //
                                                0, 0, -1, 0})));
    EXPECT_NEAR(g, 1, 1e-6);
    EXPECT_TRUE(exactly(tov::perspective(1.f, 2.f, 0.5f, 10.f)(0, 0), (1.f / std::tan(0.5f)) / 2.f));
}

}  // namespace
