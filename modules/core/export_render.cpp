// Blocks of the rendering classes: FrameBuffer, Program, RenderContext, Shader, Texture, Uniform,
// UniformSet, VertexAttr, VertexAttrList and Window.
#include "modules/core/export.h"

#include "core/frame_buffer.h"
#include "core/program.h"
#include "core/render_context.h"
#include "core/shader.h"
#include "core/texture.h"
#include "core/uniform_set.h"
#include "core/vertex_attr.h"
#include "core/vertex_attr_list.h"

namespace tovjs {

// FrameBuffer is constructed only from a texture pointer and gets no methods or properties.
// Scripts can hand it to RenderContext.use.
template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::frame_buffer>::run(Args&&... args) {
    Class<Policy, tov::frame_buffer, Constructor<tov::ptr<tov::texture>>> cls("FrameBuffer", args...);
}

// Program is constructed from two Shader objects, passed by reference, and exposes nothing else.
template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::program>::run(Args&&... args) {
    Class<Policy, tov::program, Constructor<tov::shader const&, tov::shader const&>> cls("Program", args...);
}

// blending_mode is also the name of a member function (bound below as blendingMode), which hides
// the nested enum type. That is why this alias needs the elaborated enum keyword.
template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::render_context>::run(Args&&... args) {
    using tov::ptr;
    using tov::render_context;
    using blending_mode = enum render_context::blending_mode;
    using primitive_type = render_context::primitive_type;
    using index_type = render_context::index_type;
    Class<Policy, render_context, Constructor<ptr<tov::window>>> cls("RenderContext", args...);
    // use is one name for five overloads, told apart by the argument's pointer type: buffer
    // object, frame buffer, program, vertex attribute list or uniform set. Each enumProperty call
    // takes the property name followed by alternating name and value pairs. IndexType lists only
    // UNSIGNED_BYTE and UNSIGNED_SHORT.
    cls.template method<&render_context::window>("window")
        .template method<select<void (render_context::*)(ptr<tov::buffer_object>)>(&render_context::use),
                         select<void (render_context::*)(ptr<tov::frame_buffer>)>(&render_context::use),
                         select<void (render_context::*)(ptr<tov::program>)>(&render_context::use),
                         select<void (render_context::*)(ptr<tov::vertex_attr_list>)>(&render_context::use),
                         select<void (render_context::*)(ptr<tov::uniform_set>)>(&render_context::use)>("use")
        .template method<&render_context::use_default_frame_buffer>("useDefaultFrameBuffer")
        .template method<&render_context::blending>("blending")
        .template method<&render_context::blending_mode>("blendingMode")
        .enumProperty("BlendingMode", "ZERO", blending_mode::ZERO, "ONE", blending_mode::ONE, "SOURCE_COLOR",
                      blending_mode::SOURCE_COLOR, "ONE_MINUS_SOURCE_COLOR", blending_mode::ONE_MINUS_SOURCE_COLOR,
                      "DESTINATION_COLOR", blending_mode::DESTINATION_COLOR, "ONE_MINUS_DESTINATION_COLOR",
                      blending_mode::ONE_MINUS_DESTINATION_COLOR, "SOURCE_ALPHA", blending_mode::SOURCE_ALPHA,
                      "ONE_MINUS_SOURCE_ALPHA", blending_mode::ONE_MINUS_SOURCE_ALPHA, "DESTINATION_ALPHA",
                      blending_mode::DESTINATION_ALPHA, "ONE_MINUS_DESTINATION_ALPHA",
                      blending_mode::ONE_MINUS_DESTINATION_ALPHA, "CONSTANT_COLOR", blending_mode::CONSTANT_COLOR,
                      "ONE_MINUS_CONSTANT_COLOR", blending_mode::ONE_MINUS_CONSTANT_COLOR, "CONSTANT_ALPHA",
                      blending_mode::CONSTANT_ALPHA, "ONE_MINUS_CONSTANT_ALPHA",
                      blending_mode::ONE_MINUS_CONSTANT_ALPHA, "SOURCE_ALPHA_SATURATE",
                      blending_mode::SOURCE_ALPHA_SATURATE)
        .template method<&render_context::draw>("draw")
        .template method<&render_context::clear>("clear")
        .enumProperty("PrimitiveType", "POINTS", primitive_type::POINTS, "LINE_STRIP", primitive_type::LINE_STRIP,
                      "LINE_LOOP", primitive_type::LINE_LOOP, "LINES", primitive_type::LINES, "TRIANGLE_STRIP",
                      primitive_type::TRIANGLE_STRIP, "TRIANGLE_FAN", primitive_type::TRIANGLE_FAN, "TRIANGLES",
                      primitive_type::TRIANGLES)
        .enumProperty("IndexType", "UNSIGNED_BYTE", index_type::UNSIGNED_BYTE, "UNSIGNED_SHORT",
                      index_type::UNSIGNED_SHORT);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::shader>::run(Args&&... args) {
    using tov::shader;
    // A shader's source comes either as text or as a buffer, with the type first in both cases.
    // The Type enum lists only VERTEX and FRAGMENT.
    Class<Policy, shader, Constructor<shader::type, std::string_view>, Constructor<shader::type, tov::buffer const&>>
        cls("Shader", args...);
    cls.enumProperty("Type", "VERTEX", shader::type::VERTEX, "FRAGMENT", shader::type::FRAGMENT);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::texture>::run(Args&&... args) {
    // Texture is built from an image or from an image_info and has no methods here.
    Class<Policy, tov::texture, Constructor<tov::image const&>, Constructor<tov::image_info const&>> cls("Texture",
                                                                                                         args...);
}

// The native uniform_value is registered under the script name Uniform.
template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::uniform_value>::run(Args&&... args) {
    using tov::mat_t;
    using tov::ptr;
    using tov::vec_t;
    // A single number goes to the float candidate. Vectors of two to four components, square
    // matrices of two to four and textures are taken by ptr. Only float element types are listed,
    // so there is no Vec1, DVec or DMat candidate.
    Class<Policy, tov::uniform_value, Constructor<float>, Constructor<ptr<vec_t<float, 2>>>,
          Constructor<ptr<vec_t<float, 3>>>, Constructor<ptr<vec_t<float, 4>>>, Constructor<ptr<mat_t<float, 2, 2>>>,
          Constructor<ptr<mat_t<float, 3, 3>>>, Constructor<ptr<mat_t<float, 4, 4>>>, Constructor<ptr<tov::texture>>>
        cls("Uniform", args...);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::uniform_set>::run(Args&&... args) {
    // UniformSet has only a no-argument constructor, and its one method is set. RenderContext.use
    // accepts it.
    Class<Policy, tov::uniform_set, Constructor<>> cls("UniformSet", args...);
    cls.template method<&tov::uniform_set::set>("set");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::vertex_attr>::run(Args&&... args) {
    using tov::vertex_attr;
    using type = vertex_attr::type;
    // A vertex attribute is a name plus one of the Type values, which cover float scalars, vectors
    // and square matrices.
    Class<Policy, vertex_attr, Constructor<std::string_view, type>> cls("VertexAttr", args...);
    cls.enumProperty("Type", "FLOAT", type::FLOAT, "VEC2", type::VEC2, "VEC3", type::VEC3, "VEC4", type::VEC4, "MAT2",
                     type::MAT2, "MAT3", type::MAT3, "MAT4", type::MAT4);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::vertex_attr_list>::run(Args&&... args) {
    // VertexAttrList has a no-argument constructor and a push method. RenderContext.use accepts
    // it.
    Class<Policy, tov::vertex_attr_list, Constructor<>> cls("VertexAttrList", args...);
    cls.template method<&tov::vertex_attr_list::push>("push");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::window>::run(Args&&... args) {
    using tov::window;
    using options = window::options;
    // Window takes a title, two int vectors of two components and an options value; the option
    // names are listed below.
    Class<Policy, window,
          Constructor<std::string const&, tov::vec_t<int, 2> const&, tov::vec_t<int, 2> const&, options>>
        cls("Window", args...);
    // title is a single property whose getter and setter are the two overloads of window::title,
    // told apart by signature. size has a getter only.
    cls.template method<&window::redraw>("redraw")
        .template method<&window::relative_mouse_mode>("relativeMouseMode")
        .template property<select<std::string (window::*)() const>(&window::title),
                           select<void (window::*)(std::string const&)>(&window::title)>("title")
        .template readOnlyProperty<&window::size>("size")
        .enumProperty("Options", "FULLSCREEN", options::FULLSCREEN, "OPENGL", options::OPENGL, "SHOWN", options::SHOWN,
                      "HIDDEN", options::HIDDEN, "BORDERLESS", options::BORDERLESS, "RESIZABLE", options::RESIZABLE,
                      "MINIMIZED", options::MINIMIZED, "MAXIMIZED", options::MAXIMIZED, "INPUT_GRABBED",
                      options::INPUT_GRABBED, "INPUT_FOCUS", options::INPUT_FOCUS, "MOUSE_FOCUS", options::MOUSE_FOCUS,
                      "MOUSE_CAPTURE", options::MOUSE_CAPTURE);
}

}  // namespace tovjs

TOVJS_INSTANTIATE_CLASS(tov::frame_buffer)
TOVJS_INSTANTIATE_CLASS(tov::program)
TOVJS_INSTANTIATE_CLASS(tov::render_context)
TOVJS_INSTANTIATE_CLASS(tov::shader)
TOVJS_INSTANTIATE_CLASS(tov::texture)
TOVJS_INSTANTIATE_CLASS(tov::uniform_value)
TOVJS_INSTANTIATE_CLASS(tov::uniform_set)
TOVJS_INSTANTIATE_CLASS(tov::vertex_attr)
TOVJS_INSTANTIATE_CLASS(tov::vertex_attr_list)
TOVJS_INSTANTIATE_CLASS(tov::window)
