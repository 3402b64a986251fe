// The script engine's one compilation unit: Duktape's own single-file source (the build's copy,
// with its configured duk_config.h), compiled as C++, and beside it the few functions that reach
// the engine's internals for native code (duk/engine/finalizers.h). They live in this unit because
// the engine's internal structures and functions are visible only inside it.
#include "duktape.c"

// The functions below read the heap's fields of this version; another one may lay them out or use
// them otherwise (the build checks duktape.c's banner too, before anything compiles).
#if DUK_VERSION != 20700L
#error "duk/engine/duktape_unit.cpp is written for Duktape 2.7.0: this duktape.c is another version"
#endif

#include "duk/engine/finalizers.h"

namespace duk::engine {

namespace {

// The engine's own condition for running its list: no hold, and no collection or reference
// cascade in progress (native code never runs inside either, but the check costs nothing).
bool may_run(duk_heap* heap) noexcept {
    return heap->pf_prevent_count == 0 && heap->finalize_list && !heap->refzero_list && heap->ms_running == 0;
}

}  // namespace

finalizer_gate gate_of(duk_hthread* ctx) noexcept { return {&ctx->heap->pf_prevent_count, &ctx->heap->finalize_list}; }

std::size_t count_due(duk_hthread* ctx) noexcept {
    duk_heap* heap = ctx->heap;
    std::size_t count = 0;
    for (duk_heaphdr* h = heap->finalize_list; h; h = DUK_HEAPHDR_GET_NEXT(heap, h))
        ++count;
    return count;
}

void run_due_finalizers(duk_hthread* ctx) noexcept {
    if (may_run(ctx->heap))
        duk_heap_process_finalize_list(ctx->heap);
}

}  // namespace duk::engine
