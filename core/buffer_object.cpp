// Buffer object creation, enumeration mapping and release.
#include "core/buffer_object.h"

#include <stdexcept>

namespace tov {

// Maps the engine's target to the OpenGL one; a value outside the two enumerators, such as one
// cast from the integer 2, falls past the switch and throws instead of reaching OpenGL.
GLenum buffer_object::EngineToGLBufferTarget(target t) {
    switch (t) {
    case target::ARRAY: return GL_ARRAY_BUFFER;
    case target::ELEMENT_ARRAY: return GL_ELEMENT_ARRAY_BUFFER;
    }
    throw std::invalid_argument("Invalid buffer target.");
}

// Same mapping for usage: any value other than the three enumerators throws.
GLenum buffer_object::EngineToGLUsage(usage u) {
    switch (u) {
    case usage::DYNAMIC: return GL_DYNAMIC_DRAW;
    case usage::STATIC: return GL_STATIC_DRAW;
    case usage::STREAM: return GL_STREAM_DRAW;
    }
    throw std::invalid_argument("Invalid buffer usage.");
}

namespace {

// Names bound to GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER in the current context.
thread_local GLuint bound_names[2] = {0, 0};

// Every target other than GL_ELEMENT_ARRAY_BUFFER shares slot 0, so only element-array bindings
// are kept apart from array bindings.
GLuint* binding_of(GLenum gl_target) noexcept {
    return gl_target == GL_ELEMENT_ARRAY_BUFFER ? &bound_names[1] : &bound_names[0];
}

}  // namespace

// A deleted name stops being bound, so every slot still holding it is cleared; `bound` then keeps
// agreeing with the context.
void detail::delete_buffer(GLuint name) noexcept {
    glDeleteBuffers(1, &name);
    for (GLuint& bound : bound_names)
        if (bound == name)
            bound = 0;
}

GLuint buffer_object::bound(GLenum gl_target) noexcept { return *binding_of(gl_target); }

void buffer_object::forget_bindings() noexcept { bound_names[0] = bound_names[1] = 0; }

void buffer_object::bind() const noexcept {
    glBindBuffer(target_, name_.get());
    *binding_of(target_) = name_.get();
}

// target_ changes before bind so the bind uses the new target. The usage is mapped only after
// binding, so an invalid usage throws with the buffer already bound and its contents unchanged.
void buffer_object::upload(target t, usage u, buffer const& data) {
    target_ = EngineToGLBufferTarget(t);
    bind();
    glBufferData(target_, GLsizeiptr(data.size()), data.data(), EngineToGLUsage(u));
}

buffer_object::buffer_object() {
    detail::require_gl_context("buffer object");
    GLuint name = 0;
    glGenBuffers(1, &name);
    name_.reset(name);
}

buffer_object::buffer_object(target t, usage u, buffer const& data) : buffer_object() {
    // The delegated constructor has finished, so a throw below runs the destructor, which
    // deletes the name.
    upload(t, u, data);
}

buffer_object::buffer_object(buffer_object&& other) noexcept = default;
buffer_object& buffer_object::operator=(buffer_object&& other) noexcept = default;
buffer_object::~buffer_object() = default;

}  // namespace tov
