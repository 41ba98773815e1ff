// The program's own error box as SDL shows it (offscreen video driver): the
// drivers that get it, its picture on the screen at the parent's factor, the
// events that answer it and those that do not, and its event loop.

#include "error_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdl_offscreen.h"
#include "sdl_read_back.h"

namespace {

using runtime::sdl2::ErrorBox;
using test::key_event;
using test::quit_event;
using test::window_event;

std::string const Report = "続行不可能なエラーが発生しました locus [3022行]\n";
// SDL takes and returns window titles as UTF-8, so this non-ASCII caption also checks that its
// bytes reach the title bar unchanged.
std::string const Caption = "軌跡 ― 等しい距離にある点の集合";

// The picture at a whole factor, nearest neighbour.
runtime::RgbFrame scaled(runtime::RgbFrame const& picture, int factor) {
    runtime::RgbFrame out;
    out.width = picture.width * factor;
    out.height = picture.height * factor;
    // The pixel buffer has to be resized along with width and height. Both are widened before the
    // multiplication, so the count is computed in size_t.
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Integer division repeats each source pixel factor times in both directions: at
            // factor 2, output columns 0 and 1 read source column 0, and columns 2 and 3 read
            // column 1.
            out.pixels[static_cast<std::size_t>(y * out.width + x)] =
                picture.at(x / factor, y / factor);
        }
    }
    return out;
}

// Works on its own copy of the event and returns that. The window id sits in a different union
// member for each event type, so it is set by type; an event without a case, such as SDL_QUIT,
// comes back unchanged.
SDL_Event with_window(SDL_Event event, Uint32 window_id) {
    switch (event.type) {
    case SDL_KEYDOWN: event.key.windowID = window_id; break;
    case SDL_WINDOWEVENT: event.window.windowID = window_id; break;
    default: break;
    }
    return event;
}

