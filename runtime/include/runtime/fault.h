#pragma once

#include <stdexcept>
#include <string>

namespace runtime {

// An error that nothing in the program handles. The run ends with the fatal
// error report, naming the lesson line of the statement being run.
class Fault : public std::runtime_error {
public:
    explicit Fault(std::string const& detail) : std::runtime_error(detail) {}
};

// How a program numbers its lines in the fatal error report: the number
// for the line `line` of the source file `file_name` (as
// std::source_location names it) of the statement being run. Without one,
// the report names the line as it is in its file.
using LineNumbering = unsigned (*)(char const* file_name, unsigned line);

// Converts a program value to an integer argument (a colour, an index, a
// column): rounds to the nearest whole number; a value that is not finite or
// lies outside [minimum, maximum] is a fault.
long long to_integer(double value, long long minimum, long long maximum);

}  // namespace runtime
