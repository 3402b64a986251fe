// The core module's vocabulary walk, split over several translation units so that the build stays
// fast. The walk (export.cpp) visits every block of the exports order; each block is a function
// template over the policy, defined in one export_*.cpp file and instantiated there for every policy
// (tovjs/module_walk.h).
//
// Adding a script class, every step:
//   1. declare its block here: TOVJS_DECLARE_CLASS(T) inside namespace tovjs (or a specialization of
//      RegisterClass<Policy, T> by hand when the body holds helper functions too);
//   2. define RegisterClass<Policy, T>::run in an export_*.cpp file and instantiate it there with
//      TOVJS_INSTANTIATE_CLASS(T);
//   3. call it from the walk (export.cpp) at its place in the exports order;
//   4. add T to TOVJS_CORE_CLASS_TYPES in tovjs/core_prototypes.h (its exported prototype holder;
//      tests/test_class_list.cpp fails until the walk and that list agree);
//   5. add its name to the export list of the script suite tests/scripts/basics.
// Adding another block (math classes, functions, objects): a step function template declared here,
// called from the walk, defined in its own file and instantiated there with TOVJS_INSTANTIATE_STEP.
#pragma once

#include <string_view>

#include "tovjs/core_clone_rules.h"
#include "tovjs/module_walk.h"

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

namespace tov {
class canvas;
class font;
class frame_buffer;
class image;
struct image_info;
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
    static void run(Args&&... args);
    // Buffer.toString: every byte of the buffer, in order.
    static std::string toString(tov::buffer const& buffer);
};

template <typename Policy>
struct RegisterClass<Policy, tov::local_file_system> {
    template <typename... Args>
    static void run(Args&&... args);
    // LocalFileSystem.openFile with a path alone: read in binary mode.
    static tov::file localFileSystemOpenFile(tov::local_file_system& fs, std::string_view path);
};

template <typename Policy>
struct RegisterClass<Policy, tov::canvas> {
    template <typename... Args>
    static void run(Args&&... args);
    // Canvas.draw over an array or any iterable of sprites.
    using SpriteRange = duk::input_range<tov::ptr<tov::sprite>, duk::safe_handle>;
    static void drawCanvasRange(tov::canvas& canvas, SpriteRange range);
};

TOVJS_DECLARE_CLASS(tov::buffer_object)
TOVJS_DECLARE_CLASS(tov::directory)
TOVJS_DECLARE_CLASS(tov::event)
TOVJS_DECLARE_CLASS(tov::file)
TOVJS_DECLARE_CLASS(tov::font)
TOVJS_DECLARE_CLASS(tov::frame_buffer)
TOVJS_DECLARE_CLASS(tov::image)
TOVJS_DECLARE_CLASS(tov::image_info)
TOVJS_DECLARE_CLASS(tov::key_press)
TOVJS_DECLARE_CLASS(tov::mouse_button)
TOVJS_DECLARE_CLASS(tov::mouse_move)
TOVJS_DECLARE_CLASS(tov::mouse_wheel)
TOVJS_DECLARE_CLASS(tov::program)
TOVJS_DECLARE_CLASS(tov::quit_event)
TOVJS_DECLARE_CLASS(tov::render_context)
TOVJS_DECLARE_CLASS(tov::shader)
TOVJS_DECLARE_CLASS(tov::sprite)
TOVJS_DECLARE_CLASS(tov::sprite_sheet)
TOVJS_DECLARE_CLASS(tov::texture)
TOVJS_DECLARE_CLASS(tov::uniform_value)
TOVJS_DECLARE_CLASS(tov::uniform_set)
TOVJS_DECLARE_CLASS(tov::vertex_attr)
TOVJS_DECLARE_CLASS(tov::vertex_attr_list)
TOVJS_DECLARE_CLASS(tov::window)

}  // namespace tovjs

namespace core_module {

// Math value classes, each group at its place of the exports order (export_vec.cpp and the other
// math translation units).
template <typename Policy, typename... Args>
void registerDMatClasses(Args&&... args);  // DMat2-DMat4
template <typename Policy, typename... Args>
void registerDRectClasses(Args&&... args);  // DRect2-DRect4
template <typename Policy, typename... Args>
void registerDVecClasses(Args&&... args);  // DVec1-DVec4
template <typename Policy, typename... Args>
void registerIVecClasses(Args&&... args);  // IVec1-IVec4
template <typename Policy, typename... Args>
void registerMatClasses(Args&&... args);  // Mat2-Mat4
template <typename Policy, typename... Args>
void registerRectClasses(Args&&... args);  // Rect2-Rect4
template <typename Policy, typename... Args>
void registerUVecClasses(Args&&... args);  // UVec1-UVec4
template <typename Policy, typename... Args>
void registerVecClasses(Args&&... args);  // Vec1-Vec4

// Math module functions, each one script function at its place among the functions.
template <typename Policy, typename... Args>
void registerCeil(Args&&... args);
template <typename Policy, typename... Args>
void registerClamp(Args&&... args);
template <typename Policy, typename... Args>
void registerInverse(Args&&... args);
template <typename Policy, typename... Args>
void registerMax(Args&&... args);
template <typename Policy, typename... Args>
void registerMin(Args&&... args);
template <typename Policy, typename... Args>
void registerOrtho(Args&&... args);
template <typename Policy, typename... Args>
void registerPerspective(Args&&... args);
template <typename Policy, typename... Args>
void registerRotate(Args&&... args);
template <typename Policy, typename... Args>
void registerScale(Args&&... args);
template <typename Policy, typename... Args>
void registerTranslate(Args&&... args);

// Engine module functions (export_functions.cpp), each at its place among the functions.
template <typename Policy, typename... Args>
void registerDelay(Args&&... args);
template <typename Policy, typename... Args>
void registerImageLoaders(Args&&... args);  // loadImage, loadJPEG, loadPNG
template <typename Policy, typename... Args>
void registerPrint(Args&&... args);  // print, print_error
template <typename Policy, typename... Args>
void registerPollEvent(Args&&... args);
template <typename Policy, typename... Args>
void registerTicks(Args&&... args);

// The module object `fs`, rooted at the project directory (export_files.cpp).
template <typename Policy, typename... Args>
void registerFileSystemObject(tovjs::Options const& options, Args&&... args);

}  // namespace core_module
