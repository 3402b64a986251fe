// Test fixture: a script heap of the test's own, made and destroyed as the host does (the records
// the engine does not finalize are released after the heap, and finalizers wait while a native
// call runs). A test of native code under the engine's own finalizer timing (a script finalizer at
// any allocation) makes it with ScriptHeap::engine_finalizers; collection_trigger
// makes the engine collect at a chosen allocation. eval runs a script as a program and
// returns its completion value as a string, "error: <the error as a string>" for a thrown error,
// or "compile error: <...>" when the text does not compile; the value stack is left as it was.
// registerModuleAsGlobal registers a module as the host does and binds its exports to a global.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <duktape.h>

#include "duk/heap_state.h"
#include "duk/native_calls.h"
#include "tovjs/module_info.h"
#include "tovjs/options.h"

namespace tovra_test {

// The allocation functions of a heap that collects at a chosen allocation: `countdown` n > 0 makes
// the n-th allocation (or reallocation) from now fail once, and the engine then collects, running
// the finalizers due, and tries again. 0 when that allocation has come. `live` counts the blocks
// they have given and not yet taken back, over every such heap: once a heap is destroyed, what it
// left behind (a block that native code allocated in engine memory and never freed) still counts.
struct collection_trigger {
    static inline std::uint64_t countdown = 0;
    static inline std::int64_t live = 0;

    static void* alloc(void*, duk_size_t size) { return counted(fail_now() ? nullptr : std::malloc(size)); }
    static void* realloc(void*, void* p, duk_size_t size) {
        if (size != 0 && fail_now())
            return nullptr;
        void* const result = std::realloc(p, size);
        live += (p == nullptr && result != nullptr) - (p != nullptr && size == 0);
        return result;
    }
    static void free(void*, void* p) {
        live -= p != nullptr;
        std::free(p);
    }

private:
    static bool fail_now() noexcept { return countdown != 0 && --countdown == 0; }
    static void* counted(void* p) noexcept {
        live += p != nullptr;
        return p;
    }
};

class ScriptHeap {
public:
    enum finalizer_timing { waiting_finalizers, engine_finalizers };

    explicit ScriptHeap(finalizer_timing timing = waiting_finalizers)
        : ctx(state.create_heap(&ScriptHeap::fatal, collection_trigger::alloc, collection_trigger::realloc,
                                collection_trigger::free)) {
        if (!ctx) {
            std::fputs("FATAL: cannot create the script heap\n", stderr);
            std::abort();
        }
        state.finalizers_wait = timing == waiting_finalizers;
    }
    ScriptHeap(ScriptHeap const&) = delete;
    ScriptHeap& operator=(ScriptHeap const&) = delete;
    ~ScriptHeap() {
        duk::run_due_finalizers(ctx);
        state.destroy_heap(ctx);
    }

    std::string eval(std::string const& code, char const* file = "test.js") {
        duk_push_string(ctx, file);
        std::string out;
        if (duk_pcompile_lstring_filename(ctx, 0, code.data(), code.size()) != 0)
            out = std::string("compile error: ") + duk_safe_to_string(ctx, -1);
        else if (duk_pcall(ctx, 0) != 0)
            out = std::string("error: ") + duk_safe_to_string(ctx, -1);
        else
            out = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
        // What came due in a native call that failed runs now at the latest, as before the host's
        // next loop().
        duk::run_due_finalizers(ctx);
        return out;
    }

    // Pops the value on top of the stack into the global `name`.
    void putGlobal(char const* name) { duk_put_global_string(ctx, name); }

    // Registers `module` into a fresh exports object, as the host does, and binds the exports to
    // the global `name`. Returns how far registerModule moved the stack top (0 when it leaves the
    // stack as found). `options` must outlive the call only.
    int registerModuleAsGlobal(tovjs::ModuleInfo const& module, char const* name, tovjs::Options const& options = {}) {
        duk_push_object(ctx);
        duk_idx_t const before = duk_get_top(ctx);
        module.registerModule(ctx, options);
        duk_idx_t const after = duk_get_top(ctx);
        duk_set_top(ctx, before);
        putGlobal(name);
        return static_cast<int>(after - before);
    }

private:
    duk::heap_state state;

public:
    duk_context* const ctx;

private:
    // The engine's fatal path must not return: report the text and end the process (death tests
    // expect the abort).
    [[noreturn]] static void fatal(void*, char const* message) {
        std::fprintf(stderr, "FATAL: %s\n", message ? message : "");
        std::fflush(stderr);
        std::abort();
    }
};

}  // namespace tovra_test
