// Fuzz target: text between native code and scripts, through the real module in a script heap.
// The input bytes are native text: pushed as a script string they must become well-formed engine
// text (so that no position of it is a Symbol's marker byte) equal to what the engine's own
// TextDecoder makes of them, and valid UTF-8 must come back unchanged as native text. The engine
// text then goes through `new Buffer(text)` and `toString()`, which must give it back; and the input
// bytes taken as a string just as they are (as the engine may hold text in forms of its own) must
// come out of a Buffer well-formed too. A crash or a broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <duktape.h>

#include "duk/text.h"
#include "tests/support/fuzz_heap_limit.h"
#include "tovjs/module_info.h"
#include "tovjs/options.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

namespace {

[[noreturn]] void fatal(void*, char const*) { std::abort(); }

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Stack slots of the one heap: the module's exports (which keep every prototype alive), the Buffer
// constructor and a function decoding a Uint8Array with the engine's TextDecoder.
constexpr duk_idx_t buffer_class = 1;
constexpr duk_idx_t engine_decoder = 2;
constexpr duk_idx_t fixed_slots = 3;

duk_context* heap() {
    static tovjs::Options const options;
    static duk_context* const ctx = [] {
        duk_context* c = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
        duk_push_object(c);
        tovjs_module_info()->registerModule(c, options);
        duk_get_prop_string(c, -1, "Buffer");
        duk_eval_string(c, "(function (b) { return new TextDecoder('utf-8', {ignoreBOM: true}).decode(b); })");
        return c;
    }();
    return ctx;
}

std::string_view view(duk_context* ctx, duk_idx_t index) {
    duk_size_t size = 0;
    char const* p = duk_get_lstring(ctx, index, &size);
    check(p != nullptr);
    return {p, size};
}

// Well-formed engine text: ASCII and valid 2- and 3-byte sequences, surrogates included; nothing
// longer, no stray continuation byte, no 0xFF.
bool is_engine_form(std::string_view s) {
    auto const* p = reinterpret_cast<unsigned char const*>(s.data());
    auto const* const end = p + s.size();
    while (p != end) {
        unsigned char const lead = *p;
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
        if (length == 0 || static_cast<std::size_t>(end - p) < length)
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        if (lead == 0xE0 && p[1] < 0xA0)
            return false;  // overlong
        p += length;
    }
    return true;
}

bool is_valid_utf8(std::string_view s) {
    auto const* p = reinterpret_cast<unsigned char const*>(s.data());
    auto const* const end = p + s.size();
    while (p != end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        duk::detail::utf8_unit const unit = duk::detail::decode_utf8(p, end);
        if (unit.code == duk::detail::ill_formed)
            return false;
        p += unit.length;
    }
    return true;
}

// [Buffer text] -> [buffer] or an error.
duk_ret_t construct(duk_context* ctx, void*) {
    duk_new(ctx, 1);
    return 1;
}

// [buffer] -> [buffer, its text] or an error.
duk_ret_t to_string(duk_context* ctx, void*) {
    duk_get_prop_string(ctx, -1, "toString");
    duk_dup(ctx, -2);
    duk_call_method(ctx, 0);
    return 2;
}

// [buffer] -> [buffer, its size].
duk_ret_t size_of(duk_context* ctx, void*) {
    duk_get_prop_string(ctx, -1, "size");
    duk_dup(ctx, -2);
    duk_call_method(ctx, 0);
    return 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    duk_context* const ctx = heap();
    std::string_view const native(reinterpret_cast<char const*>(data), size);

    // Native text pushed: well-formed, as the engine decodes it, valid UTF-8 unchanged.
    duk::push_text(ctx, native);
    duk_idx_t const text = duk_get_top_index(ctx);
    check(!duk_is_symbol(ctx, text) && is_engine_form(view(ctx, text)));
    check(view(ctx, text) == duk::engine_form(native));
    duk_dup(ctx, engine_decoder);
    void* const copy = duk_push_fixed_buffer(ctx, size);
    if (size > 0)
        std::memcpy(copy, data, size);
    duk_push_buffer_object(ctx, -1, 0, size, DUK_BUFOBJ_UINT8ARRAY);
    duk_remove(ctx, -2);
    duk_call(ctx, 1);
    check(duk_strict_equals(ctx, -1, text));
    duk_pop(ctx);
    std::string const back = duk::native_form(view(ctx, text));
    if (is_valid_utf8(native))
        check(back == native);

    // Through the module: the buffer holds the text as UTF-8 and gives the same text back.
    duk_dup(ctx, buffer_class);
    duk_dup(ctx, text);
    check(duk_safe_call(ctx, construct, nullptr, 2, 1) == DUK_EXEC_SUCCESS);
    check(duk_safe_call(ctx, size_of, nullptr, 1, 2) == DUK_EXEC_SUCCESS);
    check(duk_get_uint(ctx, -1) == back.size());
    duk_pop(ctx);
    check(duk_safe_call(ctx, to_string, nullptr, 1, 2) == DUK_EXEC_SUCCESS);
    check(duk_strict_equals(ctx, -1, text));

    // The bytes as they are, a string of the engine's own forms: a Symbol is refused; anything
    // else comes out of a Buffer well-formed.
    duk_set_top(ctx, fixed_slots);
    duk_dup(ctx, buffer_class);
    duk_push_lstring(ctx, native.data(), native.size());
    bool const symbol = duk_is_symbol(ctx, -1);
    if (duk_safe_call(ctx, construct, nullptr, 2, 1) == DUK_EXEC_SUCCESS) {
        check(!symbol);
        check(duk_safe_call(ctx, to_string, nullptr, 1, 2) == DUK_EXEC_SUCCESS);
        check(duk_is_string(ctx, -1) && !duk_is_symbol(ctx, -1) && is_engine_form(view(ctx, -1)));
    } else {
        check(symbol);
    }
    duk_set_top(ctx, fixed_slots);
    return 0;
}
