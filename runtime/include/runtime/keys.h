#pragma once

namespace runtime {

// A key as the core receives it: a Unicode character (Enter is U+000D,
// Backspace U+0008, Esc U+001B, Tab U+0009) or one of the function keys below,
// which lie outside Unicode and never reach the character queue.
using Key = char32_t;

constexpr Key KeyEnter = U'\r';
constexpr Key KeyBackspace = U'\b';
constexpr Key KeyEscape = U'\x1b';
constexpr Key KeyTab = U'\t';
constexpr Key KeyF1 = 0x110001;

}  // namespace runtime
