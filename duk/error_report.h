// Failures met by a host calling into the engine from outside any native function: the one-line
// text of a script error value, and the guard that runs native code registering into a heap (a
// module's registration) inside a protected call and keeps what it threw.
#pragma once

#include <cxxabi.h>

#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include <duktape.h>

#include "duk/text.h"

namespace duk {

namespace detail {

// One property of an error value, read inside a protected call: a getter may throw, and a thrown
// null or undefined has no properties at all.
struct ErrorPart {
    char const* key;
    std::string text = "-";
    bool isLineNumber = false;
};

// The value is on top of the stack (a safe call runs in the caller's value stack frame).
inline duk_ret_t readErrorPart(duk_context* ctx, void* userData) {
    auto& part = *static_cast<ErrorPart*>(userData);
    if (duk_is_null_or_undefined(ctx, -1))
        return 0;
    duk_get_prop_string(ctx, -1, part.key);
    if (duk_is_undefined(ctx, -1))
        return 0;
    if (part.isLineNumber) {
        part.text = std::to_string(duk_get_int(ctx, -1));
    } else if (duk_is_string(ctx, -1)) {
        part.text = native_text(ctx, -1).view();
    }
    return 0;
}

// Whether the exception being handled is the engine's own error unwinding (a script error on its
// way to the protected call that catches it). It has no public type to catch it by.
inline bool engineErrorInFlight() {
    std::type_info const* type = abi::__cxa_current_exception_type();
    return type && std::strcmp(type->name(), "22duk_internal_exception") == 0;
}

}  // namespace detail

// The one-line text of the script error value at `index`: fileName(lineNumber): name: message,
// with "-" for every part that is absent or cannot be read as a string.
inline std::string duktapeErrorToString(duk_context* ctx, int index) {
    index = duk_normalize_index(ctx, index);
    detail::ErrorPart name{"name"}, message{"message"}, fileName{"fileName"}, lineNumber{"lineNumber", "-", true};
    for (detail::ErrorPart* part : {&name, &message, &fileName, &lineNumber}) {
        duk_dup(ctx, index);
        duk_safe_call(ctx, detail::readErrorPart, part, 1, 1);
        duk_pop(ctx);
    }
    return fileName.text + "(" + lineNumber.text + "): " + name.text + ": " + message.text;
}

// A registration (a module's) run inside a protected call. A native exception is caught here,
// where the heap still exists, and its text copied: a binding error keeps its text in script-engine
// memory, which is gone once the caller, failing, has destroyed its heap. An exception of any other
// type is only noted: its destructor may be code of a module that is unloaded before the failure
// is reported, so the caller reports it in its own way.
struct registration_guard {
    std::string failure;   // the text of the std::exception the registration threw
    bool failed = false;   // it threw a std::exception
    bool unknown = false;  // it threw something else

    // Runs body(ctx) in a protected call that takes `nargs` values from the top of the stack and
    // leaves one result in their place. An engine error (a script error) ends the call: the result
    // is DUK_EXEC_ERROR and the error value is left in place of the result.
    template <typename Body>
    duk_int_t run(duk_context* ctx, duk_idx_t nargs, Body& body) {
        struct call {
            registration_guard* guard;
            Body* body;
        } state{this, &body};
        duk_safe_call_function const protect = [](duk_context* ctx, void* userData) -> duk_ret_t {
            auto& state = *static_cast<call*>(userData);
            try {
                (*state.body)(ctx);
            } catch (std::exception const& e) {
                state.guard->failure = e.what();
                state.guard->failed = true;
            } catch (...) {
                if (detail::engineErrorInFlight())
                    throw;
                state.guard->unknown = true;
            }
            return 0;
        };
        return duk_safe_call(ctx, protect, &state, nargs, 1);
    }
};

}  // namespace duk
