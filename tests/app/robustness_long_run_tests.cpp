// A pupil who never stops: one headless run of 500 lesson passes, the two
// lessons in turn, three distances each, back to the menu with "9" every
// time. Its memory stays flat and its last pass looks exactly as the same
// pass does in a fresh run.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/text_layer.h"
#include "harness.h"
#include "lesson/lesson.h"
#include "random_seeds.h"
#include "runtime/backend.h"
#include "runtime/screen.h"

#if defined(__SANITIZE_ADDRESS__)
#define LOCUS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOCUS_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr int Passes = 500;
constexpr std::uint32_t Seed = 1;
// Unused where the address sanitizer holds freed memory back (see below).
[[maybe_unused]] constexpr long long AllowedGrowthKiB = 1024;

// The resident memory of this process, from /proc/self/status.
long long resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

// The trace, read as it is written and kept only as far as the pupil and the
// test need it: the last lesson's stage event, with its figure, and the
// number of points stored. A
// trace kept whole would itself grow with the run.
class TraceWatch final : public std::streambuf {
public:
    std::string const& last_stage() const { return m_last_stage; }
    long long points() const { return m_points; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        auto const ch = traits_type::to_char_type(c);
        if (ch != '\n') {
            m_line.push_back(ch);
            return c;
        }
        if (m_line.find("\"event\":\"stage\"") != std::string::npos &&
            m_line.find("\"AX\"") != std::string::npos) {
            m_last_stage = m_line;
        } else if (m_line.find("\"event\":\"point\"") != std::string::npos) {
            ++m_points;
        }
        m_line.clear();
        return c;
    }

private:
    std::string m_line;
    std::string m_last_stage;
    long long m_points = 0;
};

// The keys of one pass after the menu key: three distances the lesson takes,
// each ended by Enter and its pause by a space, then 0 for the
// demonstration. The two-point lesson takes L to CM, and CM - 0.5 lies above
// L for every figure; the two-line lesson takes 0 to 13.
std::u32string lesson_keys(bool two_point, std::string const& stage) {
    std::vector<std::string> distances = {"3", "7", "12"};
    if (two_point) {
        auto const cm = static_cast<int>(test::number_field(stage, "CM"));
        distances = {std::to_string(cm), std::to_string(cm - 1) + ".75",
                     std::to_string(cm - 1) + ".5"};
    }
    std::u32string keys;
    for (auto const& distance : distances) {
        keys.append(distance.begin(), distance.end());
        keys += U"\r ";
    }
    return keys + U"0\r";
}

constexpr bool is_two_point_pass(int pass) { return pass % 2 == 1; }

// Types the passes one key at a time, each when the program waits for the
// keyboard with an empty queue, and reads the prompt's range from the
// trace, as a pupil reads it from the screen. At every end prompt it calls
// the test back; after the last one the run stops.
class TirelessPupil final : public runtime::Backend {
public:
    TirelessPupil(TraceWatch const& watch, std::function<void(int pass)> at_end_prompt)
        : m_watch(watch), m_at_end_prompt(std::move(at_end_prompt)) {}

    void present(runtime::RgbFrame const&) override {}
    bool shows_frames() const override { return false; }
    void pump_events(runtime::Host& host) override {
        // Once the last pass is done the core may still pump before it gets
        // to the stop.
        if (m_done || !host.waiting_for_keyboard() || !host.key_queue_empty()) {
            return;
        }
        if (m_next == m_keys.size() && !next_keys()) {
            m_done = true;
            host.request_stop(runtime::StopReason::Script);
            return;
        }
        host.press(m_keys[m_next++]);
    }
    void beep() override {}
    std::int64_t wall_now_us() override { return 0; }
    void sleep_until_us(std::int64_t) override {}
    void report_fatal(std::string_view message) override { m_fatal = message; }

    std::string const& fatal() const { return m_fatal; }

private:
    enum class Step { Menu, Lesson, EndPrompt };

