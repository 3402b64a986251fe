// Buffer object creation, enumeration mapping and release.
#include "core/buffer_object.h"

#include <stdexcept>
#include <utility>

namespace tov {

GLenum buffer_object::EngineToGLBufferTarget(target t) {
    switch (t) {
    case target::ARRAY: return GL_ARRAY_BUFFER;
    case target::ELEMENT_ARRAY: return GL_ELEMENT_ARRAY_BUFFER;
    }
    throw std::invalid_argument("Invalid buffer target.");
}

GLenum buffer_object::EngineToGLUsage(usage u) {
    switch (u) {
    case usage::DYNAMIC: return GL_DYNAMIC_DRAW;
    case usage::STATIC: return GL_STATIC_DRAW;
    case usage::STREAM: return GL_STREAM_DRAW;
    }
    throw std::invalid_argument("Invalid buffer usage.");
}

buffer_object::buffer_object() {
    detail::require_gl_context("buffer object");
    glGenBuffers(1, &name_);
}

buffer_object::buffer_object(target t, usage u, buffer const& data) : buffer_object() {
    // The delegated constructor has finished, so a throw below runs the destructor, which
    // deletes the name.
    upload(t, u, data);
}

buffer_object::buffer_object(buffer_object&& other) noexcept
    : name_(std::exchange(other.name_, 0)), target_(other.target_) {}

buffer_object& buffer_object::operator=(buffer_object&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteBuffers(1, &name_);
        name_ = std::exchange(other.name_, 0);
        target_ = other.target_;
    }
    return *this;
}

buffer_object::~buffer_object() {
    if (name_)
        glDeleteBuffers(1, &name_);
}

}  // namespace tov
