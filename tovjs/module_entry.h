// The entry of a script module: one line at file scope, after the module's walk,
//   TOVJS_MODULE("tovra-sample", sample_module::processModule)
// defines the module's registerModule and generateDoc and the exported function tovjs_module_info
// returning the module record {name, registerModule, generateDoc} that the host loads.
//
// The walk is a function template over the policy, taking the host's settings first:
//   template <typename Policy, typename... Args>
//   void processModule(tovjs::Options const& options, Args&&... args);
// registerModule runs it with the registration policy over the host's settings and the exports
// object on top of the stack (args: the context and -1). generateDoc runs it with the documentation
// policy over default settings, so that the reference does not depend on the project, handing the
// builder to every block as std::reference_wrapper<tovjs::DukDocBuilder> (the form that
// TOVJS_INSTANTIATE_CLASS and TOVJS_INSTANTIATE_STEP instantiate in other files).
//
// A third argument names a function void(duk_context*, tovjs::Options const&) that registerModule
// calls after the walk, for what registration does beyond it: script functions that have no
// reference entry, module state taken from the settings.
#pragma once

#include <functional>

#include "tovjs/duk_doc_builder.h"
#include "tovjs/module_info.h"
#include "tovjs/module_walk.h"
#include "tovjs/options.h"

#define TOVJS_MODULE(name, walk, ...)                                                                  \
    namespace {                                                                                        \
    void registerModule(duk_context* ctx, ::tovjs::Options const& options) {                           \
        walk< ::tovjs::DukModule>(options, ctx, -1);                                                   \
        __VA_OPT__(__VA_ARGS__(ctx, options);)                                                         \
    }                                                                                                  \
    void generateDoc(::tovjs::DukDocBuilder& builder) {                                                \
        walk< ::tovjs::DukDocGen>(::tovjs::Options{}, std::ref(builder));                              \
    }                                                                                                  \
    }                                                                                                  \
    extern "C" __attribute__((visibility("default"))) ::tovjs::ModuleInfo const* tovjs_module_info() { \
        static constexpr ::tovjs::ModuleInfo moduleInfo{name, registerModule, generateDoc};            \
        return &moduleInfo;                                                                            \
    }
