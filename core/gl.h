// The OpenGL entry points of the engine's GL layer, and the check made before any GL object is
// created: the OpenGL 2.0 entry points are GLEW function pointers, null until a render context has
// initialised GLEW, so calling them without a current context would jump through null.
#pragma once

#include <string>

#include <GL/glew.h>

#include "core/error.h"
#include "core/unique_name.h"

namespace tov::detail {

// Throws tov::init_error when no OpenGL context is current on this thread or its entry points
// have not been loaded (no render context was created yet). `what` names the object being made.
TOV_API void require_gl_context(char const* what);

// The info log of a shader or program (glGetShaderiv/glGetShaderInfoLog or their program
// counterparts), or `none` when it is empty.
// Free one GL object name (the release functions of the GL object classes' owned names).
void delete_frame_buffer(GLuint name) noexcept;
void delete_program(GLuint name) noexcept;
void delete_shader(GLuint name) noexcept;
void delete_texture(GLuint name) noexcept;

std::string read_info_log(GLuint name, PFNGLGETSHADERIVPROC get_parameter, PFNGLGETSHADERINFOLOGPROC get_log,
                          char const* none);

}  // namespace tov::detail
