// Prints the address a class names (the first line; empty when there is
// none) and then the others that would do, one a line.

#include <cstdio>

#include "classroom/server/class_address.h"

int main() {
    classroom::ClassAddressChoice const choice = classroom::choose_system_class_address();
    std::printf("%s\n", choice.chosen.c_str());
    for (std::string const& other : choice.others)
        std::printf("%s\n", other.c_str());
    return 0;
}
