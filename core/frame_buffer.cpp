// Framebuffer creation with one colour texture.
#include "core/frame_buffer.h"

#include <utility>

namespace tov {

frame_buffer::frame_buffer(ptr<texture> colour) : colour_(std::move(colour)) {
    GLuint texture_name = detail::InternalTextureId(*colour_);
    detail::require_gl_context("frame buffer");
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    name_.reset(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_name, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

frame_buffer::frame_buffer(frame_buffer&& other) noexcept = default;

frame_buffer& frame_buffer::operator=(frame_buffer&& other) noexcept {
    // The old frame buffer goes before its texture, as in destruction (a defaulted assignment would
    // follow the declaration order and release the texture first).
    name_ = std::move(other.name_);
    colour_ = std::move(other.colour_);
    return *this;
}

frame_buffer::~frame_buffer() = default;

}  // namespace tov
