#pragma once

#include <string>

namespace classroom {

// Characters of a class code: letters and digits that read apart on a
// projector (no 0, 1, l or o), five bits each.
constexpr char const* ClassCodeAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr int ClassCodeChars = 8;  // 40 bits

// A new class code from the system's cryptographic random source
// (getrandom, BCryptGenRandom), or empty with the reason in error.
std::string new_class_code(std::string& error);

}  // namespace classroom
