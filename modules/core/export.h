// The core module's vocabulary walk, split over several translation units so that the build stays
// fast. The walk (export.cpp) visits every block of the exports order; each block is a function
// template over the policy, defined in one export_*.cpp file and instantiated there for every policy
// the walk runs with (TOVRA_CORE_POLICIES below).
//
// Adding a policy (the documentation policy): add one line to TOVRA_CORE_POLICIES.
// Adding a block: declare it here, call it from the walk at its place, define it in its own file
// and instantiate it with TOVRA_CORE_INSTANTIATE_CLASS or TOVRA_CORE_INSTANTIATE_STEP.
#pragma once

#include <string_view>

#include "tovjs/constructor.h"
#include "tovjs/core_clone_rules.h"
#include "tovjs/duk_module.h"
#include "tovjs/options.h"
#include "tovjs/register_class.h"

#include "core/buffer.h"
#include "core/buffer_object.h"
#include "core/directory.h"
#include "core/event.h"
#include "core/file.h"
#include "core/local_file_system.h"
#include "core/uniform_set.h"
#include "core/window.h"
#include "duk/input_range.h"
#include "duk/safe_handle.h"

// X(Policy, the argument types that the policy's walk steps receive, as a parenthesised list)
#define TOVRA_CORE_POLICIES(X) X(tovjs::DukModule, (duk_hthread*, int))

#define TOVRA_CORE_UNPAREN(...) __VA_ARGS__
#define TOVRA_CORE_REFS_1(a) a&
#define TOVRA_CORE_REFS_2(a, b) a&, b&
#define TOVRA_CORE_REFS_PICK(_1, _2, NAME, ...) NAME
#define TOVRA_CORE_REFS(...) TOVRA_CORE_REFS_PICK(__VA_ARGS__, TOVRA_CORE_REFS_2, TOVRA_CORE_REFS_1)(__VA_ARGS__)

// Instantiates RegisterClass<Policy, T>::run for every policy.
#define TOVRA_CORE_INSTANTIATE_CLASS_FOR(Policy, ArgTypes)                                               \
    template void tovjs::RegisterClass<Policy, TOVRA_CORE_CLASS_TYPE>::run<TOVRA_CORE_UNPAREN ArgTypes>( \
        TOVRA_CORE_REFS ArgTypes);
// Usage: #define TOVRA_CORE_CLASS_TYPE tov::buffer, then TOVRA_CORE_INSTANTIATE_CLASS, then #undef.
#define TOVRA_CORE_INSTANTIATE_CLASS TOVRA_CORE_POLICIES(TOVRA_CORE_INSTANTIATE_CLASS_FOR)

// Instantiates a free step function `core_module::step<Policy>(args...)` for every policy.
#define TOVRA_CORE_INSTANTIATE_STEP_FOR(Policy, ArgTypes) \
    template void core_module::TOVRA_CORE_STEP<Policy, TOVRA_CORE_UNPAREN ArgTypes>(TOVRA_CORE_REFS ArgTypes);
#define TOVRA_CORE_INSTANTIATE_STEP TOVRA_CORE_POLICIES(TOVRA_CORE_INSTANTIATE_STEP_FOR)

// Declares the block of one class: RegisterClass<Policy, T>::run(args...).
#define TOVRA_CORE_DECLARE_CLASS(T)     \
    template <typename Policy>          \
    struct RegisterClass<Policy, T> {   \
        template <typename... Args>     \
        static void run(Args&... args); \
    };

namespace tov {
class canvas;
class font;
class frame_buffer;
class image;
class image_info;
class program;
class render_context;
class shader;
class sprite;
class sprite_sheet;
class texture;
class uniform_set;
class vertex_attr;
class vertex_attr_list;
}  // namespace tov

