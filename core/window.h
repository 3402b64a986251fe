// The application window: one SDL window on which the render context creates its OpenGL ES 2.0
// context. Move-only; SDL's video subsystem is initialised by the first window and never shut down.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/unique_name.h"
#include "core/vec.h"

struct SDL_Window;

namespace tov {

namespace detail {
void destroy_window(SDL_Window* handle) noexcept;
}  // namespace detail

class TOV_API window {
public:
    // SDL's window flags, passed to SDL unchanged.
    enum class options : std::uint32_t {
        FULLSCREEN = 1,
        OPENGL = 2,
        SHOWN = 4,
        HIDDEN = 8,
        BORDERLESS = 16,
        RESIZABLE = 32,
        MINIMIZED = 64,
        MAXIMIZED = 128,
        INPUT_GRABBED = 256,
        INPUT_FOCUS = 512,
        MOUSE_FOCUS = 1024,
        MOUSE_CAPTURE = 16384,
    };

    window(std::string const& title, vec_t<int, 2> const& position, vec_t<int, 2> const& size, options flags);
    window(window&& other) noexcept;
    window& operator=(window&& other) noexcept;
    window(window const&) = delete;
    window& operator=(window const&) = delete;
    ~window();

    // Presents the frame drawn with the window's OpenGL context.
    void redraw();
    // Current size in pixels (0, 0 when SDL reports nothing).
    vec_t<int, 2> size() const;
    std::string title() const;
    void title(std::string const& text);
    void relative_mouse_mode(bool enabled);

    // The SDL handle, null after a move; the render context creates its context on it.
    SDL_Window* handle() const noexcept { return handle_.get(); }

private:
    unique_name<SDL_Window*, detail::destroy_window> handle_;
};

constexpr window::options operator|(window::options a, window::options b) noexcept {
    return window::options(std::uint32_t(a) | std::uint32_t(b));
}

}  // namespace tov
