// Script constructors: the tag that names one constructor signature of a script class, and the
// adapter that builds the native object and boxes it in a new shared handle.
#pragma once

#include <utility>

#include "core/ptr.h"

namespace tovjs {

// One script constructor of a class: its native parameter types, in order. A class lists one tag
// per constructor, in the order in which the overloads are tried.
template <typename... A>
struct Constructor {};

// Builds a T from the arguments and boxes it: the object first, then its control block {1, 0}.
template <typename T, typename... A>
tov::ptr<T> constructorFunc(A&&... args) {
    return tov::make_ptr<T>(std::forward<A>(args)...);
}

}  // namespace tovjs
