// The math module functions: ceil, clamp, max and min of a number or of float vectors (single
// precision), inverse of the float matrices, and the transform builders ortho, perspective, rotate,
// scale and translate. Each is one overload set whose candidates are tried in the order listed.
#include "core/math.h"
#include "modules/core/export_math.h"

namespace core_module {
namespace {

using vec1 = tov::vec_t<float, 1>;
using vec2 = tov::vec_t<float, 2>;
using vec3 = tov::vec_t<float, 3>;
using vec4 = tov::vec_t<float, 4>;
using mat3 = tov::mat_t<float, 3, 3>;
using mat4 = tov::mat_t<float, 4, 4>;

// These function-pointer signatures are handed to select, so each candidate names exactly one
// overload of an engine function, such as tov::ceil for one float vector size.
template <typename V>
using unary = V (*)(V const&);
template <typename V>
using binary = V (*)(V const&, V const&);
template <typename V>
using ternary = V (*)(V const&, V const&, V const&);

}  // namespace

// ceil takes a number or a float vector of one to four components. A number matches the first
// candidate and a Vec3 matches the vec3 one; no double, int or unsigned vector overload is listed.
template <typename Policy, typename... Args>
void registerCeil(Args&&... args) {
    using tovjs::select;
    Policy::template registerFunction<select<float (*)(float)>(&tov::ceil), select<unary<vec1>>(&tov::ceil),
                                      select<unary<vec2>>(&tov::ceil), select<unary<vec3>>(&tov::ceil),
                                      select<unary<vec4>>(&tov::ceil)>("ceil", args...);
}

template <typename Policy, typename... Args>
void registerClamp(Args&&... args) {
    using tovjs::select;
    // Every clamp candidate takes three arguments of one type. So clamp(v, lo, hi) on a vector
    // needs bounds that are vectors of the same size; no candidate mixes a vector with number
    // bounds.
    Policy::template registerFunction<select<float (*)(float, float, float)>(&tov::clamp),
                                      select<ternary<vec1>>(&tov::clamp), select<ternary<vec2>>(&tov::clamp),
                                      select<ternary<vec3>>(&tov::clamp), select<ternary<vec4>>(&tov::clamp)>("clamp",
                                                                                                              args...);
}

template <typename Policy, typename... Args>
void registerInverse(Args&&... args) {
    // The matrix size picks the candidate: a Mat3 goes to inverse<float, 3>. Double matrices have
    // no candidate.
    Policy::template registerFunction<&tov::inverse<float, 2>, &tov::inverse<float, 3>, &tov::inverse<float, 4>>(
        "inverse", args...);
}

template <typename Policy, typename... Args>
void registerMax(Args&&... args) {
    using tovjs::select;
    // max, and min below, each take two values of one type: a pair of numbers or a pair of float
    // vectors of the same size.
    Policy::template registerFunction<select<float (*)(float, float)>(&tov::max), select<binary<vec1>>(&tov::max),
                                      select<binary<vec2>>(&tov::max), select<binary<vec3>>(&tov::max),
                                      select<binary<vec4>>(&tov::max)>("max", args...);
}

template <typename Policy, typename... Args>
void registerMin(Args&&... args) {
    using tovjs::select;
    Policy::template registerFunction<select<float (*)(float, float)>(&tov::min), select<binary<vec1>>(&tov::min),
                                      select<binary<vec2>>(&tov::min), select<binary<vec3>>(&tov::min),
                                      select<binary<vec4>>(&tov::min)>("min", args...);
}

template <typename Policy, typename... Args>
void registerOrtho(Args&&... args) {
    // ortho has one float candidate, and so does perspective, so their parameter lists are those
    // of the engine templates.
    Policy::template registerFunction<&tov::ortho<float>>("ortho", args...);
}

template <typename Policy, typename... Args>
void registerPerspective(Args&&... args) {
    Policy::template registerFunction<&tov::perspective<float>>("perspective", args...);
}

template <typename Policy, typename... Args>
void registerRotate(Args&&... args) {
    using tovjs::select;
    // The two candidates differ in their arguments. One number gives a 3x3 matrix, while a vec3
    // plus a number gives a 4x4 matrix.
    Policy::template registerFunction<select<mat3 (*)(float)>(&tov::rotate),
                                      select<mat4 (*)(vec3 const&, float)>(&tov::rotate)>("rotate", args...);
}

template <typename Policy, typename... Args>
void registerScale(Args&&... args) {
    // There is one float candidate, as for ortho.
    Policy::template registerFunction<&tov::scale<float>>("scale", args...);
}

template <typename Policy, typename... Args>
void registerTranslate(Args&&... args) {
    using tovjs::select;
    // The offset's size picks the result: a Vec2 gives a 3x3 matrix and a Vec3 gives a 4x4 matrix.
    Policy::template registerFunction<select<mat3 (*)(vec2 const&)>(&tov::translate),
                                      select<mat4 (*)(vec3 const&)>(&tov::translate)>("translate", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerCeil)
TOVJS_INSTANTIATE_STEP(core_module::registerClamp)
TOVJS_INSTANTIATE_STEP(core_module::registerInverse)
TOVJS_INSTANTIATE_STEP(core_module::registerMax)
TOVJS_INSTANTIATE_STEP(core_module::registerMin)
TOVJS_INSTANTIATE_STEP(core_module::registerOrtho)
TOVJS_INSTANTIATE_STEP(core_module::registerPerspective)
TOVJS_INSTANTIATE_STEP(core_module::registerRotate)
TOVJS_INSTANTIATE_STEP(core_module::registerScale)
TOVJS_INSTANTIATE_STEP(core_module::registerTranslate)