namespace tovjs {

// Classes whose body holds functions bound as methods besides `run`.
template <typename Policy>
struct RegisterClass<Policy, tov::buffer> {
    template <typename... Args>
    static void run(Args&... args);
    // Buffer.toString: every byte of the buffer, in order.
    static std::string toString(tov::buffer const& buffer);
};

template <typename Policy>
struct RegisterClass<Policy, tov::local_file_system> {
    template <typename... Args>
    static void run(Args&... args);
    // LocalFileSystem.openFile with a path alone: read in binary mode.
    static tov::file localFileSystemOpenFile(tov::local_file_system& fs, std::string_view path);
};

template <typename Policy>
struct RegisterClass<Policy, tov::canvas> {
    template <typename... Args>
    static void run(Args&... args);
    // Canvas.draw over an array or any iterable of sprites.
    using SpriteRange = duk::input_range<tov::ptr<tov::sprite>, duk::safe_handle>;
    static void drawCanvasRange(tov::canvas& canvas, SpriteRange range);
};

TOVRA_CORE_DECLARE_CLASS(tov::buffer_object)
TOVRA_CORE_DECLARE_CLASS(tov::directory)
TOVRA_CORE_DECLARE_CLASS(tov::event)
TOVRA_CORE_DECLARE_CLASS(tov::file)
TOVRA_CORE_DECLARE_CLASS(tov::font)
TOVRA_CORE_DECLARE_CLASS(tov::frame_buffer)
TOVRA_CORE_DECLARE_CLASS(tov::image)
TOVRA_CORE_DECLARE_CLASS(tov::image_info)
TOVRA_CORE_DECLARE_CLASS(tov::key_press)
TOVRA_CORE_DECLARE_CLASS(tov::mouse_button)
TOVRA_CORE_DECLARE_CLASS(tov::mouse_move)
TOVRA_CORE_DECLARE_CLASS(tov::mouse_wheel)
TOVRA_CORE_DECLARE_CLASS(tov::program)
TOVRA_CORE_DECLARE_CLASS(tov::quit_event)
TOVRA_CORE_DECLARE_CLASS(tov::render_context)
TOVRA_CORE_DECLARE_CLASS(tov::shader)
TOVRA_CORE_DECLARE_CLASS(tov::sprite)
TOVRA_CORE_DECLARE_CLASS(tov::sprite_sheet)
TOVRA_CORE_DECLARE_CLASS(tov::texture)
TOVRA_CORE_DECLARE_CLASS(tov::uniform_value)
TOVRA_CORE_DECLARE_CLASS(tov::uniform_set)
TOVRA_CORE_DECLARE_CLASS(tov::vertex_attr)
TOVRA_CORE_DECLARE_CLASS(tov::vertex_attr_list)
TOVRA_CORE_DECLARE_CLASS(tov::window)

}  // namespace tovjs

namespace core_module {

// The policy's class object for T with the given constructor tags.
template <typename Policy, typename T, typename... Constructors>
using Class = typename Policy::template Class<T, Constructors...>;

// Math value classes, each group at its place of the exports order (export_vec.cpp and the other
// math translation units).
template <typename Policy, typename... Args>
void registerDMatClasses(Args&... args);  // DMat2-DMat4
template <typename Policy, typename... Args>
void registerDRectClasses(Args&... args);  // DRect2-DRect4
template <typename Policy, typename... Args>
void registerDVecClasses(Args&... args);  // DVec1-DVec4
template <typename Policy, typename... Args>
void registerIVecClasses(Args&... args);  // IVec1-IVec4
template <typename Policy, typename... Args>
void registerMatClasses(Args&... args);  // Mat2-Mat4
template <typename Policy, typename... Args>
void registerRectClasses(Args&... args);  // Rect2-Rect4
template <typename Policy, typename... Args>
void registerUVecClasses(Args&... args);  // UVec1-UVec4
template <typename Policy, typename... Args>
void registerVecClasses(Args&... args);  // Vec1-Vec4

// Math module functions, each one script function at its place among the functions.
template <typename Policy, typename... Args>
void registerCeil(Args&... args);
template <typename Policy, typename... Args>
void registerClamp(Args&... args);
template <typename Policy, typename... Args>
void registerInverse(Args&... args);
template <typename Policy, typename... Args>
void registerMax(Args&... args);
template <typename Policy, typename... Args>
void registerMin(Args&... args);
template <typename Policy, typename... Args>
void registerOrtho(Args&... args);
template <typename Policy, typename... Args>
void registerPerspective(Args&... args);
template <typename Policy, typename... Args>
void registerRotate(Args&... args);
template <typename Policy, typename... Args>
void registerScale(Args&... args);
template <typename Policy, typename... Args>
void registerTranslate(Args&... args);

// Engine module functions (export_functions.cpp), each at its place among the functions.
template <typename Policy, typename... Args>
void registerDelay(Args&... args);
template <typename Policy, typename... Args>
void registerImageLoaders(Args&... args);  // loadImage, loadJPEG, loadPNG
template <typename Policy, typename... Args>
void registerPrint(Args&... args);  // print, print_error
template <typename Policy, typename... Args>
void registerPollEvent(Args&... args);
template <typename Policy, typename... Args>
void registerTicks(Args&... args);

// The module object `fs`, rooted at the project directory (export_files.cpp).
template <typename Policy, typename... Args>
void registerFileSystemObject(tovjs::Options const& options, Args&... args);

}  // namespace core_module
