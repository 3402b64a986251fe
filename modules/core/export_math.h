// Blocks of the math value classes: the sixteen vector classes (Vec, DVec, IVec, UVec of 1 to 4
// components), the six matrix classes (Mat2-4, DMat2-4) and the six rectangle classes (Rect2-4,
// DRect2-4). Each block is one template over the element type and size; export_vec.cpp,
// export_dvec.cpp, export_ivec.cpp, export_uvec.cpp, export_mat.cpp and export_rect.cpp instantiate
// them for the walk's places of the exports order.
//
// Every arithmetic method binds the engine's own operator or function (core/vec.h, core/mat.h), so
// scripts get the engine's results to the bit; a vector or matrix result becomes a new object.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "core/mat.h"
#include "core/rect.h"
#include "core/vec.h"
#include "modules/core/export.h"

namespace tovjs {

// Matrix.get(i, j) and Matrix.set(i, j, value): the element stored at i * R + j, that is row j of
// column i. An index out of range is refused before anything is read or written.
template <typename T, std::size_t R, std::size_t C>
T mat_getter(tov::mat_t<T, R, C> const& m, unsigned long long i, unsigned long long j) {
    if (i >= C || j >= R)
        throw tov::range_error("Out-of-bounds matrix access.");
    return m[i * R + j];
}

template <typename T, std::size_t R, std::size_t C>
void mat_setter(tov::mat_t<T, R, C>& m, unsigned long long i, unsigned long long j, T const& value) {
    if (i >= C || j >= R)
        throw tov::range_error("Out-of-bounds matrix access.");
    m[i * R + j] = value;
}

namespace detail {

template <typename T, std::size_t>
using repeat = T;

// The constructors of a vector class: (), one vector of each element type with the same size, then
// one to N numbers.
template <typename Policy, typename T, std::size_t N, typename Counts = std::make_index_sequence<N>>
struct vec_class;

template <typename Policy, typename T, std::size_t N, std::size_t... K>
struct vec_class<Policy, T, N, std::index_sequence<K...>> {
    template <std::size_t Count, typename Seq = std::make_index_sequence<Count>>
    struct numbers;
    template <std::size_t Count, std::size_t... I>
    struct numbers<Count, std::index_sequence<I...>> {
        using type = Constructor<repeat<T, I>...>;
    };

    using type = Class<Policy, tov::vec_t<T, N>, Constructor<>, Constructor<tov::vec_t<float, N> const&>,
                       Constructor<tov::vec_t<double, N> const&>, Constructor<tov::vec_t<int, N> const&>,
                       Constructor<tov::vec_t<unsigned int, N> const&>, typename numbers<K + 1>::type...>;
};

// One component name: an accessor pair over the union member m.
template <auto m, typename Cls>
void component(Cls& cls, std::string_view name) {
    cls.template property<memberGetter<m>, memberSetter<m>>(name);
}

}  // namespace detail

// One vector class: constructors, the component properties in their order, then the methods in
// alphabetical order (the geometric ones on the floating classes only).
template <typename Policy, typename T, std::size_t N, typename... Args>
void registerVec(std::string_view name, Args&&... args) {
    using V = tov::vec_t<T, N>;
    typename detail::vec_class<Policy, T, N>::type cls(name, args...);

    detail::component<&V::x>(cls, "x");
    if constexpr (N == 2) {
        detail::component<&V::y>(cls, "y");
        detail::component<&V::s>(cls, "s");
        detail::component<&V::t>(cls, "t");
    } else if constexpr (N >= 3) {
        detail::component<&V::y>(cls, "y");
        detail::component<&V::z>(cls, "z");
        if constexpr (N == 4)
            detail::component<&V::w>(cls, "w");
        detail::component<&V::r>(cls, "r");
        detail::component<&V::g>(cls, "g");
        detail::component<&V::b>(cls, "b");
        if constexpr (N == 4)
            detail::component<&V::a>(cls, "a");
        detail::component<&V::s>(cls, "s");
        detail::component<&V::t>(cls, "t");
        detail::component<&V::p>(cls, "p");
        if constexpr (N == 4)
            detail::component<&V::q>(cls, "q");
    }

    using binary = V (*)(V const&, V const&);
    using scalar = V (*)(V const&, T);
    using unary = V (*)(V const&);
    using index = T const& (V::*)(unsigned long long) const;
    cls.template method<select<binary>(&tov::operator+), select<scalar>(&tov::operator+)>("add")
        .template method<select<binary>(&tov::operator/), select<scalar>(&tov::operator/)>("div");
    if constexpr (std::is_floating_point_v<T>)
        cls.template method<&tov::dot<T, N>>("dot");
    cls.template method<select<index>(&V::operator[])>("get");
    if constexpr (std::is_floating_point_v<T>)
        cls.template method<&tov::length<T, N>>("length").template method<&tov::length2<T, N>>("length2");
    cls.template method<select<binary>(&tov::operator*), select<scalar>(&tov::operator*)>("mul")
        .template method<select<unary>(&tov::operator-)>("neg");
    if constexpr (std::is_floating_point_v<T>)
        cls.template method<&tov::normalize<T, N>>("normalize").template method<&tov::reflect<T, N>>("reflect");
    cls.template method<select<binary>(&tov::operator-), select<scalar>(&tov::operator-)>("sub");
}

// One square matrix class: constructors (), (diagonal), (float matrix), (double matrix); methods
// mul (matrix, column vector, scalar), get and set.
template <typename Policy, typename T, std::size_t N, typename... Args>
void registerMat(std::string_view name, Args&&... args) {
    using M = tov::mat_t<T, N, N>;
    using V = tov::vec_t<T, N>;
    Class<Policy, M, Constructor<>, Constructor<T>, Constructor<tov::mat_t<float, N, N> const&>,
          Constructor<tov::mat_t<double, N, N> const&>>
    cls(name, args...);
    cls.template method<select<M (*)(M const&, M const&)>(&tov::operator*),
                        select<V (*)(M const&, V const&)>(&tov::operator*),
                        select<M (*)(M const&, T)>(&tov::operator*)>("mul")
        .template method<&mat_getter<T, N, N>>("get")
        .template method<&mat_setter<T, N, N>>("set");
}

// One rectangle class: constructors () (both corners empty) and (corner, corner) (each copied into
// a new vector); the corners a and b are shared with the vectors scripts read or assign.
template <typename Policy, template <typename> typename RectT, typename T, typename... Args>
void registerRect(std::string_view name, Args&&... args) {
    using R = RectT<T>;
    using V = typename R::vec_type;
    Class<Policy, R, Constructor<>, Constructor<V const&, V const&>> cls(name, args...);
    cls.template property<memberGetter<&R::a>, memberSetter<&R::a>>("a")
        .template property<memberGetter<&R::b>, memberSetter<&R::b>>("b");
}

}  // namespace tovjs
