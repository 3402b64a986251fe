// An OpenGL buffer object holding vertex or index bytes, bound to the target it was last given.
#pragma once

#include <cstdint>

#include "core/buffer.h"
#include "core/error.h"
#include "core/gl.h"

namespace tov {

namespace detail {
// Deletes a buffer name; a target it was bound to is left with none bound.
void delete_buffer(GLuint name) noexcept;
}  // namespace detail

class TOV_API buffer_object {
public:
    enum class target : std::int32_t { ARRAY = 0, ELEMENT_ARRAY = 1 };
    enum class usage : std::int32_t { DYNAMIC = 0, STATIC = 1, STREAM = 2 };

    // A buffer name only: nothing is bound or allocated. The target is GL_ARRAY_BUFFER until the
    // first upload gives another.
    buffer_object();
    // Creates the buffer, binds it to the target and fills it with the bytes of `data`.
    buffer_object(target t, usage u, buffer const& data);
    buffer_object(buffer_object&& other) noexcept;
    buffer_object& operator=(buffer_object&& other) noexcept;
    buffer_object(buffer_object const&) = delete;
    buffer_object& operator=(buffer_object const&) = delete;
    ~buffer_object();

    // Throw std::invalid_argument "Invalid buffer target." / "Invalid buffer usage.".
    static GLenum EngineToGLBufferTarget(target t);
    static GLenum EngineToGLUsage(usage u);

    // Binds the buffer to the target and replaces its whole contents with the bytes of `data`.
    void upload(target t, usage u, buffer const& data);
    // Binds the buffer to the target it was last given.
    void bind() const noexcept;

    GLuint name() const noexcept { return name_.get(); }
    // The GL target the buffer binds to.
    GLenum gl_target() const noexcept { return target_; }

    // The buffer bound to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER of the current context, 0 for
    // none, known without asking OpenGL: the engine binds and deletes buffers only here, so a draw
    // can check its buffers for nothing. A new context, and no context, have none bound
    // (`forget_bindings`, called by the render context). Code that binds or deletes buffers with
    // OpenGL calls of its own must leave the engine's bindings as they were.
    static GLuint bound(GLenum gl_target) noexcept;
    static void forget_bindings() noexcept;

private:
    unique_name<GLuint, detail::delete_buffer> name_;
    GLenum target_ = GL_ARRAY_BUFFER;
};

}  // namespace tov
