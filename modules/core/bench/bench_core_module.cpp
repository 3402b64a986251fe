// Cost of the vector classes of module "tovra-core" as scripts use them: a loop of a = a.add(b) on
// Vec2 objects (each call allocates the result vector, its handle and its script object, and frees
// the previous one) against the same loop on plain script objects {x, y} added by a script
// function, on one heap in one run. Compare script_vec2_add / script_plain_add.
#include <benchmark/benchmark.h>

#include "script_heap.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

namespace {

constexpr int calls = 1000;

// A heap with the module registered as the global `core` (as the host registers it) and the
// compiled loop function of n iterations on top of its stack.
void run_loop(benchmark::State& state, char const* loop) {
    tovra_test::ScriptHeap heap;
    heap.registerModuleAsGlobal(*tovjs_module_info(), "core");
    duk_eval_string(heap.ctx, loop);
    for (auto _ : state) {
        duk_dup(heap.ctx, -1);
        duk_push_int(heap.ctx, calls);
        if (duk_pcall(heap.ctx, 1) != 0) {
            state.SkipWithError(duk_safe_to_string(heap.ctx, -1));
            break;
        }
        benchmark::DoNotOptimize(duk_get_number(heap.ctx, -1));
        duk_pop(heap.ctx);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

void BM_script_vec2_add(benchmark::State& state) {
    run_loop(state,
             "(function (n) { var a = new core.Vec2(0, 0); var b = new core.Vec2(1, 2);"
             " for (var i = 0; i < n; i++) a = a.add(b); return a.x; })");
}

void BM_script_plain_add(benchmark::State& state) {
    run_loop(state,
             "(function (n) { function add(p, q) { return {x: p.x + q.x, y: p.y + q.y}; }"
             " var a = {x: 0, y: 0}; var b = {x: 1, y: 2};"
             " for (var i = 0; i < n; i++) a = add(a, b); return a.x; })");
}

BENCHMARK(BM_script_plain_add);
BENCHMARK(BM_script_vec2_add);

}  // namespace

BENCHMARK_MAIN();
