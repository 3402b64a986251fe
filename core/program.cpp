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

program::program(program&& other) noexcept
    : name_(std::exchange(other.name_, 0)),
      uniform_locations_(std::move(other.uniform_locations_)),
      attribute_locations_(std::move(other.attribute_locations_)) {}

program& program::operator=(program&& other) noexcept {
    if (this != &other) {
        if (name_)
            glDeleteProgram(name_);
        name_ = std::exchange(other.name_, 0);
        uniform_locations_ = std::move(other.uniform_locations_);
        attribute_locations_ = std::move(other.attribute_locations_);
    }
    return *this;
}

program::~program() {
    if (name_)
        glDeleteProgram(name_);
}

GLint const* program::find(std::vector<known_location> const& known, std::string const& name) noexcept {
    for (auto const& entry : known)
        if (entry.name == name)
            return &entry.location;
    return nullptr;
}

GLint program::getUniformLocation(std::string const& name) const {
    if (GLint const* known = find(uniform_locations_, name))
        return *known;
    GLint location = glGetUniformLocation(name_, name.c_str());
    uniform_locations_.push_back({name, location});
    return location;
}

GLint program::getAttributeLocation(std::string const& name) const {
    if (GLint const* known = find(attribute_locations_, name))
        return *known;
    GLint location = glGetAttribLocation(name_, name.c_str());
    if (location == -1)
        throw error("Invalid vertex attribute name: " + name);
    attribute_locations_.push_back({name, location});
    return location;
}

}  // namespace tov
