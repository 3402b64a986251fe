// The host's script environment: the Duktape heap, the debugger connection (debug flavour), the
// CommonJS `require` with the host's resolve and load hooks, the modules' exports, the global quit
// function, and the main loop that runs the project.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <duktape.h>

#include "core/local_file_system.h"
#include "duk/heap_state.h"
#include "host/module.h"
#include "tovjs/options.h"
#ifdef TOVJS_DEBUGGER
#include "host/duktape_debugger.h"
#endif

namespace tovjs {

// Hidden keys on the global object (the 0xFF 0xFF prefix makes them invisible to scripts).
inline constexpr char TOVJS_MODULE_CACHE[] =
    "\xFF\xFF"
    "tov_module_cache";
inline constexpr char TOVJS_TOVRAJS[] =
    "\xFF\xFF"
    "tov_tovrajs";

// The heap's fatal-error handler: prints the message and aborts (Duktape's fatal path must not
// return).
[[noreturn]] void duktapeErrorHandler(void* userData, char const* message);

// Owns a Duktape heap and the thread that every script runs on: destroyed with its owner, also
// when the owner's construction fails later. The native records the engine leaves when it destroys
// the heap (objects that lost their finalizer, objects made by the last finalizers it runs) are
// released right after it.
//
// The engine runs finalizers on the heap's own thread. That thread cannot run while it has resumed a
// coroutine, so a finalizer due then would fail and its object would be freed without it: scripts
// therefore run on a thread of their own, and the heap's thread stays idle for the finalizers.
class DuktapeHeap {
public:
    DuktapeHeap();
    DuktapeHeap(DuktapeHeap const&) = delete;
    DuktapeHeap& operator=(DuktapeHeap const&) = delete;
    ~DuktapeHeap();

    // The script thread: it shares the heap's global object and lives as long as the heap.
    duk_context* scriptThread() const { return script; }

private:
    duk::heap_state state;
    duk_context* heap;
    duk_context* script;
};

class DuktapeEnv {
public:
    // Creates the heap, waits for the debugger client (debug flavour), installs `require`,
    // registers each module once (the first module of a name wins) and defines "__tovjs_quit".
    // Module registration, the main script and loop() run on the heap's script thread.
    DuktapeEnv(Options const& options, std::span<Module> modules);
    DuktapeEnv(DuktapeEnv const&) = delete;
    DuktapeEnv& operator=(DuktapeEnv const&) = delete;

    // The main script, then loop() until it returns false or the script calls __tovjs_quit().
    void run();
    // Compiles and runs global code; script errors are printed, not thrown.
    void loadSource(std::string_view source, std::string_view fileName);
    // Runs a project file; a file that cannot be read throws.
    void loadSourceFile(std::string_view path);
    // One call of the global loop().
    void mainLoop();

    static DuktapeEnv& fromDuktapeContext(duk_context* ctx);

private:
    void saveThisPointerInDuktapeContext();
    void initCommonJS();
    // Registers every loaded module file into the module cache, in load order (the files were
    // loaded before, by the free initModules of init_modules.h).
    void initModules(std::span<Module> modules);
    void cacheModule(ModuleInfo const& info);
    void initQuit();
    void pushModuleCache();

    // require's hooks: the id as given, then the module's exports from the cache or the source
    // text of a script file.
    static duk_ret_t resolveModule(duk_context* ctx);
    static duk_ret_t loadModule(duk_context* ctx);
    static duk_ret_t quit(duk_context* ctx);

    // What the hooks reach (require's file system, the settings, the quit flag) is declared before
    // the heap: destroying the heap runs the finalizers of every remaining script object, and a
    // finalizer may still call require or __tovjs_quit. The debugger, declared after the heap, is
    // detached before the heap goes. Members are destroyed in this order also when the
    // construction throws.
    Options options;
    tov::local_file_system fs;
    bool running = true;
    DuktapeHeap heap;
    duk_context* const ctx = heap.scriptThread();
#ifdef TOVJS_DEBUGGER
    DebuggerContext debugger;
#endif
};

}  // namespace tovjs