SDL_Event button_event(Uint32 type, Uint32 window_id, int x, int y,
                       Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window_id;
    event.button.button = button;
    // The state has to agree with the type, as in a real SDL event. Any type other than a press is
    // marked released, so pass only the two mouse button types.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

class SdlErrorBox : public testing::Test {
protected:
    void SetUp() override {
        // SDL chooses its video driver when the subsystem starts, so the drivers are set before
        // the init call.
        test::use_offscreen_sdl_drivers();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Runs after the test body, when a box held in a local variable is already gone. The window
    // must be destroyed while the video subsystem is still up.
    void TearDown() override {
        if (m_parent != nullptr) {
            SDL_DestroyWindow(m_parent);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A lesson window showing the picture at the factor.
    SDL_Window* parent(int factor) {
        // The fixture owns this window and remembers just one. A test that calls this again must
        // first destroy the old window, or its pointer is lost. Factor 2 gives 1280 by 860.
        m_parent = SDL_CreateWindow("parent", 0, 0, 640 * factor, 430 * factor, SDL_WINDOW_HIDDEN);
        return m_parent;
    }

    SDL_Window* m_parent = nullptr;
};

TEST(ErrorBoxDrivers, the_own_box_stands_in_on_x11_and_wayland_only) {
    struct Case {
        char const* driver;
        bool own;
    };
    // The upper-case "X11" requires the driver's name to be matched whatever its case. A null
    // name, meaning no driver, must be accepted and must not select the own box.
    for (auto const& c : {Case{"x11", true}, Case{"X11", true}, Case{"wayland", true},
                          Case{"windows", false}, Case{"cocoa", false}, Case{"offscreen", false},
                          Case{"dummy", false}, Case{"kmsdrm", false}, Case{nullptr, false}}) {
        // Streaming a null char pointer is undefined, so the message puts a word in its place.
        EXPECT_EQ(runtime::sdl2::draws_own_error_box(c.driver), c.own)
            << (c.driver != nullptr ? c.driver : "(none)");
    }
}

TEST_F(SdlErrorBox, shows_its_picture_at_the_parents_whole_factor_where_it_fits) {
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    auto const picture = runtime::draw_error_box(Report);
    // The largest factor up to the parent's at which the box fits.
    auto const fitting = [&](int factor) {
        // Either side being too large lowers the factor, and 1 is the floor even if the box still
        // does not fit. For example, a picture 500 wide on a usable width of 1280 goes from factor
        // 3 (1500) to 2 (1000), if its height fits too.
        while (factor > 1 && (picture.picture.width * factor > usable.w ||
                              picture.picture.height * factor > usable.h)) {
            --factor;
        }
        return factor;
    };
    for (int const factor : {1, 2, 3}) {
        SCOPED_TRACE(factor);
        auto* const lesson_window = parent(factor);
        ASSERT_NE(lesson_window, nullptr);
        {
            // The inner block ends the box's life before its parent window is destroyed below.
            auto const box = ErrorBox::open(lesson_window, Caption, Report);
            ASSERT_NE(box, nullptr) << SDL_GetError();
            EXPECT_EQ(box->scale(), fitting(factor));
            EXPECT_EQ(std::string(SDL_GetWindowTitle(SDL_GetWindowFromID(box->window_id()))),
                      Caption);
            auto const shown = test::read_back(SDL_GetWindowFromID(box->window_id()));
            auto const expected = scaled(picture.picture, box->scale());
            // The sizes are compared first, because two pictures of different shape can hold the
            // same number of pixels.
            ASSERT_EQ(shown.width, expected.width);
            ASSERT_EQ(shown.height, expected.height);
            EXPECT_EQ(shown.pixels, expected.pixels);
        }
        // The next round's call overwrites the pointer, so this window goes now. Clearing the
        // pointer keeps TearDown from destroying it a second time.
        SDL_DestroyWindow(m_parent);
        m_parent = nullptr;
    }
    // With no parent there is no factor to follow, and the box opens at 1.
    auto const alone = ErrorBox::open(nullptr, Caption, Report);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->scale(), 1);
}

// Each case feeds its events to the same box in order and compares the result with the expected
// answer.
TEST_F(SdlErrorBox, enter_space_esc_a_click_on_ok_a_close_or_quit_answer_it) {
    auto* const lesson_window = parent(2);
    auto const box = ErrorBox::open(lesson_window, Caption, Report);
    ASSERT_NE(box, nullptr) << SDL_GetError();
    auto const id = box->window_id();
    auto const parent_id = SDL_GetWindowID(lesson_window);
    // Larger than both ids, so it equals neither: ids 1 and 2 give 4.
    Uint32 const other_id = id + parent_id + 1;
    auto const scale = box->scale();
    auto const& ok = box->picture().ok_button;
    // The OK button's middle and a point just outside it, in window points.
    int const ok_x = (ok.x_px + ok.width_px / 2) * scale;
    int const ok_y = (ok.y_px + ok.height_px / 2) * scale;
    int const ok_left_edge = ok.x_px * scale;
    // One window point left of the button. With the button at picture column 100 and scale 2, its
    // edge is at 200 and this point is 199, which still lies in picture column 99.
    int const outside_x = ok.x_px * scale - 1;

    struct Case {
        char const* what;
        std::vector<SDL_Event> events;
        bool answered;
    };
    // All cases share one box, so no press may linger into the next case. The press beside OK with
    // its release on it comes right after a press that did start on OK, and must still not answer.
    Case const cases[] = {
        {"Enter", {with_window(key_event(SDLK_RETURN), id)}, true},
        {"Enter on the keypad", {with_window(key_event(SDLK_KP_ENTER), id)}, true},
        {"Space", {with_window(key_event(SDLK_SPACE), id)}, true},
        {"Esc", {with_window(key_event(SDLK_ESCAPE), id)}, true},
        {"Enter in the lesson's window", {with_window(key_event(SDLK_RETURN), parent_id)}, true},
        {"Enter in another window", {with_window(key_event(SDLK_RETURN), other_id)}, false},
        {"a held Enter's repeat",
         {with_window(key_event(SDLK_RETURN, KMOD_NONE, true), id)},
         false},
        {"another key",
         {with_window(key_event(SDLK_a), id), with_window(key_event(SDLK_F1), id)},
         false},
        {"a click on OK",
         {button_event(SDL_MOUSEBUTTONDOWN, id, ok_x, ok_y),
          button_event(SDL_MOUSEBUTTONUP, id, ok_x, ok_y)},
         true},
        {"a click on OK's first column",
         {button_event(SDL_MOUSEBUTTONDOWN, id, ok_left_edge, ok_y),
          button_event(SDL_MOUSEBUTTONUP, id, ok_left_edge, ok_y)},
         true},
        {"a click beside OK",
         {button_event(SDL_MOUSEBUTTONDOWN, id, outside_x, ok_y),
          button_event(SDL_MOUSEBUTTONUP, id, outside_x, ok_y)},
         false},
        {"pressed on OK, released beside it",
         {button_event(SDL_MOUSEBUTTONDOWN, id, ok_x, ok_y),
          button_event(SDL_MOUSEBUTTONUP, id, outside_x, ok_y)},
         false},
        {"pressed beside OK, released on it",
         {button_event(SDL_MOUSEBUTTONDOWN, id, outside_x, ok_y),
          button_event(SDL_MOUSEBUTTONUP, id, ok_x, ok_y)},
         false},
        {"a right click on OK",
         {button_event(SDL_MOUSEBUTTONDOWN, id, ok_x, ok_y, SDL_BUTTON_RIGHT),
          button_event(SDL_MOUSEBUTTONUP, id, ok_x, ok_y, SDL_BUTTON_RIGHT)},
         false},
        {"the box's close button", {with_window(window_event(SDL_WINDOWEVENT_CLOSE), id)}, true},
        {"the lesson window's close button",
         {with_window(window_event(SDL_WINDOWEVENT_CLOSE), parent_id)},
         true},
        {"SDL_QUIT", {quit_event()}, true},
        {"exposed", {with_window(window_event(SDL_WINDOWEVENT_EXPOSED), id)}, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto answered = false;
        for (auto const& event : c.events) {
            // Each event overwrites the result, so a case is judged by its last event: a click by
            // what its release returns.
            answered = box->handle(event);
        }
        EXPECT_EQ(answered, c.answered);
    }
}

// Both windows are exposed with the same callback, yet it must run once, for the lesson's window
// alone. Neither event may count as an answer, since a redraw must not close the box.
TEST_F(SdlErrorBox, an_exposed_lesson_window_is_drawn_again_through_the_callback) {
    auto* const lesson_window = parent(1);
    auto const box = ErrorBox::open(lesson_window, Caption, Report);
    ASSERT_NE(box, nullptr);
    int redraws = 0;
    auto const redraw = [&] { ++redraws; };
    EXPECT_FALSE(box->handle(
        with_window(window_event(SDL_WINDOWEVENT_EXPOSED), SDL_GetWindowID(lesson_window)),
        redraw));
    EXPECT_FALSE(
        box->handle(with_window(window_event(SDL_WINDOWEVENT_EXPOSED), box->window_id()), redraw));
    EXPECT_EQ(redraws, 1);
}

// Keys made before the box could be seen are dropped; its loop waits until
// an event answers it; mouse buttons reach the queue while it is up only.
TEST_F(SdlErrorBox, its_loop_ends_on_an_answer_and_ignores_keys_from_before) {
    // SDL delivers mouse buttons by default. Switching them off first shows that the box itself
    // enables them, and gives a state that can be recognised when it is restored.
    SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
    auto before = key_event(SDLK_RETURN);
    // Queued before the box opens, so this Enter must be discarded rather than answer a message
    // nobody has seen.
    SDL_PushEvent(&before);
    {
        auto const box = ErrorBox::open(parent(1), Caption, Report);
        ASSERT_NE(box, nullptr);
        // SDL_HasEvent looks into the queue without taking anything out.
        EXPECT_EQ(SDL_HasEvent(SDL_KEYDOWN), SDL_FALSE) << "a key from before the box is kept";
        EXPECT_EQ(SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_QUERY), SDL_ENABLE);
        EXPECT_EQ(SDL_EventState(SDL_MOUSEBUTTONUP, SDL_QUERY), SDL_ENABLE);

        auto other = key_event(SDLK_a);
        other.key.windowID = box->window_id();
        auto enter = key_event(SDLK_RETURN);
        enter.key.windowID = box->window_id();
        // Both keys are queued before run, which blocks this thread until an answer comes. The A
        // goes first, so the loop has to pass over it to reach the Enter; had it stopped at the A,
        // the Enter would still be queued.
        SDL_PushEvent(&other);
        SDL_PushEvent(&enter);
        box->run();
        EXPECT_EQ(SDL_HasEvent(SDL_KEYDOWN), SDL_FALSE) << "the loop stopped before the Enter";

        auto quit = quit_event();
        SDL_PushEvent(&quit);
        // The same box can run again after an answer, and this time SDL_QUIT ends the loop.
        box->run();
    }
    // The box went out of scope at the end of the block, and the states set before it opened must
    // be back. SDL_QUERY reads a state without changing it.
    EXPECT_EQ(SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_QUERY), SDL_IGNORE);
    EXPECT_EQ(SDL_EventState(SDL_MOUSEBUTTONUP, SDL_QUERY), SDL_IGNORE);
}

}  // namespace
