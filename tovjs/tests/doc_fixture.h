// Test fixture of the documentation tests: stand-ins for the engine's native types, registered
// under the script names the core module gives them in its collecting pass, and small helpers
// to compare generated text line by line.
#pragma once

#include <string>
#include <typeindex>
#include <vector>

#include "tovjs/duk_doc_builder.h"

namespace doc_test {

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
struct render_context {
    enum class blending_mode { zero, one };
    enum class index_type { unsigned_byte, unsigned_short };
};
struct sprite {};
struct sprite_sheet {};
struct texture {};
struct window {
    enum options : unsigned int { fullscreen = 1 };
};
enum class file_mode { read, write };
enum class key_state { up, down };
enum class key_modifier : unsigned int { none = 0 };
enum class mouse_button_state { up, down };
enum class image_format { rgb, rgba };

template <typename T>
void registerName(tovjs::DukDocBuilder& builder, std::string name) {
    builder.typeNames.try_emplace(std::type_index(typeid(T)), tovjs::DukDocBuilder::TypeName{builder.moduleName, name});
}

// The collecting pass of the core module, for the types these tests name.
inline void registerCoreNames(tovjs::DukDocBuilder& builder) {
    builder.moduleName = "tovra-core";
    registerName<vec_t<float, 2>>(builder, "Vec2");
    registerName<vec_t<float, 3>>(builder, "Vec3");
    registerName<vec_t<float, 4>>(builder, "Vec4");
    registerName<vec_t<double, 2>>(builder, "DVec2");
    registerName<vec_t<double, 3>>(builder, "DVec3");
    registerName<vec_t<double, 4>>(builder, "DVec4");
    registerName<vec_t<int, 2>>(builder, "IVec2");
    registerName<vec_t<unsigned int, 2>>(builder, "UVec2");
    registerName<mat_t<float, 2, 2>>(builder, "Mat2");
    registerName<mat_t<float, 3, 3>>(builder, "Mat3");
    registerName<mat_t<float, 4, 4>>(builder, "Mat4");
    registerName<mat_t<double, 2, 2>>(builder, "DMat2");
    registerName<mat_t<double, 3, 3>>(builder, "DMat3");
    registerName<mat_t<double, 4, 4>>(builder, "DMat4");
    registerName<rect_t<float, 2>>(builder, "Rect2");
    registerName<buffer>(builder, "Buffer");
    registerName<file>(builder, "File");
    registerName<file_mode>(builder, "File.Mode");
    registerName<directory>(builder, "Directory");
    registerName<local_file_system>(builder, "LocalFileSystem");
    registerName<font>(builder, "Font");
    registerName<image>(builder, "Image");
    registerName<image_info>(builder, "ImageInfo");
    registerName<image_format>(builder, "ImageInfo.Format");
    registerName<key_press>(builder, "KeyPress");
    registerName<key_state>(builder, "KeyPress.State");
    registerName<key_modifier>(builder, "KeyPress.Modifier");
    registerName<mouse_button_state>(builder, "MouseButton.State");
    registerName<render_context>(builder, "RenderContext");
    registerName<render_context::blending_mode>(builder, "RenderContext.BlendingMode");
    registerName<render_context::index_type>(builder, "RenderContext.IndexType");
    registerName<sprite>(builder, "Sprite");
    registerName<sprite_sheet>(builder, "SpriteSheet");
    registerName<texture>(builder, "Texture");
    registerName<window>(builder, "Window");
    registerName<window::options>(builder, "Window.Options");
}

// Output text split at line feeds; the text must end with one.
inline std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> result;
    std::string::size_type start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start != text.size())
        result.push_back("<unterminated>" + text.substr(start));
    return result;
}

}  // namespace doc_test
