// Fuzz target: Buffer's text conversions through the real module in a script heap. The input
// bytes become a script string (bytes that the engine takes for a symbol included), then
// `new Buffer(text)` and `toString()`. Errors are fine; a crash, a symbol handed back to the
// script, or a round trip that changes a plain string's bytes is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <duktape.h>

#include "tovjs/module_info.h"
#include "tovjs/options.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

namespace {

[[noreturn]] void fatal(void*, char const*) { std::abort(); }

// One heap for the whole run, with the module's exports (which keep every prototype alive) and the
// Buffer constructor kept on its value stack at indexes 0 and 1.
duk_context* heap() {
    static tovjs::Options const options;
    static duk_context* const ctx = [] {
        duk_context* c = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
        duk_push_object(c);
        tovjs_module_info()->registerModule(c, options);
        duk_get_prop_string(c, -1, "Buffer");
        return c;
    }();
    return ctx;
}

// [Buffer text] -> [result]: the buffer made from the text, or an error.
duk_ret_t construct(duk_context* ctx, void*) {
    duk_new(ctx, 1);
    return 1;
}

// [buffer] -> [result]: its text, or an error.
duk_ret_t to_string(duk_context* ctx, void*) {
    duk_get_prop_string(ctx, -1, "toString");
    duk_swap_top(ctx, -2);
    duk_call_method(ctx, 0);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    duk_context* const ctx = heap();
    duk_dup(ctx, 1);
    duk_push_lstring(ctx, reinterpret_cast<char const*>(data), size);
    bool const symbol = duk_is_symbol(ctx, -1);
    if (duk_safe_call(ctx, construct, nullptr, 2, 1) == DUK_EXEC_SUCCESS &&
        duk_safe_call(ctx, to_string, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        if (!duk_is_string(ctx, -1) || duk_is_symbol(ctx, -1))
            std::abort();
        duk_size_t length = 0;
        char const* text = duk_get_lstring(ctx, -1, &length);
        if (!symbol && (length != size || (size && std::memcmp(text, data, size) != 0)))
            std::abort();
    }
    duk_set_top(ctx, 2);
    return 0;
}
