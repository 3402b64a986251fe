// The debug flavour of the script engine: it is built with debugger support, and a native
// std::exception reaches the calling script as an error it can catch.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <duktape.h>

namespace {

void fatal_handler(void*, char const* message) {
    ADD_FAILURE() << "fatal: " << message;
    std::abort();
}

struct transport {
    std::string written;
};

duk_size_t read_cb(void*, char*, duk_size_t) { return 0; }  // the client has gone: detach
duk_size_t write_cb(void* udata, char const* buffer, duk_size_t length) {
    static_cast<transport*>(udata)->written.append(buffer, length);
    return length;
}

TEST(debug_engine, has_debugger_support) {
#if !defined(DUK_USE_DEBUGGER_SUPPORT) || !defined(DUK_USE_INTERRUPT_COUNTER) || !defined(DUK_USE_CPP_EXCEPTIONS)
    FAIL() << "the -dbg engine lacks its configuration";
#endif
    duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal_handler);
    transport t;
    // Attaching sends the protocol's version identification line ("2 <version> ...").
    duk_debugger_attach(ctx, read_cb, write_cb, nullptr, nullptr, nullptr, nullptr, nullptr, &t);
    EXPECT_EQ(t.written.substr(0, 2), "2 ");
    EXPECT_NE(t.written.find('\n'), std::string::npos);
    duk_debugger_detach(ctx);
    duk_destroy_heap(ctx);
}

duk_ret_t throws(duk_context*) { throw std::runtime_error("native failure"); }

TEST(debug_engine, native_std_exception_is_a_catchable_script_error) {
    duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal_handler);
    duk_push_c_function(ctx, throws, 0);
    duk_put_global_string(ctx, "throws");
    ASSERT_EQ(duk_peval_string(ctx, "try { throws(); 'not thrown' } catch (e) { 'caught: ' + e.message }"), 0);
    std::string result = duk_get_string(ctx, -1);
    EXPECT_EQ(result.rfind("caught: ", 0), 0u) << result;
    EXPECT_NE(result.find("native failure"), std::string::npos) << result;
    duk_destroy_heap(ctx);
}

}  // namespace
