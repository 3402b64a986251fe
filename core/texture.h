// A 2D OpenGL texture made from an image, or empty (storage only) to be rendered into.
#pragma once

#include "core/error.h"
#include "core/gl.h"
#include "core/image.h"

namespace tov {

class texture;

namespace detail {
// The OpenGL texture name (uniform upload and frame buffers use it).
TOV_API GLuint InternalTextureId(texture const& t) noexcept;
}  // namespace detail

class TOV_API texture {
public:
    // The image's format, size and pixels; a null info handle throws tov::invalid_ptr.
    explicit texture(image const& source);
    // Allocated but unfilled storage of that format and size (the colour target of a frame buffer).
    explicit texture(image_info const& info);
    texture(texture&& other) noexcept;
    texture& operator=(texture&& other) noexcept;
    texture(texture const&) = delete;
    texture& operator=(texture const&) = delete;
    ~texture();

    // The format and size the texture was made with.
    image_info const& info() const noexcept { return info_; }

private:
    friend GLuint detail::InternalTextureId(texture const& t) noexcept;

    void CommonTextureInit(void const* pixels);

    image_info info_;
    unique_name<GLuint, detail::delete_texture> name_;
};

}  // namespace tov
