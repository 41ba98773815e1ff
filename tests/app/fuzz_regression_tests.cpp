#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

fs::path const FuzzDir = fs::path(LOCUS_TEST_DATA_DIR).parent_path().parent_path() / "fuzz";

std::vector<std::uint8_t> read_bytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Check = std::string (*)(std::span<std::uint8_t const>);

// Every committed seed and every input a fuzz run saved goes through the
// same check as in the fuzz target, here in the normal build and in the
// sanitizer build.
void replay(std::string const& target, Check check) {
    auto const seeds = FuzzDir / "corpus" / target;
    ASSERT_TRUE(fs::is_directory(seeds)) << seeds;
    for (auto const& folder : {seeds, FuzzDir / "regressions" / target}) {
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (auto const& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) {
                continue;
            }
            auto const bytes = read_bytes(entry.path());
            EXPECT_EQ(check(bytes), "") << entry.path();
        }
    }
}

TEST(FuzzRegression, number_input_seeds_and_found_inputs_pass) {
    replay("number_input", fuzz::check_number_input);
}

TEST(FuzzRegression, key_script_seeds_and_found_inputs_pass) {
    replay("key_script", fuzz::check_key_script);
}

TEST(FuzzRegression, program_seeds_and_found_inputs_pass) {
    replay("program", fuzz::check_program);
}

// The key script check writes parsed items out again; the writer must give
// the same items back, or the check would flag good scripts.
TEST(FuzzRegression, written_out_key_script_reads_back_the_same) {
    auto const parsed = runtime::headless::parse_key_script(
        "1{{}{Enter}{BS}{Esc}{Tab}{F1}{wait 1.5}{wait 0.000001}{shot a{b.png}{text t.txt}{close}");
    ASSERT_EQ(parsed.error, "");
    auto const text = fuzz::key_script_text(parsed.script);
    auto const again = runtime::headless::parse_key_script(text);
    ASSERT_EQ(again.error, "") << text;
    auto const items = parsed.script.unpacked();
    auto const again_items = again.script.unpacked();
    ASSERT_EQ(again_items.size(), items.size()) << text;
    for (std::size_t i = 0; i < again_items.size(); ++i) {
        EXPECT_TRUE(fuzz::same_item(again_items[i], items[i])) << i << " in " << text;
    }
}

// The committed program seeds mean what they were written as: the first byte
// seeds the figures, then bytes are keys, waits with a length byte, a close
// and F1.
TEST(FuzzRegression, program_bytes_become_keys_waits_and_a_close) {
    std::vector<std::uint8_t> const bytes = {9,    1,
                                             50,   fuzz::FirstWaitByte,
                                             4,    fuzz::LongWaitByte,
                                             1,    fuzz::CloseByte,
                                             0xFE, fuzz::LongWaitByte};
    auto const keys = fuzz::program_script(bytes).unpacked();
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_EQ(std::get<runtime::headless::ScriptKey>(keys[0]).key, U'1');
    EXPECT_EQ(std::get<runtime::headless::ScriptKey>(keys[1]).key, runtime::KeyEnter);
    EXPECT_EQ(std::get<runtime::headless::ScriptWait>(keys[2]).duration_us,
              5 * fuzz::ShortWaitUnitUs);
    EXPECT_EQ(std::get<runtime::headless::ScriptWait>(keys[3]).duration_us,
              2 * fuzz::LongWaitUnitUs);
    EXPECT_TRUE(std::holds_alternative<runtime::headless::ScriptClose>(keys[4]));
    EXPECT_EQ(std::get<runtime::headless::ScriptKey>(keys[5]).key, runtime::KeyF1);
    // A wait byte at the very end has no length byte and waits one unit.
    EXPECT_EQ(std::get<runtime::headless::ScriptWait>(keys[6]).duration_us, fuzz::LongWaitUnitUs);
    EXPECT_EQ(fuzz::program_seed(bytes), 9u);
}

}  // namespace
