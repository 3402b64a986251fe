// What a script module includes to write its vocabulary walk once over a policy: the list of
// policies every walk runs with, the forms that instantiate a block of the walk for all of them,
// the class object alias and the small helpers the blocks use.
//
// A walk is a function template processModule<Policy>(args...) calling blocks in the order of the
// exports object. A block is either the body of one class, RegisterClass<Policy, T>::run(args...),
// or a step function template <typename Policy, typename... Args> void step(Args&&... args). Blocks
// take the policy's arguments as forwarding references; the walk passes them on as lvalues, so
// every policy instantiates one form of each block. A block defined in its own source file is
// instantiated there, for every policy, with one line:
//   TOVJS_INSTANTIATE_CLASS(tov::buffer)
//   TOVJS_INSTANTIATE_STEP(my_module::registerPrint)
//   TOVJS_INSTANTIATE_STEP(my_module::registerFsObject, tovjs::Options const&)   (leading parameters)
#pragma once

#include <functional>

#include "tovjs/bound_signature.h"
#include "tovjs/constructor.h"
#include "tovjs/duk_doc_gen.h"
#include "tovjs/duk_module.h"
#include "tovjs/options.h"
#include "tovjs/register_class.h"

// X(Policy, (the arguments its walk steps receive, as lvalue references), ...) once per policy.
// Adding a policy here applies it to every module.
#define TOVJS_POLICIES(X, ...)                              \
    X(tovjs::DukModule, (duk_hthread*&, int&), __VA_ARGS__) \
    X(tovjs::DukDocGen, (std::reference_wrapper<tovjs::DukDocBuilder>&), __VA_ARGS__)

#define TOVJS_UNPAREN(...) __VA_ARGS__

#define TOVJS_INSTANTIATE_CLASS_FOR(Policy, ArgTypes, ...) \
    template void tovjs::RegisterClass<Policy, __VA_ARGS__>::run<TOVJS_UNPAREN ArgTypes>(TOVJS_UNPAREN ArgTypes);
// Instantiates RegisterClass<Policy, T>::run for every policy.
#define TOVJS_INSTANTIATE_CLASS(...) TOVJS_POLICIES(TOVJS_INSTANTIATE_CLASS_FOR, __VA_ARGS__)

#define TOVJS_INSTANTIATE_STEP_FOR(Policy, ArgTypes, step, ...) \
    template void step<Policy, TOVJS_UNPAREN ArgTypes>(__VA_ARGS__ __VA_OPT__(, ) TOVJS_UNPAREN ArgTypes);
// Instantiates step<Policy>(leading..., args...) for every policy.
#define TOVJS_INSTANTIATE_STEP(...) TOVJS_POLICIES(TOVJS_INSTANTIATE_STEP_FOR, __VA_ARGS__)

// Declares the block of a class whose body holds nothing but run (inside namespace tovjs):
//   TOVJS_DECLARE_CLASS(tov::window)
#define TOVJS_DECLARE_CLASS(...)                \
    template <typename Policy>                  \
    struct RegisterClass<Policy, __VA_ARGS__> { \
        template <typename... Args>             \
        static void run(Args&&... args);        \
    };

namespace tovjs {

// The policy's class object for T with the given constructor tags, started by
//   Class<Policy, T, Constructor<A...>...> cls("Name", args...);
template <typename Policy, typename T, typename... Constructors>
using Class = typename Policy::template Class<T, Constructors...>;

}  // namespace tovjs
