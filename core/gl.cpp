// The current-context check of the GL layer.
#include "core/gl.h"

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

}  // namespace tov::detail
