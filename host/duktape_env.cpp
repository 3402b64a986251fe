// The script environment. Every call into script code from here is protected, so that a script
// error (or a native exception that a module lets escape) ends that call in an orderly way and
// never reaches Duktape's fatal path.
#include "host/duktape_env.h"

#include <cstdlib>
#include <stdexcept>

#include "core/buffer.h"
#include "core/print.h"
#include "duk/detail/script_exception.h"
#include "duk/error_report.h"
#include "duk/native_calls.h"
#include "duk/text.h"
#include "host/require.h"
#include "host/signals.h"

namespace tovjs {

namespace {

constexpr std::string_view stdLibPrefix = "tovra/std/";

std::string readWholeFile(tov::local_file_system const& fs, std::string_view path) {
    tov::buffer const bytes = fs.open_file(path, tov::file_mode::READ | tov::file_mode::BINARY).read();
    return std::string(bytes.data(), bytes.size());
}

// Script source goes to the compiler as the file's bytes: the compiler decodes it itself (refusing
// malformed UTF-8 with a SyntaxError), and every string it makes of it is in the engine's form.
// Every other native text reaches scripts through duk::push_text.
void pushSource(duk_context* ctx, std::string_view bytes) { duk_push_lstring(ctx, bytes.data(), bytes.size()); }

// Reaches `main` as a failure that is no std::exception: "Unknown fatal error.". A module's
// registration that throws something other than a std::exception is reported with this, thrown by
// the host: the thrown object's destructor may be code of the module, which is unloaded before
// `main` reports the failure.
struct UnknownModuleFailure {};

// One call of the global loop(); reports through `found` whether there was one.
duk_ret_t callLoop(duk_context* ctx, void* userData) {
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "loop");
    if (duk_is_undefined(ctx, -1)) {
        *static_cast<bool*>(userData) = false;
        return 0;
    }
    duk_call(ctx, 0);
    return 1;
}

}  // namespace

void duktapeErrorHandler(void*, char const* message) {
    tov::print_error(message ? message : "-");
    std::abort();
}

DuktapeHeap::DuktapeHeap() : heap(state.create_heap(duktapeErrorHandler)) {
    if (!heap)
        throw std::runtime_error("Failed to create the script heap.");
    // No global CBOR: its decoder makes a string of any bytes that do not begin with a Symbol
    // marker, so a script could build one holding a hidden key's bytes after its first character
    // and slice the key out. Every other way text enters the heap gives well-formed text.
    duk_push_global_object(heap);
    duk_del_prop_literal(heap, -1, "CBOR");
    duk_pop(heap);
    // Kept on the heap thread's value stack, which no script reaches, until the heap goes.
    duk_push_thread(heap);
    script = duk_get_context(heap, -1);
}

DuktapeHeap::~DuktapeHeap() {
    duk::run_due_finalizers(heap);
    state.destroy_heap(heap);
}

DuktapeEnv::DuktapeEnv(Options const& options, std::span<Module> modules)
    : options(options),
      fs(options.projectDirectory),
      heap()
#ifdef TOVJS_DEBUGGER
      ,
      debugger(ctx, options.debugPort)
#endif
{
    saveThisPointerInDuktapeContext();
    initCommonJS();
    initModules(modules);
    initQuit();
}

void DuktapeEnv::saveThisPointerInDuktapeContext() {
    duk_push_pointer(ctx, this);
    duk_put_global_string(ctx, TOVJS_TOVRAJS);
}

DuktapeEnv& DuktapeEnv::fromDuktapeContext(duk_context* ctx) {
    duk_get_global_string(ctx, TOVJS_TOVRAJS);
    auto* env = static_cast<DuktapeEnv*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return *env;
}

void DuktapeEnv::initCommonJS() {
    duk_push_object(ctx);
    duk_push_c_function(ctx, resolveModule, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "resolve");
    duk_push_c_function(ctx, loadModule, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "load");
    initRequire(ctx);
}

void DuktapeEnv::initModules(std::span<Module> modules) {
    for (auto const& module : modules)
        cacheModule(module.moduleInfo());
}

void DuktapeEnv::pushModuleCache() {
    duk_push_global_object(ctx);
    if (!duk_get_prop_string(ctx, -1, TOVJS_MODULE_CACHE)) {
        duk_pop(ctx);
        // No prototype: a `require` id such as "toString" must not find an inherited property.
        duk_push_bare_object(ctx);
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, -3, TOVJS_MODULE_CACHE);
    }
    duk_remove(ctx, -2);
}

