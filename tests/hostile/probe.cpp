// Module "tovra-probe", loaded only by the hostile script's runs: what the binding layer keeps for
// the heap about native calls and script finalizers, so that the script can tell where its
// finalizers came due and check that none runs inside native code. Each function returns a number
// or a boolean (nothing allocated) and is a plain native function, not a native call of its own.
//   nativeCalls()         native functions that scripts called, running now
//   deferredFinalizers()  script finalizers that came due while one ran, so far
//   runningQueue()        whether the finalizers that came due so are being run now
#include <duktape.h>

#include "duk/heap_state.h"
#include "tovjs/module_entry.h"

namespace probe_module {
namespace {

duk::heap_state& state(duk_context* ctx) {
    duk::heap_state* state = duk::heap_state::of(ctx);
    if (!state)
        (void)duk_error(ctx, DUK_ERR_ERROR, "the heap keeps no state of native calls");
    return *state;
}

duk_ret_t nativeCalls(duk_context* ctx) {
    duk_push_uint(ctx, state(ctx).native_calls);
    return 1;
}

duk_ret_t deferredFinalizers(duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(state(ctx).deferred_finalizers));
    return 1;
}

duk_ret_t runningQueue(duk_context* ctx) {
    duk_push_boolean(ctx, state(ctx).running_finalizers);
    return 1;
}

}  // namespace

// No reference entries: the functions are put on the exports object directly.
template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&...) {}

void registerProbes(duk_context* ctx, tovjs::Options const&) {
    duk_push_c_function(ctx, nativeCalls, 0);
    duk_put_prop_literal(ctx, -2, "nativeCalls");
    duk_push_c_function(ctx, deferredFinalizers, 0);
    duk_put_prop_literal(ctx, -2, "deferredFinalizers");
    duk_push_c_function(ctx, runningQueue, 0);
    duk_put_prop_literal(ctx, -2, "runningQueue");
}

}  // namespace probe_module

TOVJS_MODULE("tovra-probe", probe_module::processModule, probe_module::registerProbes)
