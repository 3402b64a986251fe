// The module functions `finalize` and `clone`: a script's handles on the native record of any
// wrapped object. Both take exactly one argument.
#pragma once

#include <duktape.h>

namespace core_module {

// Destroys the native value of a wrapped object (or the callable of a native function) now;
// true when something was destroyed.
duk_ret_t finalize(duk_context* ctx);

// A new object holding a copy of the argument's native value; any other value is returned as is.
duk_ret_t clone(duk_context* ctx);

}  // namespace core_module
