// A small module file for the host's end-to-end tests, built in several variants:
//   TEST_MODULE_VALID: a working module named TEST_MODULE_NAME;
//   TEST_MODULE_NULL: tovjs_module_info returns no record;
//   TEST_MODULE_NO_EXPORT: no tovjs_module_info at all;
//   TEST_MODULE_THROWS: registration fails (see registerThrowing);
//   TEST_MODULE_NULL_NAME, TEST_MODULE_NULL_REGISTER: a record without a name or without a
//   registration function;
//   TEST_MODULE_NULL_DOC: a working module without documentation (no generateDoc).
// What it does is reported on stdout/stderr, so the tests can follow the order of events.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>

#include <duktape.h>

#include "tovjs/duk_doc_builder.h"
#include "tovjs/module_info.h"

namespace {

namespace TEST_MODULE_TAG {
struct Type {};
}  // namespace TEST_MODULE_TAG

void report(char const* what) { std::fprintf(stderr, "%s %s\n", what, TEST_MODULE_NAME); }

// print(text): one line on standard output.
duk_ret_t print(duk_context* ctx) {
    std::fputs(duk_safe_to_string(ctx, 0), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

duk_ret_t answer(duk_context* ctx) {
    duk_push_int(ctx, 42);
    return 1;
}

// A native exception leaving a native function called by script.
duk_ret_t fail(duk_context*) { throw std::runtime_error("native failure"); }

duk_ret_t finalizeThing(duk_context*) {
    report("finalized");
    return 0;
}

// An object whose finalizer is this module's code: it has to run before the module is unloaded.
void pushThing(duk_context* ctx) {
    duk_push_object(ctx);
    duk_push_c_function(ctx, finalizeThing, 2);
    duk_set_finalizer(ctx, -2);
}

[[maybe_unused]] void registerValid(duk_context* ctx, tovjs::Options const& options) {
    report("registered");
    duk_push_c_function(ctx, print, 1);
    duk_put_prop_string(ctx, -2, "print");
    duk_push_c_function(ctx, answer, 0);
    duk_put_prop_string(ctx, -2, "answer");
    duk_push_c_function(ctx, fail, 0);
    duk_put_prop_string(ctx, -2, "fail");
    duk_push_string(ctx, options.projectDirectory.c_str());
    duk_put_prop_string(ctx, -2, "projectDirectory");
    pushThing(ctx);
    duk_put_prop_string(ctx, -2, "thing");
}

// An exception whose text lives in script-engine memory, as the binding layer's errors do: it must
// be read while the heap exists.
class HeapTextError : public std::exception {
public:
    HeapTextError(duk_context* ctx, char const* text) : ctx(ctx), text(copy(ctx, text)) {}
    HeapTextError(HeapTextError const& other) : ctx(other.ctx), text(copy(other.ctx, other.text)) {}
    HeapTextError& operator=(HeapTextError const&) = delete;
    ~HeapTextError() override { duk_free(ctx, text); }
    char const* what() const noexcept override { return text; }

private:
    static char* copy(duk_context* ctx, char const* text) {
        auto* memory = static_cast<char*>(duk_alloc(ctx, std::strlen(text) + 1));
        std::strcpy(memory, text);
        return memory;
    }

    duk_context* ctx;
    char* text;
};

// TOVRA_TEST_THROW selects the failure: "script" raises a script error, "fatal" takes Duktape's
// fatal path, "other" throws a value that is no std::exception, anything else throws a native
// exception with its text in the heap. Something is left on the stack either way.
[[maybe_unused]] void registerThrowing(duk_context* ctx, tovjs::Options const&) {
    report("registering");
    duk_push_string(ctx, "left behind");
    char const* kind = std::getenv("TOVRA_TEST_THROW");
    if (kind && std::strcmp(kind, "script") == 0)
        duk_error(ctx, DUK_ERR_RANGE_ERROR, "script error in registration");
    if (kind && std::strcmp(kind, "fatal") == 0)
        duk_fatal(ctx, "fatal error in registration");
    if (kind && std::strcmp(kind, "other") == 0)
        throw 42;
    throw HeapTextError(ctx, "registration failed in " TEST_MODULE_NAME);
}

// Pass 1 records one type name; pass 2 writes a fixed text and every type name known by then, so
// a test sees whether pass 1 ran over all modules first. TOVRA_TEST_DOC_FAIL names a module whose
// documentation throws.
void generateDoc(tovjs::DukDocBuilder& builder) {
    char const* failing = std::getenv("TOVRA_TEST_DOC_FAIL");
    if (failing && builder.moduleName == failing)
        throw std::runtime_error("documentation failed in " + builder.moduleName);
    if (builder.pass == 1) {
        builder.typeNames[std::type_index(typeid(TEST_MODULE_TAG::Type))] = {builder.moduleName, TEST_TYPE_NAME};
    } else if (builder.pass == 2) {
        std::map<std::string, std::string> names;
        for (auto const& [type, name] : builder.typeNames)
            names[name.name] = name.module;
        std::string const margin(builder.indent, ' ');
        builder.output += "\n\n" + margin + ".. js:function:: answer()\n\n" + margin + "   types:";
        for (auto const& [name, module] : names)
            builder.output += " " + name + "(" + module + ")";
        builder.output += "\n";
    }
}

#if defined(TEST_MODULE_THROWS)
tovjs::ModuleInfo const info{TEST_MODULE_NAME, registerThrowing, generateDoc};
#elif defined(TEST_MODULE_NULL_NAME)
tovjs::ModuleInfo const info{nullptr, registerValid, generateDoc};
#elif defined(TEST_MODULE_NULL_REGISTER)
tovjs::ModuleInfo const info{TEST_MODULE_NAME, nullptr, generateDoc};
#elif defined(TEST_MODULE_NULL_DOC)
tovjs::ModuleInfo const info{TEST_MODULE_NAME, registerValid, nullptr};
#else
tovjs::ModuleInfo const info{TEST_MODULE_NAME, registerValid, generateDoc};
#endif

// Unloading is visible: a module unloaded while the heap still holds its objects would run their
// finalizers after this line, or crash.
__attribute__((destructor)) void unloaded() { report("unloaded"); }

}  // namespace

#if !defined(TEST_MODULE_NO_EXPORT)
extern "C" __attribute__((visibility("default"))) tovjs::ModuleInfo const* tovjs_module_info() {
#if defined(TEST_MODULE_NULL)
    return nullptr;
#else
    return &info;
#endif
}
#endif
