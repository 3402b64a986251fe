// Value conversion: strict checks, the narrowing rules for numbers, strings with zero bytes, and
// the pushes of results.
#include <cmath>
#include <limits>

#include "heap.h"
#include "toys.h"

namespace {

template <typename T>
T identity(T v) {
    return v;
}

// An overload set with one signature, so an argument the strict check refuses gives "No matching
// function overload found." instead of a conversion.
template <typename T>
duk_c_function echo() {
    return DUK_SET(DUK_FN(&identity<T>, T(*)(T)));
}

// Prefixes the byte length: 'é' is two UTF-8 bytes, so str('é') gives "2:é".
std::string describe(std::string const& s) { return std::to_string(s.size()) + ":" + s; }
// Two bytes of text: `first`, then 'x'.
char const* text_starting_with(int first) {
    // Static, so the pointer outlives the call; its third byte is never written and stays zero,
    // ending the text after 'x'. Each call overwrites the first byte.
    static char text[3];
    text[0] = static_cast<char>(first);
    text[1] = 'x';
    return text;
}
std::string string_result(int first) { return text_starting_with(first); }
// The view points into the static buffer, which stays valid after the call returns.
std::string_view view_result(int first) { return text_starting_with(first); }
std::size_t view_size(std::string_view s) { return s.size(); }
char const* null_text() { return nullptr; }
// The test expects big() to give 5: 4294967301 is 2^32 + 5, and only the low 32 bits reach the
// script.
unsigned long long big() { return 4294967301ull; }
float huge_float() { return std::numeric_limits<float>::max(); }

struct conversion : ::testing::Test {
    duk_test::heap h;
    // DUK_VARARGS lets the wrapper see every argument, so a call with too many, such as d(1, 2),
    // is refused.
    void define(char const* name, duk_c_function f) {
        duk_push_c_function(h.ctx, f, DUK_VARARGS);
        h.putGlobal(name);
    }
    void SetUp() override {
        define("b", echo<bool>());
        define("f", echo<float>());
        define("d", echo<double>());
        define("i", echo<int>());
        define("sc", echo<signed char>());
        define("uc", echo<unsigned char>());
        define("s", echo<short>());
        define("us", echo<unsigned short>());
        define("u", echo<unsigned int>());
        define("ul", echo<unsigned long>());
        define("ull", echo<unsigned long long>());
        define("e", echo<toy::mode>());
        define("str", DUK_SET(DUK_FN(&describe, std::string(*)(std::string const&))));
        define("view", DUK_SET(DUK_FN(&view_size, std::size_t(*)(std::string_view))));
        define("cstr", echo<char const*>());
        define("nullText", DUK_SET(DUK_FN(&null_text, char const* (*)())));
        define("big", DUK_SET(DUK_FN(&big, unsigned long long (*)())));
        define("hugeFloat", DUK_SET(DUK_FN(&huge_float, float (*)())));
        define("stringResult", DUK_SET(DUK_FN(&string_result, std::string(*)(int))));
        define("viewResult", DUK_SET(DUK_FN(&view_result, std::string_view(*)(int))));
        define("textResult", DUK_SET(DUK_FN(&text_starting_with, char const* (*)(int))));
    }
};

TEST_F(conversion, arguments_of_another_kind_are_refused) {
    char const* refused[] = {"b(1)",
                             "b('true')",
                             "d('3')",
                             "d(new Number(3))",
                             "d(true)",
                             "i(null)",
                             "i(undefined)",
                             "str(5)",
                             "str(new String('x'))",
                             "str(Symbol('x'))",
                             "view(Symbol.iterator)",
                             "cstr(Symbol.for('x'))",
                             "cstr(null)",
                             "e('1')",
                             "d()",
                             "d(1, 2)",
                             "b(null)"};
    // Each call runs in a try, so the accepted ones yield 'accepted' and fail the comparison with
    // the expected TypeError text.
    for (char const* call : refused)
        EXPECT_EQ(h.eval(std::string("try { ") + call + "; 'accepted' } catch (e) { e.name + ': ' + e.message }"),
                  "TypeError: No matching function overload found.")
            << call;
}

// Out-of-range integers wrap modulo the width: sc(200) is 200 - 256 = -56, s(40000) is 40000 -
// 65536 = -25536; int and unsigned clamp instead, i(1e12) to 2147483647 and u(-1) to 0.
TEST_F(conversion, numbers_narrow_as_the_engine_and_the_target_type_say) {
    struct {
        char const* call;
        char const* result;
    } const cases[] = {
        {"sc(200)", "-56"},
        {"uc(300)", "44"},
        {"s(40000)", "-25536"},
        {"us(70000)", "4464"},
        {"i(2.9)", "2"},
        {"i(-2.9)", "-2"},
        {"i(NaN)", "0"},
        {"i(1e12)", "2147483647"},
        {"u(-1)", "0"},
        {"u(1e12)", "4294967295"},
        {"ul(4294967295)", "4294967295"},
        {"ull(1e12)", "4294967295"},
        {"e(99)", "99"},
        {"e(-5)", "-5"},
        {"f(1e40)", "Infinity"},
        {"f(-1e40)", "-Infinity"},
        {"f(0.1) === 0.1", "false"},
        {"f(0.5)", "0.5"},
        {"f(NaN)", "NaN"},
        {"f(3.4028235e38)", "3.4028234663852886e+38"},
        {"f(3.4028235677973366e38)", "Infinity"},
        {"b(true)", "true"},
        {"d(-0.25)", "-0.25"},
        {"big()", "5"},
        {"hugeFloat()", "3.4028234663852886e+38"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(h.eval(c.call), c.result) << c.call;
}

TEST_F(conversion, strings_keep_zero_bytes_and_null_texts_become_null) {
    // The result is "3:a\0b": length 5, the zero byte kept at index 3 and 'b' after it at 4.
    EXPECT_EQ(h.eval("var r = str('a\\u0000b'); r.length + ',' + r.charCodeAt(3) + r.charAt(4)"), "5,0b");
    // The view counts the zero byte: 'a', 0, 'b', 'c' gives 4.
    EXPECT_EQ(h.eval("view('a\\u0000bc')"), "4");
    EXPECT_EQ(h.eval("cstr('hello')"), "hello");
    EXPECT_EQ(h.eval("nullText() === null"), "true");
    EXPECT_EQ(h.eval("str('\\u00e9')"), "2:\xC3\xA9");
}

// A native text whose first byte would make the engine read it as a Symbol reaches a script as a
// string: the byte becomes U+FFFD.
TEST_F(conversion, texts_that_would_be_symbols_become_strings) {
    struct {
        char const* first;
        char const* result;
    } const cases[] = {
        {"0x80", "string:2:fffd"}, {"0x81", "string:2:fffd"}, {"0x82", "string:2:fffd"},
        {"0xFF", "string:2:fffd"}, {"0x41", "string:2:41"},
    };
    // The same first bytes go through each result type, std::string, std::string_view and char
    // const*, and must all end as a two-character string.
    for (char const* f : {"stringResult", "viewResult", "textResult"}) {
        for (auto const& c : cases) {
            std::string const call = std::string(f) + "(" + c.first + ")";
            EXPECT_EQ(h.eval("try { var r = " + call +
                             "; typeof r + ':' + r.length + ':' + r.charCodeAt(0).toString(16) } catch (e) { e.name + "
                             "': ' + e.message }"),
                      c.result)
                << call;
        }
    }
}

TEST_F(conversion, check_and_get_on_their_own) {
    duk_push_number(h.ctx, 1e40);
    // A number beyond the float range still passes the float check: the check is about kind, and
    // get then gives infinity.
    EXPECT_TRUE(duk::detail::type_traits<float>::check_type(h.ctx, -1));
    EXPECT_FALSE(duk::detail::type_traits<bool>::check_type(h.ctx, -1));
    EXPECT_EQ(duk::detail::type_traits<float>::get(h.ctx, -1), std::numeric_limits<float>::infinity());
    duk_push_object(h.ctx);
    EXPECT_FALSE(duk::detail::type_traits<toy::vec3 const&>::check_type(h.ctx, -1));
    // A fetch without a check reports the missing record.
    try {
        duk::detail::type_traits<toy::vec3&>::get(h.ctx, -1);
        ADD_FAILURE();
    } catch (duk::error const& e) {
        EXPECT_STREQ(e.what(), "accessing invalid or finalized object");
    }
    // The throwing get left nothing on the stack: only the number and the object remain.
    EXPECT_EQ(duk_get_top(h.ctx), 2);
    duk_pop_2(h.ctx);
}

}  // namespace
