/*
 * Lines of text go through parse_pupil_event, and the outcome is compared with a table. An
 * accepted line must give back the expected canonical_line, and a refused one the exact error
 * text. Most rows are built by line(), which wraps a few fields in an object with a fixed device
 * and seq 1. The last test takes its inputs from the fuzz folders instead and hands each file's
 * bytes to check_pupil_event, where an empty string means a pass. The tests share no changing
 * state and can run in any order.
 */
#include "classroom/pupil_event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "pupil_event_check.h"

namespace {

using classroom::canonical_line;
using classroom::parse_pupil_event;
using classroom::PupilEvent;

// A whole field, name and value, without a comma after it, so whoever joins it to others adds the
// comma. The id has 14 characters, inside the 8 to 64 that the parser takes.
constexpr char const* Device = "\"device\":\"tab-0123456789\"";

// The text in rest brings its own fields without a leading comma and must not be empty, or the
// object would end in a stray comma. Device, seq and event come in the canonical order, so the
// same helper also builds expected canonical lines.
std::string line(std::string const& rest) {
    return std::string("{") + Device + ",\"seq\":1," + rest + "}";
}

// One accepted input and what it must become; the two differ where the input uses another field
// order, spacing or number form.
struct GoodLine {
    std::string text;
    // The canonical line the event gives back.
    std::string canonical;
};

// Each row makes two trips: text to event to canonical line, then canonical line to event again.
// Numbers show the difference best: 5.60e1 comes back as 56, -0.5E+1 as -5 and 0.000 as 0.
TEST(PupilEvent, takes_the_events_that_the_page_sends_and_gives_their_canonical_line) {
    GoodLine const good[] = {
        // As the trace writes them, without "t".
        {line("\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":196.48111,\"BX\":438.89587,"
              "\"HANMIN\":121,\"CM\":9"),
         line("\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":196.48111,\"BX\":438.89587,"
              "\"HANMIN\":121,\"CM\":9")},
        {line("\"event\":\"stage\",\"stage\":\"two-line\",\"AX\":77.59167,\"RRD\":1.354229,"
              "\"BX\":135,\"BY\":-41"),
         line("\"event\":\"stage\",\"stage\":\"two-line\",\"AX\":77.59167,\"RRD\":1.354229,"
              "\"BX\":135,\"BY\":-41")},
        {line("\"event\":\"stage\",\"stage\":\"menu\""),
         line("\"event\":\"stage\",\"stage\":\"menu\"")},
        {line("\"event\":\"stage\",\"stage\":\"end-prompt\""),
         line("\"event\":\"stage\",\"stage\":\"end-prompt\"")},
        {line("\"event\":\"point\",\"index\":1,\"value\":56"),
         line("\"event\":\"point\",\"index\":1,\"value\":56")},
        {line("\"event\":\"point\",\"index\":2,\"x\":214.71165,\"y\":220"),
         line("\"event\":\"point\",\"index\":2,\"x\":214.71165,\"y\":220")},
        // Any order, JSON's white space, and numbers in any of JSON's
        // forms, written back the trace's way.
        {" { \"event\" : \"point\" , \"value\" : 5.60e1 ,\t\"index\":1, \"seq\" : 7, " +
             std::string(Device) + " }\r\n",
         "{" + std::string(Device) + ",\"seq\":7,\"event\":\"point\",\"index\":1,\"value\":56}"},
        {line("\"event\":\"point\",\"index\":1,\"x\":-0.5E+1,\"y\":0.000"),
         line("\"event\":\"point\",\"index\":1,\"x\":-5,\"y\":0")},
        // Devices' ids of 8 and 64 characters, the largest seq.
        {"{\"device\":\"A-b_9xyz\",\"seq\":9007199254740992,\"event\":\"stage\",\"stage\":"
         "\"menu\"}",
         "{\"device\":\"A-b_9xyz\",\"seq\":9007199254740992,\"event\":\"stage\",\"stage\":"
         "\"menu\"}"},
        {"{\"device\":\"" + std::string(64, 'z') +
             "\",\"seq\":3,\"event\":\"stage\",\"stage\":\"menu\"}",
         "{\"device\":\"" + std::string(64, 'z') +
             "\",\"seq\":3,\"event\":\"stage\",\"stage\":\"menu\"}"},
    };
    for (auto const& [text, canonical] : good) {
        SCOPED_TRACE(text);
        auto const parsed = parse_pupil_event(text);
        // An ASSERT, because the next line dereferences the event; a refused row ends the whole
        // test here with the parser's reason.
        ASSERT_TRUE(parsed.event) << parsed.error;
        EXPECT_EQ(canonical_line(*parsed.event), canonical);
        // The canonical line reads back as the same event.
        auto const again = parse_pupil_event(canonical);
        ASSERT_TRUE(again.event) << again.error;
        // Compares events, not text, so a number written back in the canonical form has to be read
        // as the very same value as the one first sent.
        EXPECT_EQ(*again.event, *parsed.event);
    }
}

// The comparisons below are exact, without a tolerance: a parser that rounded twice, or dropped a
// digit, would fail them.
TEST(PupilEvent, keeps_the_lessons_values_exactly) {
    auto const parsed =
        parse_pupil_event(line("\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":196.48111,"
                               "\"BX\":438.89587,\"HANMIN\":121,\"CM\":9"));
    ASSERT_TRUE(parsed.event) << parsed.error;
    EXPECT_EQ(parsed.event->device, "tab-0123456789");
    EXPECT_EQ(parsed.event->seq, 1);
    // std::get throws if the body holds another kind of event, which fails the test, so the kind
    // is checked along with the values.
    auto const& stage = std::get<classroom::StageEvent>(parsed.event->body);
    EXPECT_EQ(stage.stage, "two-point");
    auto const figure = std::get<classroom::TwoPointFigure>(stage.figure);
    // The nearest single-precision values, as the lesson holds them.
    EXPECT_EQ(figure.AX, 196.48111f);
    EXPECT_EQ(figure.BX, 438.89587f);
    EXPECT_EQ(figure.HANMIN, 121.0f);
    EXPECT_EQ(figure.CM, 9.0f);
}

// The error is compared as a whole, so rewording a message in the parser means changing the rows
// here too.
struct BadLine {
    std::string text;
    std::string error;
};

// Several rows have more than one fault, and the expected text then fixes which one is reported. A
// seq of -1 in a stage event without a stage is reported for its seq, and a line with 100000
// brackets for its length, not its nesting.
TEST(PupilEvent, refuses_malformed_lines_and_events_with_a_reason) {
    // Adds the event's kind, so that a row shows just the fields that matter to it.
    auto const point = [](std::string const& rest) { return line("\"event\":\"point\"," + rest); };
    // Some rows sit right at a limit. 9007199254740993 is 2^53 + 1, one more than the largest seq
    // accepted above. 1e39 is past the largest single-precision value, about 3.4e38, and 1e-50 is
    // too small to be anything but zero. An index of 1e2 is refused although it equals 100, while
    // a value may have an exponent. In 01 the number ends after the 0, so the 1 stands where a
    // comma is due. The device id in non-ASCII characters is 12 bytes long, so its length alone
    // would pass.
    BadLine const bad[] = {
        // Not JSON, or not one flat object.
        {"", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {line("\"event\":\"stage\",\"stage\":\"menu\"") + "x", "text after the object"},
        {line("\"event\":\"stage\",\"stage\":\"menu\"") + "{}", "text after the object"},
        {"{\"device\" \"x\"}", "a field name without ':'"},
        {"{\"device\":\"abcdefgh\" \"seq\":1}", "fields not separated by ','"},
        {"{\"device\":\"abcdefgh\",}", "a field name that is not a string"},
        {"{\"device\":\"abcdefgh", "an unterminated string"},
        {"{\"device\":", "a field without a value"},
        {line("\"event\":\"stage\",\"stage\":\"menu\",\"\":1"), "an empty field name"},
        {line("\"event\":\"point\",\"index\":{\"a\":1}"), "a nested value"},
        {line("\"event\":[\"point\"]"), "a nested value"},
        {"{\"a\":" + std::string(100000, '[') + "}", "a line longer than 1024 bytes"},
        {line("\"event\":true"), "a value that is neither a string nor a number"},
        {line("\"event\":null"), "a value that is neither a string nor a number"},
        {line("\"event\":\"st\\u0061ge\""), "an escape in a string"},
        {line("\"event\":\"st\tage\""), "a control character in a string"},
        {line("\"event\":\"" + std::string(65, 'a') + "\""), "a string longer than 64 bytes"},
        {line(std::string("\"event\":\"stage\",\"stage\":\"menu\",\"pad\":\"") +
              std::string(1000, 'a') + "\""),
         "a line longer than 1024 bytes"},
        {line("\"event\":\"stage\",\"stage\":\"menu\",\"event\":\"point\""),
         "the field \"event\" twice"},
        // JSON's number grammar: no '+', no leading zero, no bare point, no
        // non-finite values.
        {point("\"index\":+1,\"value\":5"), "a value that is neither a string nor a number"},
        {point("\"index\":01,\"value\":5"), "fields not separated by ','"},
        {point("\"index\":1,\"value\":5."), "a malformed number"},
        {point("\"index\":1,\"value\":.5"), "a value that is neither a string nor a number"},
        {point("\"index\":1,\"value\":1e"), "a malformed number"},
        {point("\"index\":1,\"value\":NaN"), "a value that is neither a string nor a number"},
        {point("\"index\":1,\"value\":Infinity"), "a value that is neither a string nor a number"},
        {point("\"index\":1,\"value\":-"), "a malformed number"},
        {point("\"index\":1,\"value\":" + std::string(40, '9')),
         "a number longer than 32 characters"},
        // Numbers past what the event's fields hold.
        {point("\"index\":1,\"value\":1e39"), "\"value\" is not a single-precision number"},
        {point("\"index\":1,\"value\":1e-50"), "\"value\" is not a single-precision number"},
        {point("\"index\":1,\"value\":\"5\""), "\"value\" is not a single-precision number"},
        {point("\"index\":0,\"value\":5"), "\"index\" is not a whole number from 1 to 2^53"},
        {point("\"index\":1.5,\"value\":5"), "\"index\" is not a whole number from 1 to 2^53"},
        {point("\"index\":1e2,\"value\":5"), "\"index\" is not a whole number from 1 to 2^53"},
        {"{" + std::string(Device) + ",\"seq\":9007199254740993,\"event\":\"stage\"}",
         "\"seq\" is not a whole number from 1 to 2^53"},
        {"{" + std::string(Device) + ",\"seq\":-1,\"event\":\"stage\"}",
         "\"seq\" is not a whole number from 1 to 2^53"},
        // The event's own fields: each there, of its kind, and no other.
        {"{\"seq\":1,\"event\":\"stage\",\"stage\":\"menu\"}", "no \"device\""},
        {"{\"device\":\"short\",\"seq\":1,\"event\":\"stage\",\"stage\":\"menu\"}",
         "\"device\" is not 8 to 64 characters of A-Z, a-z, 0-9, '_' and '-'"},
        {"{\"device\":\"has space\",\"seq\":1,\"event\":\"stage\",\"stage\":\"menu\"}",
         "\"device\" is not 8 to 64 characters of A-Z, a-z, 0-9, '_' and '-'"},
        {"{\"device\":\"\xe7\xab\xaf\xe6\x9c\xab\xe3\x81\xa7\xe3\x81\x99\",\"seq\":1}",
         "\"device\" is not 8 to 64 characters of A-Z, a-z, 0-9, '_' and '-'"},
        {"{\"device\":12345678,\"seq\":1}", "\"device\" is not a string"},
        {"{" + std::string(Device) + ",\"event\":\"stage\",\"stage\":\"menu\"}", "no \"seq\""},
        {line("\"stage\":\"menu\""), "no \"event\""},
        {line("\"event\":\"key\",\"key\":\"1\""), "\"event\" is neither \"stage\" nor \"point\""},
        {line("\"event\":\"stage\""), "no \"stage\""},
        {line("\"event\":\"stage\",\"stage\":\"Two-Point\""), "\"stage\" is not a stage's name"},
        {line("\"event\":\"stage\",\"stage\":\"menu\",\"t\":1.5"), "an unknown field \"t\""},
        {line("\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":1,\"BX\":2,\"HANMIN\":3"),
         "no \"CM\""},
        {line("\"event\":\"stage\",\"stage\":\"two-line\",\"AX\":1,\"RRD\":2,\"BX\":3,\"BY\":4,"
              "\"CM\":5"),
         "an unknown field \"CM\""},
        {point("\"value\":5"), "no \"index\""},
        {point("\"index\":1"), "no \"x\""},
        {point("\"index\":1,\"x\":5"), "no \"y\""},
        {point("\"index\":1,\"value\":5,\"x\":5"), "an unknown field \"x\""},
    };
    for (auto const& [text, error] : bad) {
        // Cut to 200 characters, since one row is over 100000 characters long and would flood the
        // report.
        SCOPED_TRACE(text.substr(0, 200));
        auto const parsed = parse_pupil_event(text);
        // EXPECT is enough here, as nothing dereferences the event; the remaining rows still run
        // after a failure.
        EXPECT_FALSE(parsed.event);
        EXPECT_EQ(parsed.error, error);
    }
}

}  // namespace

namespace {

// The fuzz target's seeds and every input a fuzz run saved pass its check.
TEST(PupilEvent, the_fuzz_targets_seeds_and_found_inputs_pass) {
    namespace fs = std::filesystem;
    auto const fuzz_dir = fs::path(LOCUS_FUZZ_DIR);
    // The corpus folder has to exist: the loop below passes over missing folders, so with a wrong
    // LOCUS_FUZZ_DIR the test would succeed without having read a single input.
    ASSERT_TRUE(fs::is_directory(fuzz_dir / "corpus" / "pupil_event"));
    for (auto const& folder :
         {fuzz_dir / "corpus" / "pupil_event", fuzz_dir / "regressions" / "pupil_event"}) {
        // Concerns the regressions folder, which may be missing; the corpus was asserted above.
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (auto const& entry : fs::directory_iterator(folder)) {
            // Subfolders and files whose names start with a dot are not taken as inputs.
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            // Stream buffer iterators skip no white space and the file is opened as binary, so the
            // check sees the bytes exactly as stored. An empty file gives an empty vector and is
            // checked as well.
            std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            // A failure prints the returned text and the file's path, and the loop goes on, so one
            // run names every failing input.
            EXPECT_EQ(fuzz::check_pupil_event(bytes), "") << entry.path();
        }
    }
}

}  // namespace
