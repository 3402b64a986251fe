// Input events: SDL events pushed into the queue come back from poll_event mapped.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "core/tovra.h"
#include "gl_fixture.h"

namespace tov {
namespace {

class Events : public ::testing::Test {
protected:
    // Pumping moves pending window events into the queue and flushing drops them, so each test
    // starts with only the events it pushes.
    void SetUp() override {
        win = test::make_test_window();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // A failed push ends only this helper; gtest records the failure and the test goes on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    static SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        // The press state is set to agree with the event type.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }

    static SDL_Event button(Uint32 type, Uint8 number) {
        SDL_Event e{};
        e.type = type;
        e.button.button = number;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }

    ptr<window> win;
};

// Index 5 stands for an empty queue, and asking again gives the same answer.
TEST_F(Events, NothingPendingIsIndexFiveEveryTime) {
    EXPECT_EQ(poll_event()->index(), 5u);
    EXPECT_EQ(poll_event()->index(), 5u);
}

TEST_F(Events, OtherEventsAheadAreDropped) {
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    // The resize and text-input events ahead of the key are skipped: the first result is the key
    // at index 0, then the queue is empty.
    push(resize);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    push(text);
    push(key(SDL_KEYDOWN, SDLK_SPACE, 0));

    auto e = poll_event();
    ASSERT_EQ(e->index(), 0u);
    EXPECT_EQ(std::get<0>(*e)->code(), key_code::SPACE);
    EXPECT_EQ(poll_event()->index(), 5u);
}

TEST_F(Events, KeysCarryCodeStateAndModifiers) {
    push(key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT));
    push(key(SDL_KEYUP, SDLK_a, KMOD_NONE));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_LCTRL | KMOD_RALT));

    auto down = std::get<0>(*poll_event());
    EXPECT_EQ(down->state(), key_state::DOWN);
    // The SDL keycode number passes through unchanged as the key code.
    EXPECT_EQ(int(down->code()), 97);
    EXPECT_EQ(down->modifier(), key_modifier::SHIFT_LEFT);
    auto up = std::get<0>(*poll_event());
    EXPECT_EQ(up->state(), key_state::UP);
    EXPECT_EQ(up->code(), key_code::A);
    EXPECT_EQ(up->modifier(), key_modifier::NONE);
    auto escape = std::get<0>(*poll_event());
    EXPECT_EQ(escape->code(), key_code::ESCAPE);
    // Modifiers combine as bit flags, so left control and right alt are both present in one value.
    EXPECT_EQ(int(escape->modifier()), int(key_modifier::CTRL_LEFT) | int(key_modifier::ALT_RIGHT));
}

TEST_F(Events, MouseButtonsAreReportedAsMasks) {
    struct {
        Uint8 number;
        mouse_button_id id;
    } const cases[] = {
        {SDL_BUTTON_LEFT, mouse_button_id::LEFT},   {SDL_BUTTON_MIDDLE, mouse_button_id::MIDDLE},
        {SDL_BUTTON_RIGHT, mouse_button_id::RIGHT}, {SDL_BUTTON_X1, mouse_button_id::X1},
        {SDL_BUTTON_X2, mouse_button_id::X2},
    };
    for (auto const& c : cases) {
        push(button(SDL_MOUSEBUTTONDOWN, c.number));
        push(button(SDL_MOUSEBUTTONUP, c.number));
        auto down = poll_event();
        // Buttons arrive at index 2; the streamed number names the failing case.
        ASSERT_EQ(down->index(), 2u) << int(c.number);
        EXPECT_EQ(std::get<2>(*down)->id(), c.id) << int(c.number);
        EXPECT_EQ(std::get<2>(*down)->state(), mouse_button_state::DOWN);
        auto up = poll_event();
        EXPECT_EQ(std::get<2>(*up)->id(), c.id);
        EXPECT_EQ(std::get<2>(*up)->state(), mouse_button_state::UP);
        // Ends SDL's poll cycle, so the next events pushed are read in the next one.
        EXPECT_EQ(poll_event()->index(), 5u);
    }
}

TEST_F(Events, WheelAndMotionAreSigned) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.x = 0;
    wheel.wheel.y = -1;
    push(wheel);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    motion.motion.xrel = -2;
    motion.motion.yrel = -5;
    push(motion);

    // Events come back in the order they were pushed: the wheel (index 3) before the motion (index
    // 1).
    auto w = poll_event();
    ASSERT_EQ(w->index(), 3u);
    EXPECT_EQ(std::get<3>(*w)->x(), 0);
    EXPECT_EQ(std::get<3>(*w)->y(), -1);

    auto m = poll_event();
    ASSERT_EQ(m->index(), 1u);
    auto const& move = std::get<1>(*m);
    // The position is unsigned, while the relative motion keeps its negative values.
    EXPECT_EQ(move->position->x, 10u);
    EXPECT_EQ(move->position->y, 20u);
    EXPECT_EQ(move->relativePosition->x, -2);
    EXPECT_EQ(move->relativePosition->y, -5);
}

TEST_F(Events, QuitAndSharedVectors) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // Quit maps to index 4.
    EXPECT_EQ(poll_event()->index(), 4u);

    vec_t<unsigned int, 2> position(1, 2);
    mouse_move move(position, vec_t<int, 2>(3, 4));
    // The constructor copies the position, so changing the local vector does not reach the event.
    position.x = 9;  // the event holds its own copy
    EXPECT_EQ(move.position->x, 1u);
    auto alias = move.relativePosition;
    // relativePosition is a shared handle: a copy of the handle points at the same vector, so a
    // write through the copy shows in the event.
    alias->y = -7;  // but shares it with whoever holds the handle
    EXPECT_EQ(move.relativePosition->y, -7);
}

}  // namespace
}  // namespace tov
