// Toy "plug-in" of the cross-library test: makes core Vec3 objects with its own records, reads
// core-made ones, and keeps strong handles of its own.
#include <vector>

#include "duk/duk.h"
#include "duk/tests/modules/toy_module.h"
#include "duk/tests/toys.h"

namespace {

// Counts the vectors this module's records still hold (destroyed through this module's code).
int live_vectors = 0;

struct counted_vec3 {
    explicit counted_vec3(double x) : v(x, 0, 0) { ++live_vectors; }
    counted_vec3(counted_vec3 const& o) : v(o.v) { ++live_vectors; }
    ~counted_vec3() { --live_vectors; }
    toy::vec3 v;
};

tov::ptr<toy::vec3> plugin_make(double x) { return tov::make_ptr<toy::vec3>(x, 0.0, 0.0); }
double plugin_x(toy::vec3 const& v) { return v.x; }

std::vector<duk::safe_handle> held;

duk_ret_t plugin_hold(duk_context* ctx) {
    held.push_back(duk::safe_handle::from_stack(ctx, 0));
    return 0;
}

duk_ret_t plugin_release(duk_context*) {
    held.clear();
    return 0;
}

duk_ret_t plugin_make_counted(duk_context* ctx) {
    duk::detail::type_traits<tov::ptr<counted_vec3>>::push(ctx,
                                                           tov::make_ptr<counted_vec3>(duk_require_number(ctx, 0)));
    return 1;
}

// Early finalization through this module's copy of the binding layer.
duk_ret_t plugin_finalize(duk_context* ctx) {
    duk_push_boolean(ctx, duk::detail::finalize_own_record(ctx, 0));
    return 1;
}

}  // namespace

extern "C" void toy_plugin_register(duk_context* ctx) {
    using namespace duk;
    using namespace duk::detail;
    duk_push_c_function(ctx,
                        overloadedFunctionWrapper<function_descriptor<&plugin_make, tov::ptr<toy::vec3> (*)(double)>>,
                        DUK_VARARGS);
    duk_put_global_string(ctx, "pluginMake");
    duk_push_c_function(ctx, overloadedFunctionWrapper<function_descriptor<&plugin_x, double (*)(toy::vec3 const&)>>,
                        DUK_VARARGS);
    duk_put_global_string(ctx, "pluginX");
    duk_push_c_function(ctx, plugin_hold, 1);
    duk_put_global_string(ctx, "pluginHold");
    duk_push_c_function(ctx, plugin_release, 0);
    duk_put_global_string(ctx, "pluginRelease");
    duk_push_c_function(ctx, plugin_make_counted, 1);
    duk_put_global_string(ctx, "pluginMakeCounted");
    duk_push_c_function(ctx, plugin_finalize, 1);
    duk_put_global_string(ctx, "pluginFinalize");
}

extern "C" void* toy_plugin_vec3_prototype() { return duk::class_traits_prototype<toy::vec3>::heap_ptr; }
extern "C" std::uint64_t toy_plugin_vec3_key() { return duk::detail::type_key<toy::vec3>(); }
extern "C" int toy_plugin_live_vectors() { return live_vectors; }
