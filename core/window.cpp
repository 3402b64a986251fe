// SDL2 window creation, presentation, size, title and relative mouse mode.
#include "core/window.h"

#include <SDL2/SDL.h>

namespace tov {

// unique_name calls this only with a non-null handle.
void detail::destroy_window(SDL_Window* handle) noexcept { SDL_DestroyWindow(handle); }

window::window(std::string const& title, vec_t<int, 2> const& position, vec_t<int, 2> const& size, options flags) {
    // A failed initialisation shows as the window creation failure below, with SDL's reason.
    SDL_Init(SDL_INIT_VIDEO);
    // SDL_CreateWindow gives null on failure, so handle_ then holds nothing, and the check below
    // tests for that.
    handle_.reset(SDL_CreateWindow(title.c_str(), position.x, position.y, size.x, size.y, std::uint32_t(flags)));
    if (!handle_)
        throw init_error(std::string("Failed to create application window. (SDL error: ") + SDL_GetError() + ")");
}

// A moved-from window holds a null handle, so size gives (0, 0), title gives an empty string, and
// setting a title does nothing.
window::window(window&& other) noexcept = default;
window& window::operator=(window&& other) noexcept = default;
window::~window() = default;

void window::redraw() { SDL_GL_SwapWindow(handle_.get()); }

vec_t<int, 2> window::size() const {
    int width = 0, height = 0;
    if (handle_)
        SDL_GetWindowSize(handle_.get(), &width, &height);
    vec_t<int, 2> result;
    result.x = width;
    result.y = height;
    return result;
}

std::string window::title() const {
    // A null title from SDL also yields an empty string.
    char const* text = handle_ ? SDL_GetWindowTitle(handle_.get()) : nullptr;
    return text ? std::string(text) : std::string();
}

void window::title(std::string const& text) {
    if (handle_)
        SDL_SetWindowTitle(handle_.get(), text.c_str());
}

// This takes no window handle, so it acts the same on a moved-from window.
void window::relative_mouse_mode(bool enabled) { SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE); }

}  // namespace tov
