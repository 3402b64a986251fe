// Shader compilation and its log.
#include "core/shader.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace tov {

shader::compilation_error::~compilation_error() = default;

namespace {

// A value outside the two enumerators falls out of the switch and throws.
GLenum gl_shader_type(shader::type t) {
    switch (t) {
    case shader::type::VERTEX: return GL_VERTEX_SHADER;
    case shader::type::FRAGMENT: return GL_FRAGMENT_SHADER;
    }
    throw std::invalid_argument("Unknown shader type.");
}

}  // namespace

// The type and size are checked before require_gl_context and glCreateShader, so these failures
// leave no GL object. The limit is INT_MAX because GL takes the length as a GLint.
shader::shader(type t, std::string_view source) {
    GLenum gl_type = gl_shader_type(t);
    if (source.size() > std::size_t(INT_MAX))
        throw error("Shader source too large: " + std::to_string(source.size()) + " bytes.");
    detail::require_gl_context("shader");
    name_.reset(glCreateShader(gl_type));
    if (!name_)
        throw error("Cannot create shader.");

    GLuint name = name_.get();
    char const* text = source.data();
    GLint length = GLint(source.size());
    // The explicit length lets the source lack a terminating NUL.
    glShaderSource(name, 1, &text, &length);
    glCompileShader(name);
    GLint status = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &status);
    if (status)
        return;

    // The throw destroys the member, which deletes the shader.
    throw compilation_error(detail::read_info_log(name, glGetShaderiv, glGetShaderInfoLog, "No compilation log."));
}

// Views the buffer's bytes as the source, then applies every check of the string_view constructor.
shader::shader(type t, buffer const& source) : shader(t, std::string_view(source.data(), source.size())) {}

shader::shader(shader&& other) noexcept = default;
shader& shader::operator=(shader&& other) noexcept = default;
shader::~shader() = default;

}  // namespace tov
