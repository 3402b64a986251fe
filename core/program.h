// A linked OpenGL program made of a vertex and a fragment shader.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "core/gl.h"
#include "core/shader.h"

namespace tov {

class TOV_API program {
public:
    // Carries the driver's link log, or "No linker log.".
    class TOV_API linker_error : public error {
    public:
        using error::error;
        ~linker_error() override;
    };

    // Attaches first, then second, and links. The shaders stay owned by their objects and may be
    // destroyed once the program is linked.
    program(shader const& first, shader const& second);
    program(program&& other) noexcept;
    program& operator=(program&& other) noexcept;
    program(program const&) = delete;
    program& operator=(program const&) = delete;
    ~program();

    // -1 for a name the linked program does not use.
    GLint getUniformLocation(std::string const& name) const;
    // Throws tov::error "Invalid vertex attribute name: " + name for an unknown name.
    GLint getAttributeLocation(std::string const& name) const;

    GLuint name() const noexcept { return name_.get(); }

private:
    // Locations asked for so far. A linked program's locations never change, and the driver's
    // look-up by name is far dearer than comparing a few short names, so every draw that sets
    // attributes and uniforms by name asks the driver only once per name and program.
    struct known_location {
        std::string name;
        GLint location;
    };
    static GLint const* find(std::vector<known_location> const& known, std::string const& name) noexcept;

    unique_name<GLuint, detail::delete_program> name_;
    mutable std::vector<known_location> uniform_locations_;
    mutable std::vector<known_location> attribute_locations_;
};

}  // namespace tov
