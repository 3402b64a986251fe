// finalize and clone. Only a record the argument holds itself is destroyed: an object that merely
// inherits a record through its prototype chain leaves the other object's record alone. The key is
// deleted before the value is destroyed, so an object whose key cannot be deleted (a frozen object)
// keeps a live record instead of a key that leads to freed storage.
#include "modules/core/finalize_clone.h"

#include "duk/detail/object_info.h"
#include "duk/detail/script_exception.h"

namespace core_module {
namespace {

// 0xFF 0xFF "dukcpp_func": the storage of a native callable behind a script function.
constexpr char function_key[] = "\xFF\xFF" "dukcpp_func";
constexpr duk_size_t function_key_length = sizeof(function_key) - 1;

// Reads the pointer under `key` of the argument at index 0 (ordinary read, so inherited values are
// seen too) and tells whether the argument holds it itself: its prototype chain must not yield the
// same pointer. The stack is unchanged.
void* ownPointer(duk_context* ctx, char const* key, duk_size_t length) {
    duk_get_prop_lstring(ctx, 0, key, length);
    void* pointer = duk_get_pointer(ctx, -1);
    duk_pop(ctx);
    if (!pointer || !duk_is_object(ctx, 0))
        return nullptr;
    duk_get_prototype(ctx, 0);
    bool inherited = false;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_lstring(ctx, -1, key, length);
        inherited = duk_get_pointer(ctx, -1) == pointer;
        duk_pop(ctx);
    }
    duk_pop(ctx);
    return inherited ? nullptr : pointer;
}

// Whether the own property `key` of the argument can be deleted.
bool deletable(duk_context* ctx, char const* key, duk_size_t length) {
    duk_push_lstring(ctx, key, length);
    duk_get_prop_desc(ctx, 0, 0);
    bool const configurable = duk_get_prop_string(ctx, -1, "configurable") && duk_get_boolean(ctx, -1);
    duk_pop_2(ctx);
    return configurable;
}

duk_ret_t finalizeValue(duk_context* ctx) {
    if (void* record = ownPointer(ctx, duk::detail::record_key, duk::detail::record_key_length)) {
        // Throws (strict call) when the key cannot go; then nothing is destroyed.
        duk_del_prop_lstring(ctx, 0, duk::detail::record_key, duk::detail::record_key_length);
        static_cast<duk::detail::ObjectInfo*>(record)->finalize();
        duk_push_true(ctx);
        return 1;
    }
    if (ownPointer(ctx, function_key, function_key_length) && deletable(ctx, function_key, function_key_length)) {
        duk_get_finalizer(ctx, 0);
        duk_dup(ctx, 0);
        // The callable's own error reaches the script unchanged; the key stays.
        if (duk_pcall(ctx, 1) != DUK_EXEC_SUCCESS)
            duk::detail::throw_script_error(ctx);
        duk_pop(ctx);
        duk_push_boolean(ctx, duk_del_prop_lstring(ctx, 0, function_key, function_key_length));
        return 1;
    }
    duk_push_false(ctx);
    return 1;
}

duk_ret_t cloneValue(duk_context* ctx) {
    duk_get_prop_lstring(ctx, 0, duk::detail::record_key, duk::detail::record_key_length);
    void* record = duk_get_pointer(ctx, -1);
    duk_pop(ctx);
    if (!record) {
        duk_dup(ctx, 0);
        return 1;
    }
    // Pushes the new object.
    static_cast<duk::detail::ObjectInfo*>(record)->clone();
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
