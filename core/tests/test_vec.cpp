// Vector values: component names, construction and conversion between element types, and the
// arithmetic and geometric functions compared to the bit (signed zeros, NaN, integer wrapping).
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "core/math.h"
#include "core/vec.h"
#include "math_test_util.h"

using tov_test::exactly;

namespace {

using vec1 = tov::vec_t<float, 1>;
using vec2 = tov::vec_t<float, 2>;
using vec3 = tov::vec_t<float, 3>;
using vec4 = tov::vec_t<float, 4>;
using dvec1 = tov::vec_t<double, 1>;
using dvec2 = tov::vec_t<double, 2>;
using ivec1 = tov::vec_t<int, 1>;
using ivec2 = tov::vec_t<int, 2>;
using uvec1 = tov::vec_t<unsigned int, 1>;
using uvec2 = tov::vec_t<unsigned int, 2>;

// Special values for the conversion and arithmetic rows, compared bit for bit by exactly.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

TEST(Vec, HoldsItsComponentsAndNothingElse) {
    // Size is N times the element size: 4, 8, 12 and 16 bytes for float, 24 for three doubles.
    static_assert(sizeof(vec1) == 4 && sizeof(vec2) == 8 && sizeof(vec3) == 12 && sizeof(vec4) == 16);
    static_assert(sizeof(tov::vec_t<double, 3>) == 24);
    static_assert(std::is_standard_layout_v<vec4> && std::is_trivially_copyable_v<vec4>);
    // The components lie in order with nothing between them, as OpenGL and byte buffers read them.
    vec3 const v(1, 2, 3);
    float laid_out[3];
    std::memcpy(laid_out, &v, sizeof v);
    EXPECT_EQ(laid_out[0], 1.f);
    EXPECT_EQ(laid_out[2], 3.f);
    EXPECT_EQ(static_cast<void const*>(v.data()), static_cast<void const*>(&v));
}

// x, r and s name one component, as do y, g, t, then z, b, p and w, a, q; a write through one name
// shows through the others.
TEST(Vec, AliasesShareTheirComponent) {
    vec4 v(1, 2, 3, 4);
    EXPECT_EQ(v.r, 1.f);
    EXPECT_EQ(v.s, 1.f);
    EXPECT_EQ(v.g, 2.f);
    EXPECT_EQ(v.t, 2.f);
    EXPECT_EQ(v.b, 3.f);
    EXPECT_EQ(v.p, 3.f);
    EXPECT_EQ(v.a, 4.f);
    EXPECT_EQ(v.q, 4.f);
    v.q = 9;
    EXPECT_EQ(v.w, 9.f);
    EXPECT_EQ(v.a, 9.f);
    v.x = 5;
    EXPECT_EQ(v.r, 5.f);
    EXPECT_EQ(v.s, 5.f);

    vec2 u(1, 2);
    u.t = 7;
    EXPECT_EQ(u.y, 7.f);
    EXPECT_EQ(u.s, 1.f);
}

// Missing values become 0; with no values every component is 0, for float, double and int alike.
TEST(Vec, ValuesFillTheFirstComponentsAndZeroTheRest) {
    EXPECT_TRUE(exactly(vec4(1), vec4(1, 0, 0, 0)));
    EXPECT_TRUE(exactly(vec3(1, 2), vec3(1, 2, 0)));
    EXPECT_TRUE(exactly(dvec2(), dvec2(0, 0)));
    EXPECT_TRUE(exactly(tov::vec_t<int, 4>(), tov::vec_t<int, 4>(0, 0, 0, 0)));
}

TEST(Vec, IndexReachesEachComponentAndRefusesTheRest) {
    tov::vec_t<int, 4> v(7, 8, 9, 10);
    for (unsigned long long i = 0; i < 4; ++i)
        EXPECT_EQ(v[i], int(7 + i));
    v[2] = 1;
    EXPECT_EQ(v.z, 1);

    // For an N-component vector only 0 to N-1 are valid; N itself and 4294967295 both throw
    // range_error with this message.
    auto const check_refused = [](auto const& vec, unsigned long long index) {
        try {
            (void)vec[index];
            ADD_FAILURE() << "index " << index << " accepted";
        } catch (tov::range_error const& e) {
            EXPECT_STREQ(e.what(), "Out-of-bounds vector access.");
        }
    };
    check_refused(vec1(1), 1);
    check_refused(vec2(1, 2), 2);
    check_refused(vec3(1, 2, 3), 3);
    check_refused(v, 4);
    check_refused(v, 4294967295ull);
}

// One row per conversion between element types, per component.
TEST(Vec, ConvertsBetweenElementTypes) {
    // To int: truncation toward zero; outside the int range saturation; NaN gives 0.
    EXPECT_TRUE(exactly(ivec2(vec2(1.9f, -1.9f)), ivec2(1, -1)));
    // Truncation toward zero: -1.75 gives -1, not -2, and 3.99 gives 3.
    EXPECT_TRUE(exactly(ivec2(vec2(-1.75f, 3.99f)), ivec2(-1, 3)));
    EXPECT_TRUE(exactly(ivec2(vec2(nan_f, -0.f)), ivec2(0, 0)));
    // 3e9 lies beyond INT_MAX 2147483647, so it saturates instead of wrapping.
    EXPECT_TRUE(exactly(ivec2(vec2(3e9f, -3e9f)), ivec2(INT_MAX, INT_MIN)));
    EXPECT_TRUE(exactly(ivec2(vec2(inf_f, -inf_f)), ivec2(INT_MAX, INT_MIN)));
    // 2147483647.9 truncates to exactly INT_MAX and -2147483648.9 to INT_MIN, so neither
    // saturates.
    EXPECT_TRUE(exactly(ivec2(dvec2(2147483647.9, -2147483648.9)), ivec2(INT_MAX, INT_MIN)));
    EXPECT_TRUE(exactly(ivec2(dvec2(2147483648.0, -2147483649.0)), ivec2(INT_MAX, INT_MIN)));

    // To unsigned: truncation, then modulo 2^32 from -2^31 on; beyond that saturation, NaN 0.
    EXPECT_TRUE(exactly(uvec2(vec2(-1.75f, 3.99f)), uvec2(4294967295u, 3)));
    EXPECT_TRUE(exactly(uvec2(vec2(-1, 0)), uvec2(4294967295u, 0)));
    // -2147483648.5 truncates to -2^31, and adding 2^32 gives 2147483648; 4294967295.5 truncates
    // to the largest unsigned value.
    EXPECT_TRUE(exactly(uvec2(dvec2(-2147483648.5, 4294967295.5)), uvec2(2147483648u, 4294967295u)));
    // Just below -2^31 saturates to 0; 2^32 saturates to 4294967295.
    EXPECT_TRUE(exactly(uvec2(dvec2(-2147483649.0, 4294967296.0)), uvec2(0, 4294967295u)));
    EXPECT_TRUE(exactly(uvec2(vec2(nan_f, inf_f)), uvec2(0, 4294967295u)));
    EXPECT_TRUE(exactly(uvec2(vec2(-inf_f, 0.5f)), uvec2(0, 0)));

    // int and unsigned keep their 32 bits.
    EXPECT_TRUE(exactly(uvec2(ivec2(-1, 2)), uvec2(4294967295u, 2)));
    // -7 plus 2^32 is 4294967289.
    EXPECT_TRUE(exactly(uvec2(ivec2(-7, 0)), uvec2(4294967289u, 0)));
    EXPECT_TRUE(exactly(ivec2(uvec2(4294967295u, 2147483648u)), ivec2(-1, INT_MIN)));

    // To floating: nearest, or exact.
    EXPECT_TRUE(exactly(vec2(ivec2(16777217, -16777217)), vec2(16777216.f, -16777216.f)));
    // 2^32 - 1 rounds up to 2^32, the nearest float.
    EXPECT_TRUE(exactly(vec2(uvec2(4294967295u, 0)), vec2(4294967296.f, 0)));
    EXPECT_TRUE(exactly(vec2(dvec2(0.1, -0.0)), vec2(0.1f, -0.f)));
    // 1e39 is above the largest float, about 3.4e38, so it becomes infinity.
    EXPECT_TRUE(exactly(vec2(dvec2(1e39, -1e39)), vec2(inf_f, -inf_f)));
    // Widening is exact, and NaN stays NaN.
    EXPECT_TRUE(exactly(dvec2(vec2(0.1f, nan_f)), dvec2(double(0.1f), std::nan(""))));
    EXPECT_TRUE(exactly(dvec2(uvec2(4294967295u, 1)), dvec2(4294967295.0, 1)));
}

TEST(Vec, FloatArithmeticKeepsSignedZeros) {
    // v - s is -(s - v): a component equal to s becomes -0.
    EXPECT_TRUE(exactly(vec2(1, 2) - 1.f, vec2(-0.f, 1)));
    EXPECT_TRUE(exactly(dvec2(1, 2) - 1.0, dvec2(-0.0, 1)));
    // Subtracting two vectors gives 1 - 1 = +0; only the scalar form yields -0.
    EXPECT_TRUE(exactly(vec2(1, 2) - vec2(1, 1), vec2(0, 1)));
    // Negation flips the sign bit.
    EXPECT_TRUE(exactly(-vec2(0, 1), vec2(-0.f, -1)));
    // Negation also turns -0 into +0 and -inf into +inf.
    EXPECT_TRUE(exactly(-vec2(-0.f, -inf_f), vec2(0, inf_f)));
    EXPECT_TRUE(exactly(vec2(0.1f, 0.2f) + vec2(0.2f, 0.1f), vec2(0.1f + 0.2f, 0.2f + 0.1f)));
    EXPECT_TRUE(exactly(vec3(1, 2, 3) * vec3(4, 5, 6), vec3(4, 10, 18)));
    EXPECT_TRUE(exactly(vec3(1, 2, 3) + 2.f, vec3(3, 4, 5)));
    EXPECT_TRUE(exactly(vec3(1, 2, 3) * 2.f, vec3(2, 4, 6)));
    // 1/0 is inf, -1/0 is -inf and 0/0 is NaN.
    EXPECT_TRUE(exactly(vec3(1, -1, 0) / 0.f, vec3(inf_f, -inf_f, nan_f)));
    // Dividing by -0 gives -inf.
    EXPECT_TRUE(exactly(vec2(1, 3) / vec2(-0.f, 2), vec2(-inf_f, 1.5f)));
    EXPECT_TRUE(exactly(vec1(1) / vec1(3), vec1(1.f / 3.f)));
}

TEST(Vec, IntegerArithmeticWrapsModulo2To32) {
    EXPECT_TRUE(exactly(ivec1(2147483647) + 1, ivec1(INT_MIN)));
    EXPECT_TRUE(exactly(ivec1(INT_MIN) - 1, ivec1(INT_MAX)));
    EXPECT_TRUE(exactly(ivec2(1, 2) - 1, ivec2(0, 1)));
    // 65536 * 65536 is 2^32, which wraps to 0.
    EXPECT_TRUE(exactly(ivec2(65536, -3) * ivec2(65536, 5), ivec2(0, -15)));
    // INT_MAX * 2 is 2^32 - 2, read back as -2.
    EXPECT_TRUE(exactly(ivec1(INT_MAX) * 2, ivec1(-2)));
    // -INT_MIN is 2^31, which wraps to INT_MIN again.
    EXPECT_TRUE(exactly(-ivec2(INT_MIN, 5), ivec2(INT_MIN, -5)));
    EXPECT_TRUE(exactly(-uvec2(1, 0), uvec2(4294967295u, 0)));
    EXPECT_TRUE(exactly(-uvec1(5), uvec1(4294967291u)));
    EXPECT_TRUE(exactly(uvec1(0) - 1u, uvec1(4294967295u)));
    EXPECT_TRUE(exactly(uvec1(4294967295u) + 1u, uvec1(0)));
    // (2^32 - 1)^2 is 2^64 - 2^33 + 1, which is 1 modulo 2^32.
    EXPECT_TRUE(exactly(uvec1(4294967295u) * uvec1(4294967295u), uvec1(1)));
}

TEST(Vec, IntegerDivisionTruncatesAndRefusesZeroAndOverflow) {
    // -3.5 truncates to -3, not to the floor -4.
    EXPECT_TRUE(exactly(ivec1(-7) / 2, ivec1(-3)));
    EXPECT_TRUE(exactly(ivec2(7, -7) / 2, ivec2(3, -3)));
    EXPECT_TRUE(exactly(ivec2(7, -7) / ivec2(-2, -2), ivec2(-3, 3)));
    EXPECT_TRUE(exactly(uvec1(7) / 2u, uvec1(3)));
    EXPECT_TRUE(exactly(uvec1(4294967295u) / uvec1(2), uvec1(2147483647u)));
    // Only -1 as divisor overflows INT_MIN; 1 does not.
    EXPECT_TRUE(exactly(ivec1(INT_MIN) / 1, ivec1(INT_MIN)));

    // Returns the range_error text, or "no error" when the division returns normally.
    auto const message = [](auto&& divide) -> std::string {
        try {
            divide();
        } catch (tov::range_error const& e) {
            return e.what();
        }
        return "no error";
    };
    std::string const by_zero = "Integer division by zero.";
    std::string const overflow = "Integer division overflow: -2147483648 divided by -1.";
    EXPECT_EQ(message([] { return ivec2(1, 2) / 0; }), by_zero);
    // A zero in one component refuses the whole vector division.
    EXPECT_EQ(message([] { return ivec2(1, 2) / ivec2(1, 0); }), by_zero);
    EXPECT_EQ(message([] { return uvec2(1, 2) / 0u; }), by_zero);
    EXPECT_EQ(message([] { return uvec2(1, 2) / uvec2(0, 1); }), by_zero);
    EXPECT_EQ(message([] { return ivec1(INT_MIN) / -1; }), overflow);
    // The overflow text names the failing component's operands even when it is not the first.
    EXPECT_EQ(message([] { return ivec2(1, INT_MIN) / ivec2(1, -1); }), overflow);
}

TEST(Vec, DotAndLengthsSumFromZeroInComponentOrder) {
    // 1*4 + 2*5 + 3*6 is 32.
    EXPECT_TRUE(exactly(tov::dot(vec3(1, 2, 3), vec3(4, 5, 6)), 32.f));
    // sqrt(9 + 16) is 5, and length2 skips the root.
    EXPECT_TRUE(exactly(tov::length(vec2(3, 4)), 5.f));
    EXPECT_TRUE(exactly(tov::length2(vec2(3, 4)), 25.f));
    EXPECT_TRUE(exactly(tov::length(vec1(-2)), 2.f));
    // 0 + (-0) is +0.
    EXPECT_TRUE(exactly(tov::dot(vec1(-0.f), vec1(1)), 0.f));
    // Single against double precision.
    EXPECT_TRUE(exactly(double(tov::length2(vec1(0.1f))), 0.010000000707805157));
    // 0.1 squared in double rounds to 0.010000000000000002, unlike the float result widened above.
    EXPECT_TRUE(exactly(tov::length2(dvec1(0.1)), 0.010000000000000002));
    EXPECT_TRUE(exactly(double(tov::length2(vec2(0.1f, 0.2f))), 0.05000000447034836));
    EXPECT_TRUE(exactly(double(tov::length(vec2(0.1f, 0.2f))), 0.22360680997371674));
    EXPECT_TRUE(exactly(tov::length2(dvec2(0.1, 0.2)), 0.05000000000000001));
    EXPECT_TRUE(exactly(tov::length(dvec2(0.1, 0.2)), 0.223606797749979));
    // Order: ((0 + 1e8) + 1) + (-1e8) is 0 in single precision; any other order gives 1.
    EXPECT_TRUE(exactly(tov::dot(vec3(1e8f, 1, -1e8f), vec3(1, 1, 1)), 0.f));
    // A NaN component makes the length NaN.
    EXPECT_TRUE(exactly(tov::length(vec2(nan_f, 1)), nan_f));
}

TEST(Vec, NormalizeAndReflect) {
    EXPECT_TRUE(exactly(tov::normalize(vec2(3, 4)), vec2(0.6f, 0.8f)));
    // A zero vector has length 0, so each component is 0/0, NaN.
    EXPECT_TRUE(exactly(tov::normalize(vec3()), vec3(nan_f, nan_f, nan_f)));
    // A division per component, not a multiplication by the reciprocal.
    float const l = std::sqrt(205.f);
    // For this length the two ways round differently, so the next check tells them apart.
    EXPECT_NE(3.f / l, 3.f * (1.f / l));
    EXPECT_TRUE(exactly(tov::normalize(vec2(3, 14)), vec2(3.f / l, 14.f / l)));
    EXPECT_TRUE(exactly(tov::normalize(dvec2(1, 1)), dvec2(1 / std::sqrt(2.0), 1 / std::sqrt(2.0))));
    // reflect(a, b) = b - 2 dot(a, b) a: the first operand is the normal.
    EXPECT_TRUE(exactly(tov::reflect(vec2(0, 1), vec2(1, 1)), vec2(1, -1)));
    EXPECT_TRUE(exactly(tov::reflect(vec2(1, 0), vec2(1, 1)), vec2(-1, 1)));
    // The dot product is -3, so (2,-3) + 6*(0,1) gives (2,3).
    EXPECT_TRUE(exactly(tov::reflect(dvec2(0, 1), dvec2(2, -3)), dvec2(2, 3)));
}

TEST(ScriptMath, ScalarCeilMaxMinClamp) {
    struct row {
        float got, expected;
    };
    // In these rows max(a, b) gives b only when b > a and min only when b < a, so NaN or -0 as the
    // first operand wins. The clamp rows agree with min(hi, max(lo, x)): for clamp(nan, 0, 1),
    // max(0, nan) is 0.
    row const rows[] = {
        {tov::ceil(-0.5f), -0.f},
        {tov::ceil(1.2f), 2.f},
        {tov::ceil(-1.5f), -1.f},
        {tov::ceil(8388609.f), 8388609.f},
        {tov::ceil(-1e30f), -1e30f},
        {tov::ceil(-inf_f), -inf_f},
        {tov::ceil(nan_f), nan_f},
        {tov::max(1, 2), 2.f},
        {tov::max(nan_f, 1), nan_f},
        {tov::max(1, nan_f), 1.f},
        {tov::max(0.1f, 0.2f), 0.2f},
        {tov::max(-0.f, 0.f), -0.f},
        {tov::min(2, 1), 1.f},
        {tov::min(nan_f, 1), nan_f},
        {tov::min(1, nan_f), 1.f},
        {tov::min(0.f, -0.f), 0.f},
        {tov::clamp(5, 0, 1), 1.f},
        {tov::clamp(-5, 0, 1), 0.f},
        {tov::clamp(0.5f, 0, 1), 0.5f},
        {tov::clamp(nan_f, 0, 1), 0.f},
        {tov::clamp(nan_f, 1, 0), 0.f},
        {tov::clamp(0.5f, 1, 0), 0.f},
        {tov::clamp(0.5f, nan_f, 1), 1.f},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_TRUE(exactly(rows[i].got, rows[i].expected)) << "row " << i;
    // max returns the float 0.2f itself, whose double value is 0.20000000298023224.
    EXPECT_EQ(double(tov::max(0.1f, 0.2f)), 0.20000000298023224);
}

TEST(ScriptMath, VectorFormsApplyTheScalarRulePerComponent) {
    EXPECT_TRUE(exactly(tov::ceil(vec4(-0.5f, 1.2f, nan_f, 3)), vec4(-0.f, 2, nan_f, 3)));
    // The second component is max(nan, 1), which gives NaN, and the third is max(5, nan), which
    // gives 5: first-operand rules per component.
    EXPECT_TRUE(exactly(tov::max(vec3(1, nan_f, 5), vec3(2, 1, nan_f)), vec3(2, nan_f, 5)));
    EXPECT_TRUE(exactly(tov::min(vec2(1, 4), vec2(2, 3)), vec2(1, 3)));
    // Second component: max(0, nan) is 0 and min(1, 0) is 0; third: max(1, 0.5) is 1 and min(0, 1)
    // is 0.
    EXPECT_TRUE(exactly(tov::clamp(vec3(5, nan_f, 0.5f), vec3(0, 0, 1), vec3(1, 1, 0)), vec3(1, 0, 0)));
    EXPECT_TRUE(exactly(tov::clamp(vec1(0.25f), vec1(0), vec1(1)), vec1(0.25f)));
}

}  // namespace
