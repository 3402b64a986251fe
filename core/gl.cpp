// The current-context check of the GL layer, the release of GL object names, and info-log reading.
#include "core/gl.h"

#include <memory>
#include <string>

#include <SDL2/SDL_video.h>

namespace tov::detail {

void require_gl_context(char const* what) {
    // The GLEW pointers checked here are the ones every GL object class calls first.
    bool loaded = glGenBuffers != nullptr && glCreateShader != nullptr && glCreateProgram != nullptr &&
                  glGenFramebuffers != nullptr;
    if (SDL_GL_GetCurrentContext() == nullptr || !loaded)
        throw init_error(std::string("Cannot create ") + what +
                         ": no current OpenGL context (create a render context first).");
}

void delete_frame_buffer(GLuint name) noexcept { glDeleteFramebuffers(1, &name); }

void delete_program(GLuint name) noexcept { glDeleteProgram(name); }

void delete_shader(GLuint name) noexcept { glDeleteShader(name); }

void delete_texture(GLuint name) noexcept { glDeleteTextures(1, &name); }

std::string read_info_log(GLuint name, PFNGLGETSHADERIVPROC get_parameter, PFNGLGETSHADERINFOLOGPROC get_log,
                          char const* none) {
    GLint log_length = 0;
    get_parameter(name, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length <= 0)
        return none;
    auto bytes = std::make_unique<char[]>(std::size_t(log_length));
    get_log(name, log_length, nullptr, bytes.get());
    return bytes.get();
}

}  // namespace tov::detail
