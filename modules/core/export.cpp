// Module "tovra-core": its record, the registration entry and the vocabulary walk.
//
// processModule is written once over a policy: with tovjs::DukModule it fills the exports object
// of a script heap, with a documentation policy it documents the same blocks in the same order.
// Every block is defined in an export_*.cpp file (see export.h); the walk only fixes the order,
// which is the order of the exports object.
#include "modules/core/export.h"

#include <duktape.h>

#include "modules/core/finalize_clone.h"
#include "tovjs/module_entry.h"

namespace core_module {

template <typename Policy, typename... Args>
void processModule(tovjs::Options const& options, Args&&... args) {
    using tovjs::RegisterClass;

    RegisterClass<Policy, tov::buffer>::run(args...);
    RegisterClass<Policy, tov::buffer_object>::run(args...);
    RegisterClass<Policy, tov::canvas>::run(args...);
    RegisterClass<Policy, tov::directory>::run(args...);
    registerDMatClasses<Policy>(args...);
    registerDRectClasses<Policy>(args...);
    registerDVecClasses<Policy>(args...);
    RegisterClass<Policy, tov::event>::run(args...);
    RegisterClass<Policy, tov::file>::run(args...);
    RegisterClass<Policy, tov::font>::run(args...);
    RegisterClass<Policy, tov::frame_buffer>::run(args...);
    RegisterClass<Policy, tov::image>::run(args...);
    RegisterClass<Policy, tov::image_info>::run(args...);
    registerIVecClasses<Policy>(args...);
    RegisterClass<Policy, tov::key_press>::run(args...);
    RegisterClass<Policy, tov::local_file_system>::run(args...);
    registerMatClasses<Policy>(args...);
    RegisterClass<Policy, tov::mouse_button>::run(args...);
    RegisterClass<Policy, tov::mouse_move>::run(args...);
    RegisterClass<Policy, tov::mouse_wheel>::run(args...);
    RegisterClass<Policy, tov::program>::run(args...);
    RegisterClass<Policy, tov::quit_event>::run(args...);
    registerRectClasses<Policy>(args...);
    RegisterClass<Policy, tov::render_context>::run(args...);
    RegisterClass<Policy, tov::shader>::run(args...);
    RegisterClass<Policy, tov::sprite>::run(args...);
    RegisterClass<Policy, tov::sprite_sheet>::run(args...);
    RegisterClass<Policy, tov::texture>::run(args...);
    RegisterClass<Policy, tov::uniform_value>::run(args...);
    RegisterClass<Policy, tov::uniform_set>::run(args...);
    registerUVecClasses<Policy>(args...);
    registerVecClasses<Policy>(args...);
    RegisterClass<Policy, tov::vertex_attr>::run(args...);
    RegisterClass<Policy, tov::vertex_attr_list>::run(args...);
    RegisterClass<Policy, tov::window>::run(args...);

    registerCeil<Policy>(args...);
    registerClamp<Policy>(args...);
    registerDelay<Policy>(args...);
    registerInverse<Policy>(args...);
    registerImageLoaders<Policy>(args...);
    registerPrint<Policy>(args...);
    registerMax<Policy>(args...);
    registerMin<Policy>(args...);
    registerOrtho<Policy>(args...);
    registerPerspective<Policy>(args...);
    registerPollEvent<Policy>(args...);
    registerRotate<Policy>(args...);
    registerScale<Policy>(args...);
    registerTicks<Policy>(args...);
    registerTranslate<Policy>(args...);

    registerFileSystemObject<Policy>(options, args...);
}

namespace {

// After the walk: these two are not part of it and have no documentation entry.
void registerFinalizeAndClone(duk_context* ctx, tovjs::Options const&) {
    duk_push_c_function(ctx, finalize, 1);
    duk_put_prop_lstring(ctx, -2, "finalize", 8);
    duk_push_c_function(ctx, clone, 1);
    duk_put_prop_lstring(ctx, -2, "clone", 5);
}

}  // namespace
}  // namespace core_module

// The documentation pass runs the same walk over default settings (project directory "demo"), so
// the reference lists exactly what registration binds.
TOVJS_MODULE("tovra-core", core_module::processModule, core_module::registerFinalizeAndClone)
