// SDL clock and event polling.
#include "core/tovra.h"

#include <utility>

#include <SDL2/SDL.h>

namespace tov {

unsigned int ticks() { return SDL_GetTicks(); }

void delay(unsigned int milliseconds) { SDL_Delay(milliseconds); }

namespace {

// SDL numbers its buttons 1 (left), 2 (middle), 3 (right), 4 and 5 (extras); scripts compare
// against the masks of `mouse_button_id`, which are SDL's button masks for those numbers.
mouse_button_id button_mask(Uint8 number) {
    return number >= 1 && number <= 31 ? mouse_button_id(1u << (number - 1)) : mouse_button_id(0);
}

template <typename T, typename... Args>
ptr<event> make_event(Args&&... args) {
    return make_ptr<event>(make_ptr<T>(std::forward<Args>(args)...));
}

}  // namespace

ptr<event> poll_event() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return make_event<quit_event>();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return make_event<key_press>(e.type == SDL_KEYDOWN ? key_state::DOWN : key_state::UP,
                                         key_code(e.key.keysym.sym), key_modifier(e.key.keysym.mod));
        case SDL_MOUSEMOTION: {
            vec_t<unsigned int, 2> position;
            position.x = static_cast<unsigned int>(e.motion.x);
            position.y = static_cast<unsigned int>(e.motion.y);
            vec_t<int, 2> relative;
            relative.x = e.motion.xrel;
            relative.y = e.motion.yrel;
            return make_event<mouse_move>(position, relative);
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return make_event<mouse_button>(button_mask(e.button.button), e.type == SDL_MOUSEBUTTONDOWN
                                                                              ? mouse_button_state::DOWN
                                                                              : mouse_button_state::UP);
        case SDL_MOUSEWHEEL: return make_event<mouse_wheel>(e.wheel.x, e.wheel.y);
        default: break;  // not an input event scripts see: dropped
        }
    }
    return make_ptr<event>(nullptr);
}

}  // namespace tov
