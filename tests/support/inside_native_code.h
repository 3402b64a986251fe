// A native function for tests of where finalizers run: inside(fn[, failure]) calls fn as native
// code runs script code of its own accord (not marked as script code that native code calls on
// purpose: objects that die in fn wait for the call to end, as those that die at an allocation of
// native code do), then returns fn's result, or fails: "engine" with an error the engine raises,
// "native" with a native exception.
#pragma once

#include <stdexcept>
#include <string_view>

#include <duktape.h>

#include "duk/detail/script_exception.h"

namespace tovra_test {

inline duk_ret_t inside_native_code(duk_context* ctx) {
    return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
        duk_require_function(ctx, 0);
        std::string_view const failure = duk_is_string(ctx, 1) ? duk_get_string(ctx, 1) : "";
        duk_dup(ctx, 0);
        if (duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS)
            duk::detail::throw_script_error(ctx);
        if (failure == "engine")
            return duk_error(ctx, DUK_ERR_ERROR, "failed inside native code");
        if (failure == "native")
            throw std::runtime_error("failed inside native code");
        return 1;
    });
}

}  // namespace tovra_test
