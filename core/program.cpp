// Program linking, its log, and location look-ups.
#include "core/program.h"

namespace tov {

program::linker_error::~linker_error() = default;

// require_gl_context runs before any GL call. From glCreateProgram on, name_ owns the program.
program::program(shader const& first, shader const& second) {
    detail::require_gl_context("program");
    name_.reset(glCreateProgram());
    if (!name_)
        throw error("Cannot create program.");
    GLuint name = name_.get();
    glAttachShader(name, first.name());
    glAttachShader(name, second.name());
    glLinkProgram(name);
    GLint status = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &status);
    // A non-zero status means linked; the shaders stay attached to the program.
    if (status)
        return;

    // The throw destroys the member, which deletes the program.
    throw linker_error(detail::read_info_log(name, glGetProgramiv, glGetProgramInfoLog, "No linker log."));
}

program::program(program&& other) noexcept = default;
program& program::operator=(program&& other) noexcept = default;
program::~program() = default;

// Linear scan in insertion order. The returned pointer points into the vector and is read before
// any push_back can move it.
GLint const* program::find(std::vector<known_location> const& known, std::string const& name) noexcept {
    for (auto const& entry : known)
        if (entry.name == name)
            return &entry.location;
    return nullptr;
}

GLint program::getUniformLocation(std::string const& name) const {
    if (GLint const* known = find(uniform_locations_, name))
        return *known;
    // -1 is cached like any location, so a name the program does not use reaches the driver only
    // once.
    GLint location = glGetUniformLocation(name_.get(), name.c_str());
    uniform_locations_.push_back({name, location});
    return location;
}

GLint program::getAttributeLocation(std::string const& name) const {
    if (GLint const* known = find(attribute_locations_, name))
        return *known;
    GLint location = glGetAttribLocation(name_.get(), name.c_str());
    // Unknown names are not cached, so each later look-up of that name asks the driver and throws
    // again.
    if (location == -1)
        throw error("Invalid vertex attribute name: " + name);
    attribute_locations_.push_back({name, location});
    return location;
}

}  // namespace tov
