/*
 * Checks how one key press becomes an action and how the actions of one pump are merged.
 * window_key_action takes the key, whether Alt is down and whether the press is a repeat; its
 * result holds a key for the program to read, if there is one, and flags for what the window does
 * itself. WindowKeysPressed gathers such results through add, and its flags are read after the
 * batch.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using runtime::Key;
using runtime::WindowKey;

TEST(WindowKeys, each_key_does_what_the_window_policy_says_pressed_held_and_with_alt) {
    struct Case {
        char const* name;
        WindowKey key;
        bool alt;
        bool repeat;
        // The key passed on to the program, empty when the press types nothing. Alt turns Enter
        // from a typed key into a fullscreen toggle, so that row has none here and true in the
        // next field.
        std::optional<Key> typed;
        bool fullscreen;
        bool fit;
        bool save;
        // Kept apart from the effects: a held F11 does nothing yet is still the window's, while
        // Alt+Tab does nothing and is not.
        bool own;
    };
    auto const none = std::nullopt;
    Case const cases[] = {
        {"Enter", WindowKey::Enter, false, false, runtime::KeyEnter, false, false, false, true},
        {"Enter held", WindowKey::Enter, false, true, runtime::KeyEnter, false, false, false, true},
        {"Alt+Enter", WindowKey::Enter, true, false, none, true, false, false, true},
        // A held Alt+Enter toggles once, but stays the window's.
        {"Alt+Enter held", WindowKey::Enter, true, true, none, false, false, false, true},
        {"Backspace", WindowKey::Backspace, false, false, runtime::KeyBackspace, false, false,
         false, true},
        // A held Backspace keeps deleting, as in any text field.
        {"Backspace held", WindowKey::Backspace, false, true, runtime::KeyBackspace, false, false,
         false, true},
        {"Esc", WindowKey::Escape, false, false, runtime::KeyEscape, false, false, false, true},
        {"Tab", WindowKey::Tab, false, false, runtime::KeyTab, false, false, false, true},
        {"Alt+Tab is the desktop's", WindowKey::Tab, true, false, none, false, false, false, false},
        {"F1", WindowKey::F1, false, false, runtime::KeyF1, false, false, false, true},
        {"F1 held pauses once", WindowKey::F1, false, true, none, false, false, false, false},
        {"F9", WindowKey::F9, false, false, none, false, true, false, true},
        {"F9 held", WindowKey::F9, false, true, none, false, false, false, true},
        {"F11", WindowKey::F11, false, false, none, true, false, false, true},
        {"F11 held", WindowKey::F11, false, true, none, false, false, false, true},
        {"Alt+F11", WindowKey::F11, true, false, none, true, false, false, true},
        {"F12", WindowKey::F12, false, false, none, false, false, true, true},
        {"F12 held", WindowKey::F12, false, true, none, false, false, false, true},
        {"Print Screen", WindowKey::PrintScreen, false, false, none, false, false, true, true},
        {"Print Screen held", WindowKey::PrintScreen, false, true, none, false, false, false, true},
        {"another key", WindowKey::Other, false, false, none, false, false, false, false},
        {"another key with Alt", WindowKey::Other, true, false, none, false, false, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const action = runtime::window_key_action(c.key, c.alt, c.repeat);
        EXPECT_EQ(action.key, c.typed);
        EXPECT_EQ(action.toggle_fullscreen, c.fullscreen);
        EXPECT_EQ(action.toggle_fit, c.fit);
        EXPECT_EQ(action.save_picture, c.save);
        EXPECT_EQ(action.own, c.own);
    }
}

TEST(WindowKeys, a_pump_answers_each_window_key_once_however_often_it_came) {
    runtime::WindowKeysPressed pressed;
    for (int i = 0; i < 3; ++i) {
        pressed.add(runtime::window_key_action(WindowKey::F11, false, false));
    }
    // F1 is a typed key and sets no window flag, so adding it must leave the waiting fullscreen
    // toggle as it is.
    pressed.add(runtime::window_key_action(WindowKey::F1, false, false));
    EXPECT_TRUE(pressed.toggle_fullscreen);
    EXPECT_FALSE(pressed.toggle_fit);
    EXPECT_FALSE(pressed.save_picture);
    pressed.add(runtime::window_key_action(WindowKey::PrintScreen, false, false));
    // This repeated F11 carries toggle_fullscreen false. The merge has to keep a flag once it is
    // true; copying the newest action over the old would lose both the toggle and the picture just
    // asked for.
    pressed.add(runtime::window_key_action(WindowKey::F11, false, true));
    EXPECT_TRUE(pressed.save_picture);
    EXPECT_TRUE(pressed.toggle_fullscreen) << "a held key takes back nothing";
}

}  // namespace
