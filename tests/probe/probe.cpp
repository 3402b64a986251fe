// Module "tovra-probe", loaded only by the scripts of the hostile runs and of the finalizer rules:
// what the binding layer keeps for the heap about native calls and finalizers, so that a script can
// tell where its finalizers came due and check that none runs inside native code. Each of these
// returns a number or a boolean (nothing allocated) and is a plain native function, not a native
// call of its own.
//   nativeCalls()              native functions that scripts called, running now (since the script
//                              code a native function called on purpose began, if any)
//   waitedFinalizers()         finalizers (script and native) that came due while one ran, so far
//   runningWaitedFinalizers()  whether finalizers that waited for a native call are being run now
// And a native call: inside(fn[, failure]) (tests/support/inside_native_code.h).
#include <duktape.h>

#include "duk/heap_state.h"
#include "tests/support/inside_native_code.h"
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

duk_ret_t waitedFinalizers(duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(state(ctx).waited_finalizers));
    return 1;
}

duk_ret_t runningWaitedFinalizers(duk_context* ctx) {
    duk_push_boolean(ctx, state(ctx).running_waited_finalizers);
    return 1;
}

}  // namespace

// No reference entries: the functions are put on the exports object directly.
template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&...) {}

void registerProbes(duk_context* ctx, tovjs::Options const&) {
    duk_push_c_function(ctx, nativeCalls, 0);
    duk_put_prop_literal(ctx, -2, "nativeCalls");
    duk_push_c_function(ctx, waitedFinalizers, 0);
    duk_put_prop_literal(ctx, -2, "waitedFinalizers");
    duk_push_c_function(ctx, runningWaitedFinalizers, 0);
    duk_put_prop_literal(ctx, -2, "runningWaitedFinalizers");
    duk_push_c_function(ctx, tovra_test::inside_native_code, DUK_VARARGS);
    duk_put_prop_literal(ctx, -2, "inside");
}

}  // namespace probe_module

TOVJS_MODULE("tovra-probe", probe_module::processModule, probe_module::registerProbes)
