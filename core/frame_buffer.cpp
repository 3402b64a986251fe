// Framebuffer creation with one colour texture.
#include "core/frame_buffer.h"

#include <utility>

namespace tov {

frame_buffer::frame_buffer(ptr<texture> colour) : colour_(std::move(colour)) {
    GLuint texture_name = detail::InternalTextureId(*colour_);
    detail::require_gl_context("frame buffer");
    glGenFramebuffers(1, &name_);
    glBindFramebuffer(GL_FRAMEBUFFER, name_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_name, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

frame_buffer::frame_buffer(frame_buffer&& other) noexcept
    : name_(std::exchange(other.name_, 0)), colour_(std::move(other.colour_)) {}

frame_buffer& frame_buffer::operator=(frame_buffer&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteFramebuffers(1, &name_);
        name_ = std::exchange(other.name_, 0);
        colour_ = std::move(other.colour_);
    }
    return *this;
}

frame_buffer::~frame_buffer() {
    if (name_)
        glDeleteFramebuffers(1, &name_);
}

}  // namespace tov
