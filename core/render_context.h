// The OpenGL ES 2.0 context of a window and the one object through which render state is set and
// indexed draws are issued; also the visitor that uploads one uniform value.
#pragma once

#include <cstdint>

#include "core/buffer_object.h"
#include "core/error.h"
#include "core/frame_buffer.h"
#include "core/gl.h"
#include "core/mat.h"
#include "core/program.h"
#include "core/ptr.h"
#include "core/texture.h"
#include "core/uniform_set.h"
#include "core/unique_name.h"
#include "core/vec.h"
#include "core/vertex_attr_list.h"
#include "core/window.h"

namespace tov {

namespace detail {
// Deletes an SDL_GLContext (forgetting the buffer bindings when it is the current one) and counts
// one live render context less.
void delete_gl_context(void* context) noexcept;
}  // namespace detail

// Uploads one uniform value at a location of the program in use. Textures go to consecutive
// texture units, counted by `next_unit` across the values of one draw, so several samplers can
// read several textures; with one texture that is unit 0.
class TOV_API UniformSetter {
public:
    UniformSetter(GLint location, GLint& next_unit) noexcept : location_(location), next_unit_(next_unit) {}

    void operator()(float value) const;
    void operator()(ptr<vec_t<float, 2>> const& value) const;
    void operator()(ptr<vec_t<float, 3>> const& value) const;
    void operator()(ptr<vec_t<float, 4>> const& value) const;
    void operator()(ptr<mat_t<float, 2, 2>> const& value) const;
    void operator()(ptr<mat_t<float, 3, 3>> const& value) const;
    void operator()(ptr<mat_t<float, 4, 4>> const& value) const;
    void operator()(ptr<texture> const& value) const;

private:
    GLint location_;
    GLint& next_unit_;
};

class TOV_API render_context {
public:
    enum class primitive_type : std::int32_t {
        POINTS = 0,
        LINE_STRIP = 1,
        LINE_LOOP = 2,
        LINES = 3,
        TRIANGLE_STRIP = 4,
        TRIANGLE_FAN = 5,
        TRIANGLES = 6,
    };
    enum class index_type : std::int32_t { UNSIGNED_BYTE = 0, UNSIGNED_SHORT = 1 };
    // The blending_mode and depth_testing_mode methods hide these two type names inside the
    // class: spell them `enum render_context::blending_mode` where a type is expected.
    enum class blending_mode : std::int32_t {
        ZERO = 0,
        ONE = 1,
        SOURCE_COLOR = 2,
        ONE_MINUS_SOURCE_COLOR = 3,
        DESTINATION_COLOR = 4,
        ONE_MINUS_DESTINATION_COLOR = 5,
        SOURCE_ALPHA = 6,
        ONE_MINUS_SOURCE_ALPHA = 7,
        DESTINATION_ALPHA = 8,
        ONE_MINUS_DESTINATION_ALPHA = 9,
        CONSTANT_COLOR = 10,
        ONE_MINUS_CONSTANT_COLOR = 11,
        CONSTANT_ALPHA = 12,
        ONE_MINUS_CONSTANT_ALPHA = 13,
        SOURCE_ALPHA_SATURATE = 14,
    };
    enum class depth_testing_mode : std::int32_t {
        NEVER = 0,
        LESS = 1,
        EQUAL = 2,
        LEQUAL = 3,
        GREATER = 4,
        NOTEQUAL = 5,
        GEQUAL = 6,
        ALWAYS = 7,
    };

    // Creates the context on the window (making it current) and initialises GLEW.
    explicit render_context(ptr<tov::window> target);
    render_context(render_context&& other) noexcept;
    render_context& operator=(render_context&& other) noexcept;
    render_context(render_context const&) = delete;
    render_context& operator=(render_context const&) = delete;
    ~render_context();

    ptr<tov::window> window() const { return window_; }

    // Makes the program current; a null handle throws and leaves no current program.
    void use(ptr<program> p);
    // Kept for later draws; nothing is checked now.
    void use(ptr<vertex_attr_list> attributes);
    void use(ptr<uniform_set> uniforms);
    // Binds the buffer to its target (not remembered).
    void use(ptr<buffer_object> buffer);
    // Binds the frame buffer and sets the viewport to its texture's size (not remembered).
    void use(ptr<frame_buffer> target);
    void use_default_frame_buffer();

    void blending(bool enabled);
    void blending_mode(enum blending_mode source, enum blending_mode destination);
    void depth_testing(bool enabled);
    void depth_testing_mode(enum depth_testing_mode mode);
    void clear(vec_t<float, 4> const& colour);

    // One indexed draw of `count` indices from the bound element buffer with the current program,
    // attribute list and uniform set.
    void draw(primitive_type primitive, index_type index, std::uint64_t count);

private:
    ptr<tov::window> window_;
    ptr<program> program_;
    ptr<vertex_attr_list> attributes_;
    ptr<uniform_set> uniforms_;
    // Declared last so that it is destroyed first: the GL context goes before the window it was made
    // on (and before the objects kept for draws, which is the order they have always been released in).
    unique_name<void*, detail::delete_gl_context> context_;  // SDL_GLContext
};

}  // namespace tov
