/*
 * Checks the exact line a trace writes for one event, with a text, a single, an integer and a text
 * needing escapes as fields, and that a trace made without a stream takes a write and is not
 * enabled.
 */
#include "runtime/trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

TEST(Trace, writes_json_lines_with_exact_singles_and_escaped_texts) {
    std::ostringstream out;
    runtime::Trace trace(&out);
    trace.write(
        1'234'567, "stage",
        {{"stage", "two-point"}, {"AX", 0.1f}, {"n", std::int64_t{3}}, {"key", "\"\\\x01"}});
    EXPECT_EQ(out.str(),
              "{\"t\":1.234567,\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":0.1,\"n\":3,"
              "\"key\":\"\\\"\\\\\\u0001\"}\n");
    runtime::Trace silent;
    silent.write(0, "beep");
    EXPECT_FALSE(silent.enabled());
}

}  // namespace
