#include "classroom/class_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Codes of 40 random bits: a hundred of them are all different (two alike
// would come once in some 2^27 runs), and every character reads apart.
TEST(ClassCode, every_code_is_new_and_of_the_alphabet) {
    std::set<std::string> codes;
    std::string const alphabet = classroom::ClassCodeAlphabet;
    ASSERT_EQ(alphabet.size(), 32u);
    for (int i = 0; i < 100; ++i) {
        std::string error;
        auto const code = classroom::new_class_code(error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(code.size(), static_cast<std::size_t>(classroom::ClassCodeChars));
        EXPECT_EQ(code.find_first_not_of(alphabet), std::string::npos) << code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 100u);
}

}  // namespace
