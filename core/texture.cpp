// Texture creation: nearest filtering, clamped edges, no mipmaps; pixels uploaded as they stand.
#include "core/texture.h"

#include <cstdint>
#include <string>

namespace tov {

// The name is read, not released: it stays owned by name_ and lives only as long as this texture
// does.
GLuint detail::InternalTextureId(texture const& t) noexcept { return t.name_.get(); }

texture::texture(image const& source) : info_(*source.image_info()) { CommonTextureInit(source.data().data()); }

// A null pixel pointer makes glTexImage2D allocate storage of that size with undefined contents.
texture::texture(image_info const& info) : info_(info) { CommonTextureInit(nullptr); }

// The format and the context are checked before any GL object is generated, so these failures
// leave nothing to delete.
void texture::CommonTextureInit(void const* pixels) {
    GLenum format;
    switch (info_.format) {
    case image_format::RGB: format = GL_RGB; break;
    case image_format::RGBA: format = GL_RGBA; break;
    default: throw error("Invalid image format.");
    }
    detail::require_gl_context("texture");
    // Larger sizes are not the driver's to judge: some abort, others make a texture that draws black.
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // The comparison is done in 64 bits, so a width above the int range is not truncated; with a
    // limit of 16384, a width of 20000 throws.
    if (info_.width > std::uint64_t(max_size) || info_.height > std::uint64_t(max_size))
        throw error("Texture size " + std::to_string(info_.width) + " x " + std::to_string(info_.height) +
                    " exceeds the largest texture size of this OpenGL: " + std::to_string(max_size) + ".");

    GLuint name = 0;
    glGenTextures(1, &name);
    // From here on name_ owns the texture and deletes it through detail::delete_texture.
    name_.reset(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The internal format equals the pixel format, with one unsigned byte per channel.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(info_.width), GLsizei(info_.height), 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    // Unbinding keeps later texture calls from changing this texture by accident.
    glBindTexture(GL_TEXTURE_2D, 0);
}

texture::texture(texture&& other) noexcept = default;
texture& texture::operator=(texture&& other) noexcept = default;
texture::~texture() = default;

}  // namespace tov
