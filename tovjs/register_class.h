// The per-class registration bodies of a module. RegisterClass<Policy, T>::run holds the whole
// block of one script class, written once over the policy: the registration policy (DukModule)
// builds the script class from it, the documentation policy documents the same steps.
#pragma once

#include "duk/detail/function_wrapper.h"

namespace tovjs {

// Specialised once per class whose block is a body of its own:
//   template <typename Policy> struct RegisterClass<Policy, tov::buffer> {
//       template <typename... Args> static void run(Args&... args);
//   };
template <typename Policy, typename T>
struct RegisterClass;

// Picks one overload of an overloaded function as a template argument:
//   method<tovjs::select<void (tov::render_context::*)(tov::ptr<tov::program>)>(&tov::render_context::use)>
template <typename Sig>
constexpr Sig select(Sig f) noexcept {
    return f;
}

// The accessors of a data member m: a reference to it, and assignment of it (a handle member then
// shares the assigned object).
template <auto m>
inline constexpr auto memberGetter = &duk::detail::prop_getter<m>;
template <auto m>
inline constexpr auto memberSetter = &duk::detail::prop_setter<m>;

}  // namespace tovjs
