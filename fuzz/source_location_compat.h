#pragma once

// Clang 14 compiles C++20 against the system's libstdc++, whose
// <source_location> needs a compiler builtin that clang only has from
// version 15 on, so the header declares nothing. The fuzz build, the only one
// made with clang, forces this header into every file: where the library
// gives no std::source_location, it supplies one from the builtins that
// clang 14 does have, with the same members. Lines are what the runtime
// reports in a fatal error; they come out the same as with the real one.

#include <source_location>

#if !defined(__cpp_lib_source_location) && defined(__clang__)

#include <cstdint>

namespace std {

struct source_location {
    static constexpr source_location current(std::uint_least32_t line = __builtin_LINE(),
                                             std::uint_least32_t column = __builtin_COLUMN(),
                                             char const* file = __builtin_FILE(),
                                             char const* function = __builtin_FUNCTION()) noexcept {
        source_location where;
        where.m_line = line;
        where.m_column = column;
        where.m_file = file;
        where.m_function = function;
        return where;
    }

    constexpr source_location() noexcept = default;
    constexpr std::uint_least32_t line() const noexcept { return m_line; }
    constexpr std::uint_least32_t column() const noexcept { return m_column; }
    constexpr char const* file_name() const noexcept { return m_file; }
    constexpr char const* function_name() const noexcept { return m_function; }

private:
    std::uint_least32_t m_line = 0;
    std::uint_least32_t m_column = 0;
    char const* m_file = "";
    char const* m_function = "";
};

}  // namespace std

#endif
