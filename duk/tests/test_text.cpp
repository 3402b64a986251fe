// Text between native code and the engine: the conversion table both ways (checked against the
// engine's own TextDecoder), and every way the binding layer hands text over: results, error
// texts, parameters and captured script errors. No text a script gets may hold a Symbol's marker
// byte at any position, since any position can be sliced to the front.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "duk/text.h"
#include "heap.h"

namespace {

// Each byte becomes two lowercase hex digits, with single spaces between bytes, so a failed
// expectation shows the exact bytes. For example, "A\xff" gives "41 ff", and an empty input gives
// an empty result.
std::string hex(std::string_view s) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty())
            out += ' ';
        // The high nibble comes first: for 0xff, c >> 4 is 15 and picks 'f'.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Bytes from a text of hex pairs and quoted ASCII runs: "41 ff 'abc' 00".
std::string bytes(std::string_view spec) {
    std::string out;
    // Each token is a space, which is skipped; a quoted run, which is copied verbatim; or exactly
    // two hex digits. The spec must be well-formed, with every quote closed and every hex token
    // two digits long.
    for (std::size_t i = 0; i < spec.size();) {
        if (spec[i] == ' ') {
            ++i;
        } else if (spec[i] == '\'') {
            // Both quotes are left out of the run. For "'ab' 00", close is 3, so "ab" is appended
            // and i moves to 4, just past the closing quote.
            std::size_t const close = spec.find('\'', i + 1);
            out.append(spec.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // The two digits are read in base 16, so "ff" gives 255 and is stored as the byte
            // 0xff.
            out += static_cast<char>(std::stoi(std::string(spec.substr(i, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// The bytes are an 'A', then two FF bytes, then a name. A slice starting one byte in would begin
// with FF, which the engine reads as a hidden Symbol. The tests expect each FF to reach scripts as
// U+FFFD.
constexpr char key_bytes[] = "41 ff ff 'dukcpp_objInfo'";

// Whether some position of the string at `index` starts a Symbol (a slice from there is one).
bool some_slice_is_a_symbol(duk_context* ctx, duk_idx_t index) {
    // The index is made absolute first because every duk_dup below pushes a value, which would
    // shift a negative index by one.
    index = duk_normalize_index(ctx, index);
    auto const length = static_cast<duk_size_t>(duk_get_length(ctx, index));
    // For each character offset i, the slice [i, length) is made and tested. An empty string tests
    // nothing and gives false.
    for (duk_size_t i = 0; i < length; ++i) {
        duk_dup(ctx, index);
        duk_substring(ctx, -1, i, length);
        // The result is read before the pop, so the stack ends as it began on both return paths.
        bool const symbol = duk_is_symbol(ctx, -1);
        duk_pop(ctx);
        if (symbol)
            return true;
    }
    return false;
}

// Each test gets a fresh heap, and h.ctx is its context.
struct text : ::testing::Test {
    duk_test::heap h;

    // The string at the top as its engine bytes; popped.
    std::string pop_bytes() {
        duk_size_t size = 0;
        // For a value that is no string, p is null and size stays 0, so the result is empty. The
        // explicit size keeps embedded NUL bytes.
        char const* p = duk_get_lstring(h.ctx, -1, &size);
        std::string out(p ? p : "", size);
        duk_pop(h.ctx);
        return out;
    }

    // What the engine's TextDecoder makes of the bytes (a leading BOM kept, as native text keeps it).
    std::string engine_decoding(std::string const& native) {
        // ignoreBOM: true keeps a leading EF BB BF as U+FEFF, matching the "U+FFFD and a BOM stay"
        // case.
        duk_eval_string(h.ctx, "(function (b) { return new TextDecoder('utf-8', {ignoreBOM: true}).decode(b); })");
        void* data = duk_push_fixed_buffer(h.ctx, native.size());
        std::copy(native.begin(), native.end(), static_cast<char*>(data));
        // The Uint8Array view covers the whole copied buffer. The plain buffer is then removed, so
        // the stack holds the function and one argument for duk_call, which replaces both with the
        // decoded string.
        duk_push_buffer_object(h.ctx, -1, 0, native.size(), DUK_BUFOBJ_UINT8ARRAY);
        duk_remove(h.ctx, -2);
        duk_call(h.ctx, 1);
        return pop_bytes();
    }
};

// Native text to the engine's form. `valid`: well-formed UTF-8, which comes back unchanged.
TEST_F(text, native_text_becomes_well_formed_engine_text) {
    // native and engine are specs for bytes(). valid marks input that must survive a trip to the
    // engine's form and back.
    struct {
        char const* name;
        char const* native;
        char const* engine;
        bool valid;
    } const cases[] = {
        {"empty", "", "", true},
        {"ASCII", "'Abc'", "'Abc'", true},
        {"embedded NUL", "61 00 62", "61 00 62", true},
        {"2 bytes", "c2 80 c3 a9 df bf", "c2 80 c3 a9 df bf", true},
        {"3 bytes", "e0 a0 80 e2 82 ac ed 9f bf ee 80 80 ef bf bf", "e0 a0 80 e2 82 ac ed 9f bf ee 80 80 ef bf bf",
         true},
        {"U+FFFD and a BOM stay", "ef bf bd ef bb bf", "ef bf bd ef bb bf", true},
        {"4 bytes: U+1F600", "f0 9f 98 80", "ed a0 bd ed b8 80", true},
        {"4 bytes: U+10000", "f0 90 80 80", "ed a0 80 ed b0 80", true},
        {"4 bytes: U+10FFFF", "f4 8f bf bf", "ed af bf ed bf bf", true},
        {"4 bytes among ASCII", "'a' f0 9f 98 80 'b'", "'a' ed a0 bd ed b8 80 'b'", true},
        {"overlong 2 bytes", "c0 80 c1 bf", "ef bf bd ef bf bd ef bf bd ef bf bd", false},
        {"overlong 3 bytes", "e0 80 80", "ef bf bd ef bf bd ef bf bd", false},
        {"overlong 3 bytes, highest", "e0 9f bf", "ef bf bd ef bf bd ef bf bd", false},
        {"overlong 4 bytes", "f0 8f bf bf", "ef bf bd ef bf bd ef bf bd ef bf bd", false},
        {"high surrogate in UTF-8", "ed a0 80", "ef bf bd ef bf bd ef bf bd", false},
        {"low surrogate in UTF-8", "ed bf bf", "ef bf bd ef bf bd ef bf bd", false},
        {"a pair in the engine's form", "ed a0 bd ed b8 80", "ef bf bd ef bf bd ef bf bd ef bf bd ef bf bd ef bf bd",
         false},
        {"above U+10FFFF", "f4 90 80 80", "ef bf bd ef bf bd ef bf bd ef bf bd", false},
        {"lead F5", "f5 80 80 80", "ef bf bd ef bf bd ef bf bd ef bf bd", false},
        {"5-byte form", "f8 88 80 80 80", "ef bf bd ef bf bd ef bf bd ef bf bd ef bf bd", false},
        {"cut short at the end: 2 bytes", "'a' c3", "'a' ef bf bd", false},
        {"cut short at the end: 3 bytes", "'a' e2 82", "'a' ef bf bd", false},
        {"cut short at the end: 4 bytes", "'a' f0 9f 98", "'a' ef bf bd", false},
        {"cut short by ASCII", "e2 82 'x' f0 9f 'y'", "ef bf bd 'x' ef bf bd 'y'", false},
        {"cut short by a lead byte", "c3 c3 a9", "ef bf bd c3 a9", false},
        {"stray continuation bytes", "'A' 80 81 82 bf 'B'", "'A' ef bf bd ef bf bd ef bf bd ef bf bd 'B'", false},
        {"FF and FE", "ff fe", "ef bf bd ef bf bd", false},
        {"Symbol markers", "80 'x' 81 'x' 82", "ef bf bd 'x' ef bf bd 'x' ef bf bd", false},
        {"hidden Symbol marker first", "ff 'x'", "ef bf bd 'x'", false},
        {"a hidden key after one character", key_bytes, "41 ef bf bd ef bf bd 'dukcpp_objInfo'", false},
        {"valid text after an invalid byte", "ff f0 9f 98 80", "ef bf bd ed a0 bd ed b8 80", false},
    };
    // Each case is checked four ways: engine_form directly, the engine's TextDecoder, push_text,
    // and for valid input a round trip. For U+1F600, 0x1F600 - 0x10000 = 0xF600, the high half is
    // 0xD800 + 0x3D = 0xD83D (ed a0 bd), and the low half is 0xDC00 + 0x200 = 0xDE00 (ed b8 80).
    for (auto const& c : cases) {
        std::string const native = bytes(c.native);
        std::string const expected = hex(bytes(c.engine));
        EXPECT_EQ(hex(duk::engine_form(native)), expected) << c.name;
        EXPECT_EQ(hex(engine_decoding(native)), expected) << c.name << ": the engine's own decoder";
        duk::push_text(h.ctx, native);
        // The pushed string is checked while it is still on the stack; pop_bytes then removes it.
        EXPECT_FALSE(some_slice_is_a_symbol(h.ctx, -1)) << c.name;
        EXPECT_EQ(hex(pop_bytes()), expected) << c.name << ": pushed";
        // Ill-formed input turns into U+FFFD, so only valid input can come back unchanged.
        if (c.valid) {
            EXPECT_EQ(hex(duk::native_form(duk::engine_form(native))), hex(native)) << c.name << ": round trip";
        }
    }
    // Every value these helpers pushed was popped, so the stack must be empty.
    EXPECT_EQ(duk_get_top(h.ctx), 0);
}

// Engine text to native UTF-8: surrogate pairs become 4-byte sequences; nothing else changes.
TEST_F(text, surrogate_pairs_become_four_byte_sequences) {
    struct {
        char const* name;
        char const* engine;
        char const* native;
    } const cases[] = {
        {"ASCII and NUL", "'a' 00 'b'", "'a' 00 'b'"},
        {"U+1F600", "ed a0 bd ed b8 80", "f0 9f 98 80"},
        {"U+10000", "ed a0 80 ed b0 80", "f0 90 80 80"},
        {"U+10FFFF", "ed af bf ed bf bf", "f4 8f bf bf"},
        {"among text", "'a' ed a0 bd ed b8 80 c3 a9 ed a0 bd ed b8 81", "'a' f0 9f 98 80 c3 a9 f0 9f 98 81"},
        {"lone high surrogate", "'a' ed a0 80 'b'", "'a' ed a0 80 'b'"},
        {"lone low surrogate", "ed b0 80", "ed b0 80"},
        {"low before high", "ed b0 80 ed a0 80", "ed b0 80 ed a0 80"},
        {"two highs, then a low", "ed a0 80 ed a0 bd ed b8 80", "ed a0 80 f0 9f 98 80"},
        {"a pair cut short", "ed a0 bd ed b8", "ed a0 bd ed b8"},
        {"no surrogate: U+D7FF", "ed 9f bf ed b8 80", "ed 9f bf ed b8 80"},
        {"a 4-byte sequence the engine made itself", "f0 9f 98 80", "f0 9f 98 80"},
    };
    // native_form is a pure byte conversion and needs no heap. In "two highs, then a low", the
    // first ED A0 80 is followed by ED A0 rather than ED Bx, so it is copied as it is. The next
    // six bytes form a pair and become f0 9f 98 80.
    for (auto const& c : cases)
        EXPECT_EQ(hex(duk::native_form(bytes(c.engine))), hex(bytes(c.native))) << c.name;
}

// This is the context of the running fixture, set in SetUp. The free functions below have no
// context parameter, so they reach the engine through it.
duk_context* current = nullptr;

// These three take the same script string as a std::string, a std::string_view and a char const*.
std::string hex_of_string(std::string const& s) { return hex(s); }
std::string hex_of_view(std::string_view s) { return hex(s); }
std::string hex_of_text(char const* s) { return hex(s); }
// Whether the view is the engine's own bytes of the call's argument (no copy made).
bool view_is_in_place(std::string_view s) { return s.data() == duk_get_string(current, 0); }

// The key bytes are handed back through every return type the tests check, and thrown below as
// error texts.
std::string key_string() { return bytes(key_bytes); }
std::string_view key_view() {
    // The static storage keeps the returned view valid after the call, and the std::string's
    // terminating zero makes key_text's pointer usable as a C string.
    static std::string const key = bytes(key_bytes);
    return key;
}
char const* key_text() { return key_view().data(); }
std::optional<std::string> key_optional() { return key_string(); }
// Both error kinds carry the key bytes, so exception messages must also reach the script with each
// FF replaced by U+FFFD.
std::string throws_runtime_error() { throw std::runtime_error(key_string()); }
std::string throws_binding_error() { throw duk::error(current, key_string()); }

struct text_routes : text {
    void define(char const* name, duk_c_function f) {
        // The function is stored as a global under name through the heap helper.
        duk_push_c_function(h.ctx, f, DUK_VARARGS);
        h.putGlobal(name);
    }
    void SetUp() override {
        // This must be set before any bound function can run.
        current = h.ctx;
        define("hexOfString", DUK_SET(DUK_FN(&hex_of_string, std::string(*)(std::string const&))));
        define("hexOfView", DUK_SET(DUK_FN(&hex_of_view, std::string(*)(std::string_view))));
        define("hexOfText", DUK_SET(DUK_FN(&hex_of_text, std::string(*)(char const*))));
        define("viewInPlace", DUK_SET(DUK_FN(&view_is_in_place, bool (*)(std::string_view))));
        define("keyString", DUK_SET(DUK_FN(&key_string, std::string(*)())));
        define("keyView", DUK_SET(DUK_FN(&key_view, std::string_view(*)())));
        define("keyText", DUK_SET(DUK_FN(&key_text, char const* (*)())));
        define("keyOptional", DUK_SET(DUK_FN(&key_optional, std::optional<std::string>(*)())));
        define("throwsRuntimeError", DUK_SET(DUK_FN(&throws_runtime_error, std::string(*)())));
        define("throwsBindingError", DUK_SET(DUK_FN(&throws_binding_error, std::string(*)())));
        // textOf returns either the result or, on a throw, the message, so results and error texts
        // are compared alike. noSymbolSlice is the script-side check that no slice is a Symbol.
        h.eval(
            "function textOf(f) { try { return f(); } catch (e) { return e.message; } }"
            "function noSymbolSlice(s) {"
            "  for (var i = 0; i < s.length; i++) if (typeof s.slice(i) !== 'string') return false;"
            "  return true; }");
    }
};

// Results and error texts carrying the bytes of a hidden key after one character.
TEST_F(text_routes, results_and_error_texts_reach_scripts_well_formed) {
    for (char const* f : {"keyString", "keyView", "keyText", "keyOptional", "throwsRuntimeError", "throwsBindingError"})
        EXPECT_EQ(h.eval(std::string("var s = textOf(") + f +
                         "); (s === 'A\\ufffd\\ufffddukcpp_objInfo') + ' ' + noSymbolSlice(s)"),
                  "true true")
            << f;
}

TEST_F(text_routes, parameters_get_utf8) {
    struct {
        char const* argument;
        char const* native;
    } const cases[] = {
        {"'\\ud83d\\ude00'", "f0 9f 98 80"}, {"'a\\u00e9\\ud83d\\ude00b'", "61 c3 a9 f0 9f 98 80 62"},
        {"'\\ud800'", "ed a0 80"},           {"'\\ude00\\ud83d'", "ed b8 80 ed a0 bd"},
        {"'a\\u0000b'", "61 00 62"},         {"String.fromCharCode(0x1f600)", "f0 9f 98 80"},
    };
    // A lone surrogate keeps its three engine bytes, and a low surrogate before a high one is no
    // pair, so both stay as they are.
    for (auto const& c : cases) {
        EXPECT_EQ(h.eval(std::string("hexOfString(") + c.argument + ")"), c.native) << c.argument;
        EXPECT_EQ(h.eval(std::string("hexOfView(") + c.argument + ")"), c.native) << c.argument;
        // A char const* parameter ends at the first zero byte.
        std::string const upToNul = hex(bytes(c.native).c_str());
        EXPECT_EQ(h.eval(std::string("hexOfText(") + c.argument + ")"), upToNul) << c.argument;
    }
    // A lone surrogate is not a pair, so the view points at the engine's own bytes. The pair in
    // the next line forces a converted copy, so the pointers differ.
    EXPECT_EQ(h.eval("viewInPlace('plain text, caf\\u00e9, \\ud800')"), "true");
    EXPECT_EQ(h.eval("viewInPlace('\\ud83d\\ude00')"), "false");
}

// A script error captured by native code gives UTF-8 texts; a Symbol gives none.
TEST_F(text_routes, captured_script_errors_are_utf8) {
    h.eval(
        "var e = {name: 'RangeError', message: '\\ud83d\\ude00 bad', fileName: 'f\\ud83d\\ude00.js', lineNumber: 3};");
    duk_get_global_string(h.ctx, "e");
    // The error is built from a plain object. what() combines fileName(lineNumber): name: message.
    duk::es_error const error(h.ctx, -1);
    EXPECT_EQ(hex(error.errorMessage), hex("\xF0\x9F\x98\x80 bad"));
    EXPECT_EQ(hex(error.what()), hex("f\xF0\x9F\x98\x80.js(3): RangeError: \xF0\x9F\x98\x80 bad"));
    duk_pop(h.ctx);
    h.eval("var s = {name: Symbol('x'), message: 'm'};");
    duk_get_global_string(h.ctx, "s");
    // A Symbol name gives an empty name, and the missing fileName and lineNumber give an empty
    // text and 0, hence "(0): : m".
    duk::es_error const symbol(h.ctx, -1);
    EXPECT_EQ(symbol.name.size(), 0u);
    EXPECT_STREQ(symbol.what(), "(0): : m");
    duk_pop(h.ctx);
}

}  // namespace
