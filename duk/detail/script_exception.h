// Carrying a script error through native code. A failed protected call into script (an iterator's
// next(), a Symbol.iterator method) is turned into a native exception that holds the error value
// itself, so every handle and container on the way out is released by ordinary unwinding while no
// engine error is in flight; the native function boundary then throws the same value again.
// The same boundary turns every other std::exception into a script error carrying its text, raised
// like the layer's own TypeErrors (throwESError) with the calling script's file and line.
#pragma once

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <typeinfo>

#include "duk/error.h"
#include "duk/native_calls.h"
#include "duk/safe_handle.h"
#include "duk/text.h"

namespace duk::detail {

// Source positions that the layer gives some of its errors (as the engine's file name and line of
// the place that raised them). Scripts and tools see them, in error objects and tracebacks, and may
// match them: they are fixed observable values, not references to this file or to any line of a
// source file.
// The TypeErrors and Errors raised at a native function boundary (throwESError).
inline constexpr char boundary_error_file[] = "duk/detail/function_wrapper.h";
inline constexpr duk_int_t boundary_error_line = 61;
// The TypeError of a callable made by duk::as_function that is given arguments.
inline constexpr char no_arguments_error_file[] = "duk/detail/type_traits.h";
inline constexpr duk_int_t no_arguments_error_line = 370;

class script_exception : public es_error {
public:
    // Takes the error value on top of the stack (it is popped).
    explicit script_exception(duk_hthread* ctx) : es_error(ctx, -1), box(make_box(ctx)) {}

    // Pushes the carried value, unchanged.
    void push_value(duk_hthread* on) const {
        box.push(on);
        duk_get_prop_index(on, -1, 0);
        duk_remove(on, -2);
    }

private:
    // The value may be a primitive, which a handle cannot hold: it is kept in a one-element array.
    static safe_handle make_box(duk_hthread* ctx) {
        duk_push_bare_array(ctx);
        duk_swap_top(ctx, -2);
        duk_put_prop_index(ctx, -2, 0);
        safe_handle h = safe_handle::from_stack(ctx, -1);
        duk_pop(ctx);
        return h;
    }

    safe_handle box;
};

// Throws the error value on top of the stack (left by a failed duk_pcall) as a native exception.
[[noreturn]] inline void throw_script_error(duk_hthread* ctx) { throw script_exception(ctx); }

// Raises a script error of the given code whose "message" is the string on top of the stack and
// whose "fileName" and "lineNumber" are those of the nearest script function on the call stack
// (normally the caller); only "message" without one.
[[noreturn]] inline void throw_at_caller(duk_hthread* ctx, int code) {
    duk_idx_t const message = duk_get_top(ctx) - 1;
    duk_idx_t const base = message + 1;
    duk_int_t line = 0;
    bool found = false;
    for (duk_int_t level = -1;; --level) {
        duk_inspect_callstack_entry(ctx, level);
        if (duk_is_undefined(ctx, -1)) {
            duk_pop(ctx);
            break;
        }
        if (duk_get_prop_string(ctx, -1, "lineNumber"))
            line = duk_to_int(ctx, -1);
        duk_pop(ctx);
        if (duk_get_prop_string(ctx, -1, "function") && duk_get_prop_string(ctx, -1, "fileName") &&
            duk_to_string(ctx, -1)) {
            found = true;  // [... entry function fileName]: the name stays on the stack
            break;
        }
        duk_set_top(ctx, base);
    }
    duk_push_error_object_raw(ctx, code, boundary_error_file, boundary_error_line, nullptr);
    if (found) {
        duk_push_int(ctx, line);
        duk_put_prop_string(ctx, -2, "lineNumber");
        duk_dup(ctx, -2);
        duk_put_prop_string(ctx, -2, "fileName");
    }
    duk_dup(ctx, message);
    duk_put_prop_string(ctx, -2, "message");
    duk_throw_raw(ctx);
    std::abort();  // not reached: the engine's throw does not return
}

// throw_at_caller with a native message, pushed as every native text is (duk::push_text).
[[noreturn]] inline void throwESError(duk_hthread* ctx, int code, std::string_view message) {
    push_text(ctx, message);
    throw_at_caller(ctx, code);
}

// The engine's own fatal exception (thrown only when no fatal handler is installed) is a
// std::runtime_error too; it must never be turned into a catchable script error.
inline bool is_engine_fatal(std::exception const& e) noexcept {
    return std::strcmp(typeid(e).name(), "20duk_fatal_exception") == 0;
}

// Thrown by a native function's body for the layer's own TypeError, raised at the caller by the
// function's boundary (guarded_call, through throwESError) once its native work is over. The
// message lives as long as the program (a literal).
struct caller_type_error {
    std::string_view message;
};

// Runs the body of a native function, marked as a running native call (duk/native_calls.h).
// The finalizers that came due meanwhile run when the outermost one is over, before it returns to
// its caller or raises its error: a carried script error is thrown again unchanged; a
// caller_type_error becomes a TypeError, and any other std::exception a script Error whose message
// is the exception's text, with the caller's file and line (the text is pushed as every native
// text is: it may carry any bytes, such as a file name read from an asset). All are thrown after
// the native exception has been destroyed. An error the engine raises inside the body (a Duktape
// error) passes through, and what came due runs once the engine has caught it.
template <typename Body>
duk_ret_t guarded_call(duk_hthread* ctx, Body&& body) {
    native_call_scope scope(ctx);
    bool rethrow_value = false;
    std::string_view type_error;
    try {
        duk_ret_t const results = body();
        scope.leave();
        return results;
    } catch (script_exception const& e) {
        e.push_value(ctx);
        rethrow_value = true;
    } catch (caller_type_error const& e) {
        type_error = e.message;
    } catch (std::exception const& e) {
        if (is_engine_fatal(e))
            throw;
        push_text(ctx, e.what());
    }
    scope.leave();
    if (rethrow_value) {
        duk_throw_raw(ctx);
        std::abort();  // not reached: the engine's throw does not return
    }
    if (!type_error.empty())
        throwESError(ctx, DUK_ERR_TYPE_ERROR, type_error);
    throw_at_caller(ctx, DUK_ERR_ERROR);
}

}  // namespace duk::detail
