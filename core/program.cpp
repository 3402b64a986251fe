// Program linking, its log, and location look-ups.
#include "core/program.h"

#include <utility>

namespace tov {

program::linker_error::~linker_error() = default;

program::program(shader const& first, shader const& second) {
    detail::require_gl_context("program");
    name_ = glCreateProgram();
    if (name_ == 0)
        throw error("Cannot create program.");
    glAttachShader(name_, first.name());
    glAttachShader(name_, second.name());
    glLinkProgram(name_);
    GLint status = 0;
    glGetProgramiv(name_, GL_LINK_STATUS, &status);
    if (status)
        return;

    std::string log = detail::read_info_log(name_, glGetProgramiv, glGetProgramInfoLog, "No linker log.");
    glDeleteProgram(name_);
    name_ = 0;
    throw linker_error(log);
}

program::program(program&& other) noexcept : name_(std::exchange(other.name_, 0)) {}

program& program::operator=(program&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteProgram(name_);
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

program::~program() {
    if (name_)
        glDeleteProgram(name_);
}

GLint program::getUniformLocation(std::string const& name) const { return glGetUniformLocation(name_, name.c_str()); }

GLint program::getAttributeLocation(std::string const& name) const {
    GLint location = glGetAttribLocation(name_, name.c_str());
    if (location == -1)
        throw error("Invalid vertex attribute name: " + name);
    return location;
}

}  // namespace tov
