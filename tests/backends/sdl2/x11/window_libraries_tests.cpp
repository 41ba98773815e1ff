// The window's libraries in a program that does not link them: nothing of
// SDL is mapped until the first call through a jump slot, which loads it
// and arrives with its arguments as the caller set them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "x11/window_libraries.h"

namespace {

bool mapped(std::string const& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WindowLibraries, the_first_call_loads_them_and_keeps_its_arguments) {
    ASSERT_FALSE(mapped("libSDL2")) << "SDL is mapped before any call";
    ASSERT_FALSE(mapped("libX11.so")) << "Xlib is mapped before any call";

    // Three arguments in three registers: a count that went astray would
    // compare more or fewer characters.
    EXPECT_EQ(SDL_strncasecmp("ABCdef", "abcXYZ", 3), 0);
    EXPECT_TRUE(mapped("libSDL2"));
    EXPECT_TRUE(mapped("libX11.so"));
    EXPECT_NE(SDL_strncasecmp("ABCdef", "abcXYZ", 4), 0);
    EXPECT_EQ(SDL_strcasecmp("Locus", "LOCUS"), 0);

    std::string error;
    EXPECT_TRUE(runtime::sdl2::load_window_libraries(error)) << error;
    EXPECT_TRUE(error.empty());
}

TEST(WindowLibraries, calls_after_the_load_reach_the_library_and_its_state) {
    std::string error;
    ASSERT_TRUE(runtime::sdl2::load_window_libraries(error)) << error;
    ASSERT_EQ(SDL_SetHintWithPriority("LOCUS_TEST_HINT", "seven", SDL_HINT_OVERRIDE), SDL_TRUE);
    char const* const hint = SDL_GetHint("LOCUS_TEST_HINT");
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "seven");
}

}  // namespace
