// The `require` loader. Its state lives in the heap's global stash under hidden keys: the two
// hooks and the cache of module objects keyed by resolved id.
#include "host/require.h"

#include <duktape.h>

#include "duk/native_calls.h"

namespace tovjs {

namespace {

constexpr char resolveKey[] =
    "\xFF"
    "requireResolve";
constexpr char loadKey[] =
    "\xFF"
    "requireLoad";
constexpr char cacheKey[] =
    "\xFF"
    "requireCache";
// On each require function: the id of the module it belongs to ("" for the global one).
constexpr char moduleIdKey[] =
    "\xFF"
    "moduleId";

duk_ret_t require(duk_context* ctx);

// Pushes a require function whose parent id is the string at `idIndex`.
void pushRequireFunction(duk_context* ctx, duk_idx_t idIndex) {
    idIndex = duk_normalize_index(ctx, idIndex);
    duk_push_c_function(ctx, require, 1);
    duk_push_string(ctx, "name");
    duk_push_string(ctx, "require");
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    duk_dup(ctx, idIndex);
    duk_put_prop_string(ctx, -2, moduleIdKey);
}

// Pushes a new module object for the resolved id at `idIndex`.
void pushModuleObject(duk_context* ctx, duk_idx_t idIndex) {
    idIndex = duk_normalize_index(ctx, idIndex);
    duk_push_object(ctx);
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, "exports");
    duk_dup(ctx, idIndex);
    duk_put_prop_string(ctx, -2, "id");
    duk_dup(ctx, idIndex);
    duk_put_prop_string(ctx, -2, "filename");
    duk_push_false(ctx);
    duk_put_prop_string(ctx, -2, "loaded");
    pushRequireFunction(ctx, idIndex);
    duk_put_prop_string(ctx, -2, "require");
}

// Compiles the source at `sourceIndex` as the body of a module function and calls it with the
// module's exports as `this`. The opening line of the wrapper carries no line break, so line
// numbers in errors are those of the file.
void runModuleSource(duk_context* ctx, duk_idx_t moduleIndex, duk_idx_t sourceIndex) {
    duk_push_string(ctx, "(function(exports,require,module,__filename,__dirname){");
    duk_dup(ctx, sourceIndex);
    duk_push_string(ctx, "\n})");
    duk_concat(ctx, 3);
    duk_get_prop_string(ctx, moduleIndex, "filename");
    duk_compile(ctx, DUK_COMPILE_EVAL);
    duk_call(ctx, 0);
    duk_get_prop_string(ctx, moduleIndex, "exports");
    duk_get_prop_string(ctx, moduleIndex, "exports");
    duk_get_prop_string(ctx, moduleIndex, "require");
    duk_dup(ctx, moduleIndex);
    duk_get_prop_string(ctx, moduleIndex, "filename");
    duk_push_undefined(ctx);
    duk_call_method(ctx, 5);
    duk_pop(ctx);
}

// Safe-call body; the three values on top are [load, resolved id, module]. (A safe call runs in
// the caller's value stack frame, so they are addressed from the top.)
duk_ret_t loadModuleBody(duk_context* ctx, void*) {
    duk_idx_t const load = duk_get_top(ctx) - 3, id = load + 1, module = load + 2;
    duk_dup(ctx, load);
    duk_dup(ctx, id);
    duk_get_prop_string(ctx, module, "exports");
    duk_dup(ctx, module);
    duk_call(ctx, 3);
    duk_idx_t const source = duk_get_top(ctx) - 1;
    if (duk_is_string(ctx, source))
        runModuleSource(ctx, module, source);
    else if (!duk_is_undefined(ctx, source))
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "invalid module load callback return value");
    return 0;
}

// The module's body is script code that this native call runs on purpose: the finalizers that come
// due while it runs (its source compiled, its function called) run there, as in the main script.
duk_ret_t require(duk_context* ctx) {
    duk::native_call_scope scope(ctx);
    // A Symbol is a string inside the engine, but no module id: its bytes would name a file.
    if (duk_is_symbol(ctx, 0))
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "string required, found symbol (stack index 0)");
    duk_require_string(ctx, 0);
    duk_set_top(ctx, 1);
    duk_push_current_function(ctx);            // 1: this require function
    duk_get_prop_string(ctx, 1, moduleIdKey);  // 2: parent id
    duk_push_global_stash(ctx);                // 3: stash
    duk_get_prop_string(ctx, 3, resolveKey);   // 4: resolved id, after the call
    duk_dup(ctx, 0);
    duk_dup(ctx, 2);
    duk_call(ctx, 2);
    duk_require_string(ctx, 4);
    duk_get_prop_string(ctx, 3, cacheKey);  // 5: cache
    duk_dup(ctx, 4);
    if (duk_get_prop(ctx, 5)) {  // 6: cached module
        duk_get_prop_string(ctx, 6, "exports");
        scope.leave();
        return 1;
    }
    duk_pop(ctx);

    // Cached before it runs, so that modules requiring each other get the exports made so far.
    pushModuleObject(ctx, 4);  // 6: module
    duk_dup(ctx, 4);
    duk_dup(ctx, 6);
    duk_put_prop(ctx, 5);

    duk_get_prop_string(ctx, 3, loadKey);
    duk_dup(ctx, 4);
    duk_dup(ctx, 6);
    duk_int_t loaded;
    {
        duk::script_code_scope body(ctx);
        loaded = duk_safe_call(ctx, loadModuleBody, nullptr, 3, 1);
    }
    if (loaded != DUK_EXEC_SUCCESS) {
        // A module that failed to load is not cached: the next require tries again.
        duk_dup(ctx, 4);
        duk_del_prop(ctx, 5);
        return duk_throw(ctx);
    }
    duk_pop(ctx);
    duk_push_true(ctx);
    duk_put_prop_string(ctx, 6, "loaded");
    duk_get_prop_string(ctx, 6, "exports");
    scope.leave();
    return 1;
}

}  // namespace

void initRequire(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -2, "resolve");
    duk_put_prop_string(ctx, -2, resolveKey);
    duk_get_prop_string(ctx, -2, "load");
    duk_put_prop_string(ctx, -2, loadKey);
    // No prototype: ids such as "toString" must not find inherited properties.
    duk_push_bare_object(ctx);
    duk_put_prop_string(ctx, -2, cacheKey);
    duk_pop(ctx);

    duk_push_global_object(ctx);
    duk_push_string(ctx, "require");
    duk_push_string(ctx, "");
    pushRequireFunction(ctx, -1);
    duk_remove(ctx, -2);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
    duk_pop_2(ctx);
}

}  // namespace tovjs
