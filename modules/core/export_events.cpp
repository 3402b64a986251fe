// Blocks of the input event classes: Event, KeyPress, MouseButton, MouseMove, MouseWheel and
// QuitEvent.
#include "modules/core/export.h"

#include "tovjs/variant_access.h"

namespace tovjs {

// The Event block: its constructors and accessors follow the alternatives of tov::event, in the
// order of the Type values.
template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::event>::run(Args&&... args) {
    using tov::event;
    using tov::ptr;
    // There is one constructor per alternative of tov::event, each taking a ptr to that event
    // class, so a script builds an Event by wrapping an event object it already has.
    Class<Policy, event, Constructor<ptr<tov::key_press>>, Constructor<ptr<tov::mouse_move>>,
          Constructor<ptr<tov::mouse_button>>, Constructor<ptr<tov::mouse_wheel>>, Constructor<ptr<tov::quit_event>>>
        cls("Event", args...);
    // type reads the index of the active alternative through variant_index, and scripts compare it
    // with the Event.Type values; for example, an Event wrapping a MouseButton gives 2, which is
    // MOUSE_BUTTON. Each accessor reads its alternative through variant_get. A QuitEvent has no
    // accessor here, so it is known by its type alone.
    cls.template readOnlyProperty<&variant_index<event>>("type")
        .template readOnlyProperty<&variant_get<event, ptr<tov::key_press>>>("keyPress")
        .template readOnlyProperty<&variant_get<event, ptr<tov::mouse_move>>>("mouseMove")
        .template readOnlyProperty<&variant_get<event, ptr<tov::mouse_button>>>("mouseButton")
        .template readOnlyProperty<&variant_get<event, ptr<tov::mouse_wheel>>>("mouseWheel")
        // The alternative indices of tov::event.
        .enumProperty("Type", "KEY_PRESS", 0ull, "MOUSE_MOVE", 1ull, "MOUSE_BUTTON", 2ull, "MOUSE_WHEEL", 3ull, "QUIT",
                      4ull, "NULL", 5ull);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::key_press>::run(Args&&... args) {
    using tov::key_code;
    using tov::key_modifier;
    using tov::key_press;
    using tov::key_state;
    // A KeyPress is built from a state, a code and a modifier, the same three values its read-only
    // properties give back; the enums below name the values scripts pass.
    Class<Policy, key_press, Constructor<key_state, key_code, key_modifier>> cls("KeyPress", args...);
    // Each enumProperty pairs a script name with its C++ enumerator, one name per value; Code
    // covers the symbols, the digits and the letters A to Z.
    cls.template readOnlyProperty<&key_press::state>("state")
        .template readOnlyProperty<&key_press::code>("code")
        .template readOnlyProperty<&key_press::modifier>("modifier")
        .enumProperty("State", "UP", key_state::UP, "DOWN", key_state::DOWN)
        .enumProperty(
            "Code", "ENTER", key_code::ENTER, "ESCAPE", key_code::ESCAPE, "BACKSPACE", key_code::BACKSPACE, "TAB",
            key_code::TAB, "SPACE", key_code::SPACE, "EXCLAMATION", key_code::EXCLAMATION, "DOUBLE_QUOTE",
            key_code::DOUBLE_QUOTE, "HASH", key_code::HASH, "PERCENT", key_code::PERCENT, "DOLLAR", key_code::DOLLAR,
            "AMPERSAND", key_code::AMPERSAND, "QUOTE", key_code::QUOTE, "LEFT_PARENTHESIS", key_code::LEFT_PARENTHESIS,
            "RIGHT_PARENTHESIS", key_code::RIGHT_PARENTHESIS, "ASTERISK", key_code::ASTERISK, "PLUS", key_code::PLUS,
            "COMMA", key_code::COMMA, "MINUS", key_code::MINUS, "PERIOD", key_code::PERIOD, "SLASH", key_code::SLASH,
            "ZERO", key_code::ZERO, "ONE", key_code::ONE, "TWO", key_code::TWO, "THREE", key_code::THREE, "FOUR",
            key_code::FOUR, "FIVE", key_code::FIVE, "SIX", key_code::SIX, "SEVEN", key_code::SEVEN, "EIGHT",
            key_code::EIGHT, "NINE", key_code::NINE, "COLON", key_code::COLON, "SEMICOLON", key_code::SEMICOLON, "LESS",
            key_code::LESS, "EQUALS", key_code::EQUALS, "GREATER", key_code::GREATER, "QUESTION", key_code::QUESTION,
            "AT", key_code::AT, "LEFT_BRACKET", key_code::LEFT_BRACKET, "BACKSLASH", key_code::BACKSLASH,
            "RIGHT_BRACKET", key_code::RIGHT_BRACKET, "CARET", key_code::CARET, "UNDERSCORE", key_code::UNDERSCORE,
            "BACKQUOTE", key_code::BACKQUOTE, "A", key_code::A, "B", key_code::B, "C", key_code::C, "D", key_code::D,
            "E", key_code::E, "F", key_code::F, "G", key_code::G, "H", key_code::H, "I", key_code::I, "J", key_code::J,
            "K", key_code::K, "L", key_code::L, "M", key_code::M, "N", key_code::N, "O", key_code::O, "P", key_code::P,
            "Q", key_code::Q, "R", key_code::R, "S", key_code::S, "T", key_code::T, "U", key_code::U, "V", key_code::V,
            "W", key_code::W, "X", key_code::X, "Y", key_code::Y, "Z", key_code::Z)
        .enumProperty("Modifier", "NONE", key_modifier::NONE, "SHIFT_LEFT", key_modifier::SHIFT_LEFT, "SHIFT_RIGHT",
                      key_modifier::SHIFT_RIGHT, "SHIFT", key_modifier::SHIFT, "CTRL_LEFT", key_modifier::CTRL_LEFT,
                      "CTRL_RIGHT", key_modifier::CTRL_RIGHT, "CTRL", key_modifier::CTRL, "ALT_LEFT",
                      key_modifier::ALT_LEFT, "ALT_RIGHT", key_modifier::ALT_RIGHT, "ALT", key_modifier::ALT,
                      "NUM_LOCK", key_modifier::NUM_LOCK, "CAPS_LOCK", key_modifier::CAPS_LOCK);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::mouse_button>::run(Args&&... args) {
    using tov::mouse_button;
    using tov::mouse_button_id;
    using tov::mouse_button_state;
    // A MouseButton takes an id and a state; both are read-only, so a script changes neither after
    // construction.
    Class<Policy, mouse_button, Constructor<mouse_button_id, mouse_button_state>> cls("MouseButton", args...);
    cls.template readOnlyProperty<&mouse_button::id>("id")
        .template readOnlyProperty<&mouse_button::state>("state")
        .enumProperty("Id", "LEFT", mouse_button_id::LEFT, "MIDDLE", mouse_button_id::MIDDLE, "RIGHT",
                      mouse_button_id::RIGHT, "X1", mouse_button_id::X1, "X2", mouse_button_id::X2)
        .enumProperty("State", "UP", mouse_button_state::UP, "DOWN", mouse_button_state::DOWN);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::mouse_move>::run(Args&&... args) {
    using tov::mouse_move;
    // position is an unsigned vector while relativePosition is a signed one, so only the relative
    // motion can hold negative components, for example (-3, 2).
    Class<Policy, mouse_move, Constructor<tov::vec_t<unsigned int, 2> const&, tov::vec_t<int, 2> const&>> cls(
        "MouseMove", args...);
    // Both properties are read through memberGetter and have no setter, so a script can read them
    // but not change them.
    cls.template readOnlyProperty<memberGetter<&mouse_move::position>>("position")
        .template readOnlyProperty<memberGetter<&mouse_move::relativePosition>>("relativePosition");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::mouse_wheel>::run(Args&&... args) {
    using tov::mouse_wheel;
    // A MouseWheel is built from two 32-bit signed values, read back as x and y; because they are
    // signed, either one can be negative.
    Class<Policy, mouse_wheel, Constructor<std::int32_t, std::int32_t>> cls("MouseWheel", args...);
    cls.template readOnlyProperty<&mouse_wheel::x>("x").template readOnlyProperty<&mouse_wheel::y>("y");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::quit_event>::run(Args&&... args) {
    // A QuitEvent has a default constructor and nothing else; constructing the builder is the
    // whole block.
    Class<Policy, tov::quit_event, Constructor<>> cls("QuitEvent", args...);
}

}  // namespace tovjs

// The six instantiations match the six blocks defined above; a block left out here would have no
// definition for the walk to link against.
TOVJS_INSTANTIATE_CLASS(tov::event)
TOVJS_INSTANTIATE_CLASS(tov::key_press)
TOVJS_INSTANTIATE_CLASS(tov::mouse_button)
TOVJS_INSTANTIATE_CLASS(tov::mouse_move)
TOVJS_INSTANTIATE_CLASS(tov::mouse_wheel)
TOVJS_INSTANTIATE_CLASS(tov::quit_event)
