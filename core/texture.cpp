// Texture creation: nearest filtering, clamped edges, no mipmaps; pixels uploaded as they stand.
#include "core/texture.h"

#include <climits>
#include <string>
#include <utility>

namespace tov {

GLuint detail::InternalTextureId(texture const& t) noexcept { return t.name_; }

texture::texture(image const& source) : info_(*source.image_info()) { CommonTextureInit(source.data().data()); }

texture::texture(image_info const& info) : info_(info) { CommonTextureInit(nullptr); }

void texture::CommonTextureInit(void const* pixels) {
    GLenum format;
    switch (info_.format) {
    case image_format::RGB: format = GL_RGB; break;
    case image_format::RGBA: format = GL_RGBA; break;
    default: throw error("Invalid image format.");
    }
    // GL takes 32-bit sizes; a larger image would be silently cut.
    if (info_.width > std::uint64_t(INT_MAX) || info_.height > std::uint64_t(INT_MAX))
        throw error("Texture too large: " + std::to_string(info_.width) + " x " + std::to_string(info_.height) + ".");
    detail::require_gl_context("texture");

    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(info_.width), GLsizei(info_.height), 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

texture::texture(texture&& other) noexcept : info_(other.info_), name_(std::exchange(other.name_, 0)) {}

texture& texture::operator=(texture&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteTextures(1, &name_);
        info_ = other.info_;
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

texture::~texture() {
    if (name_)
        glDeleteTextures(1, &name_);
}

}  // namespace tov
