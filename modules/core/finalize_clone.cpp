// finalize and clone. finalize destroys only what the argument holds itself (a record inherited
// through the prototype chain belongs to another object) and clears the key before the storage
// goes, so an object never keeps a key that leads to freed memory. The binding layer's record
// helpers do the record part.
#include "modules/core/finalize_clone.h"

#include "duk/detail/finalization.h"
#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/object_creation.h"
#include "duk/detail/script_exception.h"
#include "duk/iterable.h"
#include "duk/native_calls.h"

namespace core_module {
namespace {

duk_ret_t finalizeValue(duk_context* ctx) {
    // An ordinary read first: undefined and null are refused by the engine with its TypeError.
    duk_get_prop_lstring(ctx, 0, duk::detail::record_key, duk::detail::record_key_length);
    duk_pop(ctx);

    if (duk::detail::finalize_own_record(ctx, 0)) {
        duk_push_true(ctx);
        return 1;
    }
    // A script function made from a native callable: its finalizer frees the callable. It is the
    // finalizer the script sees (Duktape.fin), run here and now, since finalize is called to end
    // the function's life at once; one that a script set is script code called on purpose.
    if (duk::detail::find_own<duk::detail::function_storage>(ctx, 0, duk::detail::function_key,
                                                             duk::detail::function_key_length)) {
        duk_get_finalizer(ctx, 0);
        duk_dup(ctx, 0);
        duk_int_t ran;
        {
            duk::script_code_scope script(ctx);
            ran = duk_pcall(ctx, 1);
        }
        // The finalizer's error reaches the script unchanged, and the key stays.
        if (ran != DUK_EXEC_SUCCESS)
            duk::detail::throw_script_error(ctx);
        duk_pop(ctx);
        // The storage itself is not read again: the finalizer may have freed it, and a finalizer
        // that a script set may have done anything.
        duk::detail::clear_key(ctx, 0, duk::detail::function_key, duk::detail::function_key_length);
        duk_push_true(ctx);
        return 1;
    }
    duk_push_false(ctx);
    return 1;
}

duk_ret_t cloneValue(duk_context* ctx) {
    duk_get_prop_lstring(ctx, 0, duk::detail::record_key, duk::detail::record_key_length);
    auto* record = static_cast<duk::detail::ObjectInfo*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    if (!record) {
        duk_dup(ctx, 0);
        return 1;
    }
    // Pushes the new object (or refuses: "type not cloneable").
    duk::detail::clone_record(ctx, record);
    return 1;
}

}  // namespace

// Native exceptions (a refused clone, an allocation failure) reach the script as errors.
duk_ret_t finalize(duk_context* ctx) {
    return duk::detail::guarded_call(ctx, [ctx] { return finalizeValue(ctx); });
}

duk_ret_t clone(duk_context* ctx) {
    return duk::detail::guarded_call(ctx, [ctx] { return cloneValue(ctx); });
}

}  // namespace core_module
