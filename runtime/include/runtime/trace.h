#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace runtime {

// One named value of a trace event. Floats are written with the fewest digits
// that give back the same single-precision value.
struct TraceField {
    std::string_view name;
    std::variant<std::string_view, float, double, std::int64_t> value;
};

// JSON lines, one event each, with the virtual time "t" in seconds. A trace
// without a stream writes nothing and costs nothing.
//
// Each line is handed to the stream in one write and flushed, so a stream
// without a buffer of its own gets every line whole in one piece, as it
// happens. A stream that fails (a full disk, a reader that went away) ends
// the trace: nothing more is written, and the stream's owner reports why.
class Trace {
public:
    explicit Trace(std::ostream* out = nullptr) : m_out(out) {}

    // Whether lines are written: there is a stream and it has not failed.
    bool enabled() const { return m_out != nullptr; }
    void write(std::int64_t virtual_us, std::string_view event,
               std::initializer_list<TraceField> fields = {});

private:
    std::ostream* m_out;
    std::string m_line;  // kept, so that a line costs no allocation
};

}  // namespace runtime
