#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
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
class Trace {
public:
    explicit Trace(std::ostream* out = nullptr) : m_out(out) {}

    bool enabled() const { return m_out != nullptr; }
    void write(std::int64_t virtual_us, std::string_view event,
               std::initializer_list<TraceField> fields = {});

private:
    std::ostream* m_out;
};

}  // namespace runtime
