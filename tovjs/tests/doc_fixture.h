// Test fixture of the documentation tests: stand-ins for the engine's native types, registered
// under the script names the core module gives them in its collecting pass.
#pragma once

#include "tovjs/duk_doc_builder.h"
#include "tovjs/duk_doc_gen.h"

namespace doc_test {

// Empty tag templates with the engine's parameter shape. Only their distinct instantiations
// matter, so vec_t<float, 2> and vec_t<double, 2> can each take their own script name below (Vec2,
// DVec2).
template <typename T, int N>
struct vec_t {};
template <typename T, int R, int C>
struct mat_t {};
template <typename T, int N>
struct rect_t {};

// Names without commas, for use inside test macros.
using vec2 = vec_t<float, 2>;
using vec3 = vec_t<float, 3>;
using vec4 = vec_t<float, 4>;
using dvec2 = vec_t<double, 2>;
using dvec3 = vec_t<double, 3>;
using dvec4 = vec_t<double, 4>;
using ivec2 = vec_t<int, 2>;
using uvec2 = vec_t<unsigned int, 2>;
using mat2 = mat_t<float, 2, 2>;
using mat3 = mat_t<float, 3, 3>;
using mat4 = mat_t<float, 4, 4>;
using dmat2 = mat_t<double, 2, 2>;
using dmat3 = mat_t<double, 3, 3>;
using dmat4 = mat_t<double, 4, 4>;
using rect2 = rect_t<float, 2>;

struct buffer {};
struct file {};
struct directory {};
struct local_file_system {};
struct font {};
struct image {};
struct image_info {};
struct key_press {};
// Both enums are nested, so render_context's own entry and its two enum entries make three
// separate registrations.
struct render_context {
    enum class blending_mode { zero, one };
    enum class index_type { unsigned_byte, unsigned_short };
};
struct sprite {};
struct sprite_sheet {};
struct texture {};
struct window {
    // An unscoped enum with an unsigned underlying type, registered as "Window.Options" like the
    // scoped ones.
    enum options : unsigned int { fullscreen = 1 };
};
// Free enums still get a class-headed name: file_mode is not nested in file but is recorded as
// "File.Mode", and key_modifier as "KeyPress.Modifier".
enum class file_mode { read, write };
enum class key_state { up, down };
enum class key_modifier : unsigned int { none = 0 };
enum class mouse_button_state { up, down };
enum class image_format { rgb, rgba };

// Types are registered as the walk's collecting pass records them.
using tovjs::detail::docRecordName;

// The collecting pass of the core module, for the types these tests name.
inline void registerCoreNames(tovjs::DukDocBuilder& builder) {
    // moduleName is set before any name is recorded, since the tests expect registered types to
    // show with it, e.g. "tovra-core.Texture" and "tovra-core.Shader.Type".
    builder.moduleName = "tovra-core";
    docRecordName<vec_t<float, 2>>(builder, "Vec2");
    docRecordName<vec_t<float, 3>>(builder, "Vec3");
    docRecordName<vec_t<float, 4>>(builder, "Vec4");
    docRecordName<vec_t<double, 2>>(builder, "DVec2");
    docRecordName<vec_t<double, 3>>(builder, "DVec3");
    docRecordName<vec_t<double, 4>>(builder, "DVec4");
    docRecordName<vec_t<int, 2>>(builder, "IVec2");
    docRecordName<vec_t<unsigned int, 2>>(builder, "UVec2");
    docRecordName<mat_t<float, 2, 2>>(builder, "Mat2");
    docRecordName<mat_t<float, 3, 3>>(builder, "Mat3");
    docRecordName<mat_t<float, 4, 4>>(builder, "Mat4");
    docRecordName<mat_t<double, 2, 2>>(builder, "DMat2");
    docRecordName<mat_t<double, 3, 3>>(builder, "DMat3");
    docRecordName<mat_t<double, 4, 4>>(builder, "DMat4");
    docRecordName<rect_t<float, 2>>(builder, "Rect2");
    docRecordName<buffer>(builder, "Buffer");
    docRecordName<file>(builder, "File");
    // The dotted name is a plain string; the type's position in C++ plays no part in it.
    docRecordName<file_mode>(builder, "File.Mode");
    docRecordName<directory>(builder, "Directory");
    docRecordName<local_file_system>(builder, "LocalFileSystem");
    docRecordName<font>(builder, "Font");
    docRecordName<image>(builder, "Image");
    docRecordName<image_info>(builder, "ImageInfo");
    docRecordName<image_format>(builder, "ImageInfo.Format");
    docRecordName<key_press>(builder, "KeyPress");
    docRecordName<key_state>(builder, "KeyPress.State");
    docRecordName<key_modifier>(builder, "KeyPress.Modifier");
    docRecordName<mouse_button_state>(builder, "MouseButton.State");
    docRecordName<render_context>(builder, "RenderContext");
    docRecordName<render_context::blending_mode>(builder, "RenderContext.BlendingMode");
    docRecordName<render_context::index_type>(builder, "RenderContext.IndexType");
    docRecordName<sprite>(builder, "Sprite");
    docRecordName<sprite_sheet>(builder, "SpriteSheet");
    docRecordName<texture>(builder, "Texture");
    docRecordName<window>(builder, "Window");
    docRecordName<window::options>(builder, "Window.Options");
}

}  // namespace doc_test
