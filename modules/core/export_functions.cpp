// The engine's module functions: delay, loadImage, loadJPEG, loadPNG, print, print_error,
// pollEvent and ticks.
#include "modules/core/export.h"

#include "core/image_loaders.h"
#include "core/print.h"
#include "core/tovra.h"

namespace core_module {

template <typename Policy, typename... Args>
void registerDelay(Args&&... args) {
    // Each registerFunction call binds one free function, given as a template argument, under its
    // script name. The order of these calls, and of the steps in the walk, sets their order among
    // the functions.
    Policy::template registerFunction<&tov::delay>("delay", args...);
}

template <typename Policy, typename... Args>
void registerImageLoaders(Args&&... args) {
    // These are three separate functions, not one overloaded name, so a script picks the loader by
    // its name.
    Policy::template registerFunction<&tov::load_image>("loadImage", args...);
    Policy::template registerFunction<&tov::load_jpeg>("loadJPEG", args...);
    Policy::template registerFunction<&tov::load_png>("loadPNG", args...);
}

template <typename Policy, typename... Args>
void registerPrint(Args&&... args) {
    Policy::template registerFunction<&tov::print>("print", args...);
    // print_error keeps the C++ spelling with an underscore, unlike the camel-case names of the
    // other functions.
    Policy::template registerFunction<&tov::print_error>("print_error", args...);
}

template <typename Policy, typename... Args>
void registerPollEvent(Args&&... args) {
    Policy::template registerFunction<&tov::poll_event>("pollEvent", args...);
}

template <typename Policy, typename... Args>
void registerTicks(Args&&... args) {
    Policy::template registerFunction<&tov::ticks>("ticks", args...);
}

}  // namespace core_module

// Each of the five steps needs its own instantiation, since the walk sees only their declarations.
TOVJS_INSTANTIATE_STEP(core_module::registerDelay)
TOVJS_INSTANTIATE_STEP(core_module::registerImageLoaders)
TOVJS_INSTANTIATE_STEP(core_module::registerPrint)
TOVJS_INSTANTIATE_STEP(core_module::registerPollEvent)
TOVJS_INSTANTIATE_STEP(core_module::registerTicks)
