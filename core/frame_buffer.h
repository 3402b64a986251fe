// An OpenGL framebuffer that renders into one colour texture, which it keeps alive.
#pragma once

#include "core/error.h"
#include "core/gl.h"
#include "core/ptr.h"
#include "core/texture.h"

namespace tov {

class TOV_API frame_buffer {
public:
    // The texture becomes colour attachment 0; a null handle throws tov::invalid_ptr. There is no
    // depth or stencil attachment.
    explicit frame_buffer(ptr<texture> colour);
    frame_buffer(frame_buffer&& other) noexcept;
    frame_buffer& operator=(frame_buffer&& other) noexcept;
    frame_buffer(frame_buffer const&) = delete;
    frame_buffer& operator=(frame_buffer const&) = delete;
    ~frame_buffer();

    GLuint name() const noexcept { return name_.get(); }
    // The colour texture (null after a move).
    ptr<texture> const& colour() const noexcept { return colour_; }

private:
    ptr<texture> colour_;
    // Declared after the texture so that it is released first: the frame buffer goes before the
    // texture attached to it.
    unique_name<GLuint, detail::delete_frame_buffer> name_;
};

}  // namespace tov