    bool next_keys() {
        m_keys.clear();
        m_next = 0;
        switch (m_step) {
        case Step::Menu:
            ++m_pass;
            m_keys = is_two_point_pass(m_pass) ? U"1" : U"2";
            m_step = Step::Lesson;
            return true;
        case Step::Lesson:
            m_keys = lesson_keys(is_two_point_pass(m_pass), m_watch.last_stage());
            m_step = Step::EndPrompt;
            return true;
        case Step::EndPrompt:
            m_at_end_prompt(m_pass);
            if (m_pass == Passes) {
                return false;
            }
            m_keys = U"9";
            m_step = Step::Menu;
            return true;
        }
        return false;
    }

    TraceWatch const& m_watch;
    std::function<void(int pass)> m_at_end_prompt;
    Step m_step = Step::Menu;
    int m_pass = 0;
    std::u32string m_keys;
    std::size_t m_next = 0;
    bool m_done = false;
    std::string m_fatal;
};

TEST(LongRun, five_hundred_passes_keep_memory_flat_and_the_last_pass_looks_like_a_fresh_one) {
    TraceWatch watch;
    std::ostream trace(&watch);
    auto options = test::unpaced();
    options.trace = &trace;
    options.seed = Seed;
    options.time_of_day = [] { return std::string("12:34:56"); };

    long long first_pass_kib = 0;
    long long last_pass_kib = 0;
    long long points_before = 0;
    std::vector<int> passes_with_wrong_points;
    TirelessPupil pupil(watch, [&](int pass) {
        if (watch.points() - points_before != 3) {
            passes_with_wrong_points.push_back(pass);
        }
        points_before = watch.points();
        if (pass == 1) {
            first_pass_kib = resident_kib();
        }
        last_pass_kib = resident_kib();
    });
    runtime::Screen screen(pupil, options);
    lesson::Lesson lesson(screen);
    auto const status = screen.run([&lesson] { lesson.run(); });
    ASSERT_EQ(status, 0) << pupil.fatal();
    EXPECT_EQ(watch.points(), 3LL * Passes);
    EXPECT_TRUE(passes_with_wrong_points.empty())
        << "first: pass " << passes_with_wrong_points.front();
    EXPECT_EQ(lesson.state().TEN.upper_bound(), 30) << "no pass stored more than it was asked";

#ifdef LOCUS_ADDRESS_SANITIZER
    // The sanitizer holds freed memory back for a while, so resident memory
    // says nothing about the program here.
    (void)first_pass_kib;
    (void)last_pass_kib;
#else
    ASSERT_GT(first_pass_kib, 0);
    RecordProperty("resident_kib_after_first_pass", std::to_string(first_pass_kib));
    RecordProperty("resident_kib_after_last_pass", std::to_string(last_pass_kib));
    EXPECT_LE(last_pass_kib - first_pass_kib, AllowedGrowthKiB)
        << "after the first pass " << first_pass_kib << " KiB, after the last " << last_pass_kib
        << " KiB";
#endif

    // The last pass, a two-line one, in a fresh run whose random numbers
    // continue where the long run's stood when it began: the two-point
    // passes before it drew two numbers each, the two-line ones one.
    static_assert(!is_two_point_pass(Passes));
    auto const draws = 2 * (Passes / 2) + (Passes / 2 - 1);
    auto const fresh_stage =
        test::run_keys("2", test::seed_after_draws(Seed, draws)).events("stage").at(1);
    for (auto const* value : {"AX", "RRD", "BX", "BY"}) {
        ASSERT_EQ(test::number_field(fresh_stage, value),
                  test::number_field(watch.last_stage(), value))
            << value << ": the fresh run has the same figure";
    }
    std::u32string const keys = lesson_keys(false, fresh_stage);
    auto const fresh = test::run_keys("2" + std::string(keys.begin(), keys.end()),
                                      test::seed_after_draws(Seed, draws));
    EXPECT_EQ(screen.picture().pixels, fresh.picture.pixels);
    EXPECT_EQ(screen.text_dump(), fresh.text);
}

}  // namespace