void DuktapeEnv::cacheModule(ModuleInfo const& info) {
    pushModuleCache();
    bool const cached = duk_get_prop_string(ctx, -1, info.name);
    duk_pop(ctx);
    if (!cached) {
        duk_push_object(ctx);
        duk_dup_top(ctx);
        auto registerModule = [&](duk_context* ctx) { info.registerModule(ctx, options); };
        duk::registration_guard registration;
        if (registration.run(ctx, 1, registerModule) != DUK_EXEC_SUCCESS)
            throw std::runtime_error(duk::duktapeErrorToString(ctx, -1));
        if (registration.unknown)
            throw UnknownModuleFailure{};
        if (registration.failed)
            throw std::runtime_error(registration.failure);
        duk_pop(ctx);
        duk_put_prop_string(ctx, -2, info.name);
    }
    duk_pop(ctx);
}

void DuktapeEnv::initQuit() {
    duk_push_c_function(ctx, quit, 0);
    duk_put_global_string(ctx, "__tovjs_quit");
}

duk_ret_t DuktapeEnv::resolveModule(duk_context* ctx) {
    duk::native_call_scope scope(ctx);
    duk_dup(ctx, 0);
    scope.leave();
    return 1;
}

// A file that cannot be read fails the requiring script's call as a bound function's native
// failure does: an Error whose message is the native text, with the script's file and line.
duk_ret_t DuktapeEnv::loadModule(duk_context* ctx) {
    static std::string const stdLibEnvPath = [] {
        char const* path = std::getenv("TOVJS_STD_LIB_PATH");
        return std::string(path ? path : "std");
    }();

    return duk::detail::guarded_call(ctx, [ctx] {
        DuktapeEnv& env = fromDuktapeContext(ctx);
        duk_require_string(ctx, 0);
        std::string const id(duk::native_text(ctx, 0).view());

        env.pushModuleCache();
        duk_dup(ctx, 0);
        if (duk_get_prop(ctx, -2)) {
            duk_put_prop_string(ctx, 2, "exports");
            duk_pop(ctx);
            return 0;
        }
        duk_pop_2(ctx);

        std::string source;
        if (id.starts_with(stdLibPrefix)) {
            // The slash after "tovra/std" stays: "tovra/std/a.js" is "std/a.js" by default.
            source = readWholeFile(tov::local_file_system(""), stdLibEnvPath + id.substr(stdLibPrefix.size() - 1));
        } else {
            source = readWholeFile(env.fs, id);
        }
        pushSource(ctx, source);
        return 1;
    });
}

duk_ret_t DuktapeEnv::quit(duk_context* ctx) {
    duk::native_call_scope scope(ctx);
    fromDuktapeContext(ctx).running = false;
    scope.leave();
    return 0;
}

void DuktapeEnv::loadSource(std::string_view source, std::string_view fileName) {
    pushSource(ctx, source);
    duk::push_text(ctx, fileName);
    if (duk_pcompile(ctx, 0) == DUK_EXEC_SUCCESS && duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS) {
        duk_pop(ctx);
        return;
    }
    tov::print_error(duk::duktapeErrorToString(ctx, -1));
    duk_pop(ctx);
}

void DuktapeEnv::loadSourceFile(std::string_view path) { loadSource(readWholeFile(fs, path), path); }

void DuktapeEnv::run() {
    loadSourceFile(options.mainScript);
    while (running)
        mainLoop();
}

void DuktapeEnv::mainLoop() {
    LoopWatch const watch;  // a host stuck in this call ends on a signal (host/signals.h)
    // What came due in a native call that failed runs at the engine's next chance at the latest.
    duk::run_due_finalizers(ctx);
    bool found = true;
    if (duk_safe_call(ctx, callLoop, &found, 0, 1) != DUK_EXEC_SUCCESS)
        throw std::runtime_error(duk::duktapeErrorToString(ctx, -1));
    if (!found)
        throw std::runtime_error("loop() function not found.");
    if (duk_is_boolean(ctx, -1) && !duk_get_boolean(ctx, -1))
        running = false;
    duk_pop(ctx);
}

}  // namespace tovjs
