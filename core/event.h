// Input events as scripts read them: key presses, mouse motion, buttons and wheel, and quit, held
// in the variant `tov::event` whose index is the event kind (5: no event).
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "core/error.h"
#include "core/ptr.h"
#include "core/vec.h"

namespace tov {

enum class key_state : std::int32_t { UP = 0, DOWN = 1 };
enum class mouse_button_state : std::int32_t { UP = 0, DOWN = 1 };

// SDL's key codes unchanged: a letter key is its lower-case character code. The members are the
// keys the script enumeration names; any other SDL key code is carried as it is.
// clang-format off
enum class key_code : std::int32_t {
    BACKSPACE = 8, TAB = 9, ENTER = 13, ESCAPE = 27, SPACE = 32, EXCLAMATION = 33, DOUBLE_QUOTE = 34,
    HASH = 35, DOLLAR = 36, PERCENT = 37, AMPERSAND = 38, QUOTE = 39, LEFT_PARENTHESIS = 40,
    RIGHT_PARENTHESIS = 41, ASTERISK = 42, PLUS = 43, COMMA = 44, MINUS = 45, PERIOD = 46, SLASH = 47,
    ZERO = 48, ONE = 49, TWO = 50, THREE = 51, FOUR = 52, FIVE = 53, SIX = 54, SEVEN = 55, EIGHT = 56,
    NINE = 57, COLON = 58, SEMICOLON = 59, LESS = 60, EQUALS = 61, GREATER = 62, QUESTION = 63, AT = 64,
    LEFT_BRACKET = 91, BACKSLASH = 92, RIGHT_BRACKET = 93, CARET = 94, UNDERSCORE = 95, BACKQUOTE = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};

// SDL's modifier bits.
enum class key_modifier : std::int32_t {
    NONE = 0, SHIFT_LEFT = 1, SHIFT_RIGHT = 2, SHIFT = 3, CTRL_LEFT = 64, CTRL_RIGHT = 128, CTRL = 192,
    ALT_LEFT = 256, ALT_RIGHT = 512, ALT = 768, NUM_LOCK = 4096, CAPS_LOCK = 8192,
};
// clang-format on

// Button masks: the event source maps SDL's button numbers 1 to 5 onto them.
enum class mouse_button_id : std::int32_t { LEFT = 1, MIDDLE = 2, RIGHT = 4, X1 = 8, X2 = 16 };

class TOV_API key_press {
public:
    key_press(key_state state, key_code code, key_modifier modifier) noexcept
        : state_(state), code_(code), modifier_(modifier) {}
    key_state state() const noexcept { return state_; }
    key_code code() const noexcept { return code_; }
    key_modifier modifier() const noexcept { return modifier_; }

private:
    key_state state_;
    key_code code_;
    key_modifier modifier_;
};

class TOV_API mouse_move {
public:
    // Each vector is copied into a new handle of its own.
    mouse_move(vec_t<unsigned int, 2> const& position, vec_t<int, 2> const& relativePosition);

    ptr<vec_t<unsigned int, 2>> position;
    // Motion since the previous motion event, signed.
    ptr<vec_t<int, 2>> relativePosition;
};

class TOV_API mouse_button {
public:
    mouse_button(mouse_button_id id, mouse_button_state state) noexcept : id_(id), state_(state) {}
    mouse_button_id id() const noexcept { return id_; }
    mouse_button_state state() const noexcept { return state_; }

private:
    mouse_button_id id_;
    mouse_button_state state_;
};

// Wheel amounts are signed (a step down is -1), as SDL reports them.
class TOV_API mouse_wheel {
public:
    mouse_wheel(std::int32_t x, std::int32_t y) noexcept : x_(x), y_(y) {}
    std::int32_t x() const noexcept { return x_; }
    std::int32_t y() const noexcept { return y_; }

private:
    std::int32_t x_;
    std::int32_t y_;
};

class TOV_API quit_event {};

using event =
    std::variant<ptr<key_press>, ptr<mouse_move>, ptr<mouse_button>, ptr<mouse_wheel>, ptr<quit_event>, std::nullptr_t>;

}  // namespace tov
