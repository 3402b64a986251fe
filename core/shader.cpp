// Shader compilation and its log.
#include "core/shader.h"

#include <climits>
#include <stdexcept>
#include <string>
#include <utility>

namespace tov {

shader::compilation_error::~compilation_error() = default;

namespace {

GLenum gl_shader_type(shader::type t) {
    switch (t) {
    case shader::type::VERTEX: return GL_VERTEX_SHADER;
    case shader::type::FRAGMENT: return GL_FRAGMENT_SHADER;
    }
    throw std::invalid_argument("Unknown shader type.");
}

}  // namespace

shader::shader(type t, std::string_view source) {
    GLenum gl_type = gl_shader_type(t);
    if (source.size() > std::size_t(INT_MAX))
        throw error("Shader source too large: " + std::to_string(source.size()) + " bytes.");
    detail::require_gl_context("shader");
    name_ = glCreateShader(gl_type);
    if (name_ == 0)
        throw error("Cannot create shader.");

    char const* text = source.data();
    GLint length = GLint(source.size());
    glShaderSource(name_, 1, &text, &length);
    glCompileShader(name_);
    GLint status = 0;
    glGetShaderiv(name_, GL_COMPILE_STATUS, &status);
    if (status)
        return;

    std::string log = detail::read_info_log(name_, glGetShaderiv, glGetShaderInfoLog, "No compilation log.");
    glDeleteShader(name_);
    name_ = 0;
    throw compilation_error(log);
}

shader::shader(type t, buffer const& source) : shader(t, std::string_view(source.data(), source.size())) {}

shader::shader(shader&& other) noexcept : name_(std::exchange(other.name_, 0)) {}

shader& shader::operator=(shader&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteShader(name_);
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

shader::~shader() {
    if (name_)
        glDeleteShader(name_);
}

}  // namespace tov
