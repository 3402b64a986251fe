// Test fixture of the binding layer: the shared script heap, a class builder and stash counters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "duk/duk.h"
#include "tests/support/script_heap.h"

namespace duk_test {

// The shared script-heap fixture: eval gives "error: <error>" for a thrown error.
using heap = tovra_test::ScriptHeap;

// Builds one script class on the global object: a constructor (an overload set, or a plain object
// when none is given), a prototype with methods and accessors, and the class's prototype holder.
template <typename T>
class class_builder {
public:
    class_builder(duk_context* ctx, char const* name, duk_c_function constructor = nullptr) : ctx(ctx), name(name) {
        if (constructor)
            duk_push_c_function(ctx, constructor, DUK_VARARGS);
        else
            duk_push_object(ctx);
        duk_push_object(ctx);
    }

    class_builder& method(char const* method_name, duk_c_function f) {
        duk_push_c_function(ctx, f, DUK_VARARGS);
        duk_put_prop_string(ctx, -2, method_name);
        return *this;
    }

    class_builder& property(char const* prop, duk_c_function getter, duk_c_function setter = nullptr) {
        duk_push_string(ctx, prop);
        duk_push_c_function(ctx, getter, DUK_VARARGS);
        duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER;
        if (setter) {
            duk_push_c_function(ctx, setter, DUK_VARARGS);
            flags |= DUK_DEFPROP_HAVE_SETTER;
        }
        duk_def_prop(ctx, setter ? -4 : -3, flags);
        return *this;
    }

    ~class_builder() {
        duk::detail::register_class_prototype<T>(ctx, -1);
        duk_put_prop_string(ctx, -2, "prototype");
        duk_put_global_string(ctx, name);
    }

private:
    duk_context* ctx;
    char const* name;
};

// The core module's finalize and clone over the layer's record helpers, as the global functions
// "finalize" and "clone" of the heap (clone of a value that holds no record gives it back).
inline void define_finalize_and_clone(heap& h) {
    duk_push_c_function(
        h.ctx,
        [](duk_context* ctx) -> duk_ret_t {
            return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
                duk_push_boolean(ctx, duk::detail::finalize_own_record(ctx, 0));
                return 1;
            });
        },
        DUK_VARARGS);
    h.putGlobal("finalize");
    duk_push_c_function(
        h.ctx,
        [](duk_context* ctx) -> duk_ret_t {
            return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
                if (auto* record = duk::detail::find_record(ctx, 0))
                    duk::detail::clone_record(ctx, record);
                else
                    duk_dup(ctx, 0);
                return 1;
            });
        },
        DUK_VARARGS);
    h.putGlobal("clone");
}

// A collection at every allocation of a call in turn. round() prepares, calls the script function
// arm() right before the call and disarm() right after it: the first round collects at the call's
// first allocation, the next at its second, and so on until a round in which the call made fewer
// allocations. Returns the number of rounds in which a collection landed. define() puts arm and
// disarm on the heap's global object.
class allocation_sweep {
public:
    static void define(heap& h) {
        duk_push_c_function(h.ctx, arm, 0);
        h.putGlobal("arm");
        duk_push_c_function(h.ctx, disarm, 0);
        h.putGlobal("disarm");
    }

    template <typename Round>
    static int run(Round&& round, int limit = 100000) {
        int landed = 0;
        for (std::uint64_t k = 1; k <= static_cast<std::uint64_t>(limit); ++k) {
            at = k;
            reached = false;
            SCOPED_TRACE("a collection at allocation " + std::to_string(k));
            round();
            tovra_test::collection_trigger::countdown = 0;
            if (!reached)
                return landed;
            ++landed;
        }
        ADD_FAILURE() << "a call with more than " << limit << " allocations";
        return landed;
    }

private:
    static duk_ret_t arm(duk_context*) {
        tovra_test::collection_trigger::countdown = at;
        return 0;
    }
    static duk_ret_t disarm(duk_context*) {
        reached = tovra_test::collection_trigger::countdown == 0;
        tovra_test::collection_trigger::countdown = 0;
        return 0;
    }
    static inline std::uint64_t at = 0;
    static inline bool reached = false;
};

// The count a strong-handle entry of the global stash holds for `heapptr`; 0 when there is none.
inline std::uint64_t count_of(duk_context* ctx, void* heapptr) {
    duk_push_global_stash(ctx);
    if (!duk_get_prop_lstring(ctx, -1, reinterpret_cast<char const*>(&heapptr), sizeof heapptr)) {
        duk_pop_2(ctx);
        return 0;
    }
    duk_get_prop_index(ctx, -1, 0);
    auto n = static_cast<duk::detail::handle_count*>(duk_get_pointer(ctx, -1))->count;
    duk_pop_3(ctx);
    return n;
}

// The number of strong-handle entries in the global stash.
inline int stash_entries(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_enum(ctx, -1, DUK_ENUM_INCLUDE_HIDDEN | DUK_ENUM_INCLUDE_SYMBOLS | DUK_ENUM_OWN_PROPERTIES_ONLY);
    int n = 0;
    while (duk_next(ctx, -1, 0)) {
        duk_size_t len = 0;
        duk_get_lstring(ctx, -1, &len);
        if (len == sizeof(void*))
            ++n;
        duk_pop(ctx);
    }
    duk_pop_2(ctx);
    return n;
}

}  // namespace duk_test

// Shorthands for the wrappers of the tests.
#define DUK_FN(f, Sig) duk::function_descriptor<f, Sig>
#define DUK_SET(...) duk::detail::overloadedFunctionWrapper<__VA_ARGS__>
#define DUK_ACCESSOR(f, Sig) duk::detail::FunctionSignatureWrapper<duk::function_descriptor<f, Sig>, true>::run
