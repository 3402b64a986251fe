// Toy "core module" of the cross-library test: registers Vec3 and keeps strong handles.
#include <vector>

#include "duk/duk.h"
#include "duk/tests/modules/toy_module.h"
#include "duk/tests/toys.h"

namespace {

// The Vec3 constructor's only overload: it returns a tov::ptr, so the wrapper pushes the new
// vector as a record made by this library's copy of the binding layer.
tov::ptr<toy::vec3> make_vec3(double x, double y, double z) { return tov::make_ptr<toy::vec3>(x, y, z); }

// Strong handles that coreHold keeps across calls, until coreRelease empties the vector.
std::vector<duk::safe_handle> held;

duk_ret_t core_hold(duk_context* ctx) {
    // coreHold is registered with 1 declared argument, so index 0 always exists: a missing
    // argument is undefined.
    held.push_back(duk::safe_handle::from_stack(ctx, 0));
    return 0;
}

duk_ret_t core_release(duk_context*) {
    // Clearing destroys every handle at once, however many holds came before.
    held.clear();
    return 0;
}

double core_sum(duk::input_range<tov::ptr<toy::vec3>, duk::safe_handle> range) {
    double sum = 0;
    // Each step of the walk may run script code (an iterator's next(), an element getter) before
    // the element is read.
    for (auto it = range.begin(), end = range.end(); it != end; ++it)
        sum += (*it)->x;
    return sum;
}

// Holds `scale` by reference while the walk runs script code (element getters).
double core_scaled_sum(toy::vec3 const& scale, duk::input_range<tov::ptr<toy::vec3>, duk::safe_handle> range) {
    double sum = 0;
    // scale.x is read again at each element, so the referenced vector must stay alive through
    // every fetch the walk makes.
    for (auto it = range.begin(), end = range.end(); it != end; ++it)
        sum += (*it)->x * scale.x;
    return sum;
}

}  // namespace

extern "C" void toy_core_register(duk_context* ctx) {
    using namespace duk;
    using namespace duk::detail;
    duk_push_c_function(
        ctx,
        overloadedFunctionWrapper<function_descriptor<&make_vec3, tov::ptr<toy::vec3> (*)(double, double, double)>>,
        DUK_VARARGS);
    // The prototype object, above the constructor; the methods and the accessor go on it at -2 or
    // -3.
    duk_push_object(ctx);
    duk_push_c_function(
        ctx,
        overloadedFunctionWrapper<function_descriptor<&toy::vec3::dot, double (toy::vec3::*)(toy::vec3 const&) const>>,
        DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "dot");
    duk_push_string(ctx, "x");
    duk_push_c_function(
        ctx,
        FunctionSignatureWrapper<function_descriptor<&prop_getter<&toy::vec3::x>, double& (*)(toy::vec3&)>, true>::run,
        DUK_VARARGS);
    // Stack is prototype, "x", getter; with no setter given, x has only a getter.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER);
    // The prototype is registered for toy::vec3 while still at -1, before it is stored as
    // Vec3.prototype.
    register_class_prototype<toy::vec3>(ctx, -1);
    duk_put_prop_string(ctx, -2, "prototype");
    duk_put_global_string(ctx, "Vec3");
    duk_push_c_function(ctx, core_hold, 1);
    duk_put_global_string(ctx, "coreHold");
    duk_push_c_function(ctx, core_release, 0);
    duk_put_global_string(ctx, "coreRelease");
    duk_push_c_function(
        ctx,
        overloadedFunctionWrapper<
            function_descriptor<&core_sum, double (*)(duk::input_range<tov::ptr<toy::vec3>, duk::safe_handle>)>>,
        DUK_VARARGS);
    duk_put_global_string(ctx, "coreSum");
    duk_push_c_function(
        ctx,
        overloadedFunctionWrapper<function_descriptor<
            &core_scaled_sum, double (*)(toy::vec3 const&, duk::input_range<tov::ptr<toy::vec3>, duk::safe_handle>)>>,
        DUK_VARARGS);
    duk_put_global_string(ctx, "coreScaledSum");
    duk_push_c_function(
        ctx,
        [](duk_context* c) -> duk_ret_t {
            duk_push_int(c, toy::live::count);
            return 1;
        },
        0);
    duk_put_global_string(ctx, "coreLiveToys");
}

// The test compares this library's key for toy::vec3 with the one the plug-in's copy gives.
extern "C" std::uint64_t toy_core_vec3_key() { return duk::detail::type_key<toy::vec3>(); }

extern "C" int toy_core_live_toys() { return toy::live::count; }
