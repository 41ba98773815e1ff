// The animated recording: read back with giflib's own decoder, its frames are
// the pictures as they were shown, its delays add up to the recorded virtual
// time, and a run that records writes its file whole or not at all.

#include "gif_recording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/options.h"
#include "harness.h"
#include "png_reader.h"
#include "runtime/palette.h"
#include "test_files.h"

namespace {

using runtime::RgbFrame;
using runtime::io::GifRecording;

// The rectangle of the canvas that one frame of the file covers, by which a test can tell a whole
// picture from a stored change.
struct Image {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What a player shows: each frame's picture after it is drawn over the one
// before, and for how long.
struct Decoded {
    // These three run in parallel: entry i of each belongs to frame i of the file. The pictures
    // are the full canvas, also where the frame itself covers a small part of it.
    std::vector<RgbFrame> pictures;
    std::vector<int> delays_cs;
    std::vector<Image> images;
    bool loops = false;

    int total_cs() const {
        auto total = 0;
        for (auto const delay : delays_cs) {
            total += delay;
        }
        return total;
    }
};

// The source that giflib reads from, with the position reached so far. The bytes are borrowed and
// must outlive the open GIF handle.
struct Input {
    std::string const* bytes;
    std::size_t at = 0;
};

// giflib's read callback. Near the end it hands over fewer bytes than asked for, then 0, which
// giflib takes as a read error, so a file cut short makes decode answer nullopt. `at` stays within
// the size, so the subtraction cannot wrap.
int read_input(GifFileType* gif, GifByteType* buffer, int length) {
    auto& input = *static_cast<Input*>(gif->UserData);
    auto const count = std::min(static_cast<std::size_t>(length), input.bytes->size() - input.at);
    std::memcpy(buffer, input.bytes->data() + input.at, count);
    input.at += count;
    return static_cast<int>(count);
}

// Slurps the whole file, then plays it: each frame is drawn over one canvas that is kept from
// frame to frame, and a copy of the canvas is stored after each. Bytes that giflib cannot read, or
// a file without a global colour map, give nullopt.
std::optional<Decoded> decode(std::string const& bytes) {
    Input input{&bytes};
    int error = 0;
    auto* gif = DGifOpen(&input, read_input, &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    // The global map is required because a frame without a map of its own takes its colours from
    // it below.
    if (DGifSlurp(gif) == GIF_ERROR || gif->SColorMap == nullptr) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    Decoded decoded;
    RgbFrame canvas;
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        auto const& saved = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // NO_TRANSPARENT_COLOR is -1, which no pixel index from 0 to 255 equals, so a frame
        // without a transparent colour has all its pixels drawn.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        for (int e = 0; e + 1 < saved.ExtensionBlockCount; ++e) {
            auto const& block = saved.ExtensionBlocks[e];
            auto const& next = saved.ExtensionBlocks[e + 1];
            // Endless looping takes two blocks in a row: the application name, then three bytes
            // holding a 1 and a 16-bit loop count, where 0 means forever. That is why the loop
            // over the blocks stops one short of the last.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
                decoded.loops = true;
            }
        }
        auto const& desc = saved.ImageDesc;
        decoded.images.push_back({desc.Left, desc.Top, desc.Width, desc.Height});
        auto const* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                auto const index = saved.RasterBits[y * desc.Width + x];
                // A transparent pixel leaves what the earlier frames drew there.
                if (index == control.TransparentColor) {
                    continue;
                }
                auto const& colour = map->Colors[index];
                // The frame's own x and y are shifted by its corner: a 1x1 frame at left 3, top 2
                // on a canvas 4 wide lands on pixel 2 * 4 + 3 = 11.
                canvas
                    .pixels[static_cast<std::size_t>(desc.Top + y) * canvas.width + desc.Left + x] =
                    (std::uint32_t{colour.Red} << 16) | (std::uint32_t{colour.Green} << 8) |
                    colour.Blue;
            }
        }
        // Keeping the canvas for the next frame matches what a player shows just for this disposal
        // mode; another one would need the area cleared or restored first.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        decoded.pictures.push_back(canvas);
        decoded.delays_cs.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// Ends the recording and returns the file as a string for decode. It uses EXPECT because an ASSERT
// cannot leave a function that returns a value, so after a failure the caller still gets whatever
// bytes there are.
std::string finish(GifRecording& recording, RgbFrame const& last, std::int64_t now_us) {
    std::vector<std::byte> file;
    std::string reason;
    EXPECT_TRUE(recording.finish(last, now_us, file, reason)) << reason;
    return {reinterpret_cast<char const*>(file.data()), file.size()};
}

// A small picture of one colour, with pixels of other colours set on it.
RgbFrame tiny(int colour, std::vector<std::pair<int, int>> const& spots = {}, int spot = 15) {
    RgbFrame frame;
    frame.width = 4;
    frame.height = 3;
    frame.pixels.assign(12, runtime::Palette[static_cast<std::size_t>(colour)]);
    for (auto const& [x, y] : spots) {
        frame.pixels[static_cast<std::size_t>(y * 4 + x)] =
            runtime::Palette[static_cast<std::size_t>(spot)];
    }
    return frame;
}

// The sizes count too: a 4x3 and a 3x4 picture can hold the same 12 pixels in a row.
bool same_picture(RgbFrame const& a, RgbFrame const& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(GifRecording, frames_are_the_pictures_shown_with_their_own_durations) {
    GifRecording recording;
    recording.start(tiny(0), 0);
    recording.frame(tiny(0, {{1, 1}}), 250'000);
    recording.frame(tiny(0, {{1, 1}}), 400'000);  // the same picture again: no frame
    recording.frame(tiny(0, {{1, 1}, {3, 2}}), 500'000);
    auto const decoded = decode(finish(recording, tiny(0, {{1, 1}, {3, 2}}), 1'500'000));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->loops);
    ASSERT_EQ(decoded->pictures.size(), 3u);
    EXPECT_TRUE(same_picture(decoded->pictures[0], tiny(0)));
    EXPECT_TRUE(same_picture(decoded->pictures[1], tiny(0, {{1, 1}})));
    EXPECT_TRUE(same_picture(decoded->pictures[2], tiny(0, {{1, 1}, {3, 2}})));
    // The repeat at 0.4 s does not split the second picture, which lasts from 0.25 s to 0.5 s, 25
    // hundredths. The third lasts from 0.5 s to the finish at 1.5 s, 100 hundredths.
    EXPECT_EQ(decoded->delays_cs, (std::vector<int>{25, 25, 100}));
    // The first frame is whole, each one after it only what changed.
    EXPECT_EQ(decoded->images[0].width, 4);
    EXPECT_EQ(decoded->images[0].height, 3);
    EXPECT_EQ(decoded->images[1].left, 1);
    EXPECT_EQ(decoded->images[1].top, 1);
    EXPECT_EQ(decoded->images[1].width, 1);
    EXPECT_EQ(decoded->images[1].height, 1);
    EXPECT_EQ(decoded->images[2].left, 3);
    EXPECT_EQ(decoded->images[2].top, 2);
    EXPECT_EQ(decoded->images[2].width, 1);
}

// Rounding each delay by itself would let the error grow. At 16,667 us, 299 delays rounded to 2
// hundredths make 598, while the true 4,983,433 us are 498.
TEST(GifRecording, delays_add_up_to_the_recorded_time_to_the_hundredth) {
    struct Case {
        char const* name;
        std::int64_t period_us;
        int frames;
        std::int64_t tail_us;
    };
    // In the last case 100 pictures come in 50 hundredths of a second, too many to give each even
    // one hundredth. So the checks below cover the total, the last picture and the shortest delay,
    // not the number of frames.
    Case const cases[] = {
        {"60 frames a second", 16'667, 300, 0},
        {"60 frames a second, a little after", 16'667, 301, 4'999},
        {"one frame every 13 ms", 13'000, 200, 7'000},
        {"one frame every 0.1049 s", 104'900, 50, 100'000},
        {"half a hundredth", 5'000, 100, 5'000},
    };
    for (auto const& c : cases) {
        GifRecording recording;
        recording.start(tiny(0), 0);
        for (int i = 1; i < c.frames; ++i) {
            // Odd and even pictures differ in colour, so no call repeats the picture before it.
            // Picture 0 was already given to start.
            recording.frame(tiny(i % 2 == 0 ? 0 : 1), i * c.period_us);
        }
        auto const end_us = (c.frames - 1) * c.period_us + c.tail_us;
        // The same picture as the last call of frame made: with 300 frames that is i = 299, odd,
        // so colour 1.
        auto const last = tiny((c.frames - 1) % 2 == 0 ? 0 : 1);
        auto const decoded = decode(finish(recording, last, end_us));
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->total_cs(), (end_us + 5000) / 10000) << c.name;
        EXPECT_TRUE(same_picture(decoded->pictures.back(), last)) << c.name;
        // No frame but the first and the last is shown for less than players
        // can show.
        for (std::size_t i = 1; i + 1 < decoded->delays_cs.size(); ++i) {
            EXPECT_GE(decoded->delays_cs[i], GifRecording::MinDelayCs) << c.name << " frame " << i;
        }
    }
}

// A GIF delay is a 16-bit count of hundredths, at most 65,535 or 655.35 s. The thousand seconds
// here are 100,000 hundredths, so they need more than one frame.
TEST(GifRecording, a_picture_shown_longer_than_a_gif_delay_goes_on_in_empty_frames) {
    GifRecording recording;
    recording.start(tiny(2), 0);
    recording.frame(tiny(3), 1'000'000'000);  // a thousand seconds later
    auto const decoded = decode(finish(recording, tiny(3), 1'000'500'000));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->total_cs(), 100'050);
    // The frame just before the last must still show the old picture, so the added frames may not
    // change the canvas.
    EXPECT_TRUE(same_picture(decoded->pictures[decoded->pictures.size() - 2], tiny(2)));
    EXPECT_TRUE(same_picture(decoded->pictures.back(), tiny(3)));
}

TEST(GifRecording, the_time_between_stop_and_start_is_left_out) {
    GifRecording recording;
    recording.start(tiny(0), 0);
    recording.frame(tiny(1), 1'000'000);
    recording.stop(tiny(1), 2'000'000);
    recording.frame(tiny(5), 3'000'000);  // not recording
    recording.start(tiny(4), 10'000'000);
    auto const decoded = decode(finish(recording, tiny(4), 11'000'000));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->pictures.size(), 3u);
    EXPECT_TRUE(same_picture(decoded->pictures[1], tiny(1)));
    EXPECT_TRUE(same_picture(decoded->pictures[2], tiny(4)));
    // The second picture is shown from 1 s until the stop at 2 s, not until the new start at 10 s.
    // The third picture comes from that start itself and lasts until 11 s.
    EXPECT_EQ(decoded->delays_cs, (std::vector<int>{100, 100, 100}));
}

TEST(GifRecording, a_scale_makes_each_pixel_a_square) {
    GifRecording recording(3);
    recording.start(tiny(0, {{2, 1}}), 0);
    // The picture passed to finish is unscaled, 4x3 like the one given to start; the recording
    // does the scaling.
    auto const decoded = decode(finish(recording, tiny(0, {{2, 1}}), 100'000));
    ASSERT_TRUE(decoded);
    auto const& picture = decoded->pictures.at(0);
    ASSERT_EQ(picture.width, 12);
    ASSERT_EQ(picture.height, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Pixel (2, 1) becomes the square with x from 6 to 8 and y from 3 to 5, where x / 3 is
            // 2 and y / 3 is 1.
            EXPECT_EQ(picture.at(x, y), x / 3 == 2 && y / 3 == 1 ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
}

// finish without any start before it must refuse and leave `file` empty, rather than make a GIF of
// the last picture alone.
TEST(GifRecording, nothing_recorded_is_an_error) {
    GifRecording recording;
    std::vector<std::byte> file;
    std::string reason;
    EXPECT_FALSE(recording.finish(tiny(0), 1'000'000, file, reason));
    EXPECT_EQ(reason, "nothing was recorded");
    EXPECT_TRUE(file.empty());
}

// The runner, as the command line runs it.
struct Run {
    int status = -1;
    std::string errors;
};

// Takes the options by value, so that switching on headless does not touch the caller's copy.
Run run(app::Options options) {
    options.headless = true;
    std::ostringstream errors;
    Run result;
    result.status = app::run_headless(options, errors);
    result.errors = errors.str();
    return result;
}

std::vector<std::string> trace_lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Rounds to whole hundredths as the recording's totals are checked above: 0.015 s gives 15,000 +
// 5,000 = 20,000 us, so 2. Without llround, a double just below 20,000 would be cut to 19,999 and
// give 1.
std::int64_t hundredths_of(double seconds) { return std::llround(seconds * 1e6 + 5000) / 10000; }

TEST(GifRecordingRun, a_whole_demonstration_ends_on_the_shot_and_lasts_the_run) {
    test::TemporaryFolder folder;
    app::Options options;
    options.seed = 1;
    options.keys = "10{Enter}{wait 14}";
    options.record_path = folder / "two-point.gif";
    options.shot_path = folder / "two-point.png";
    options.trace_path = folder / "trace.jsonl";
    auto const result = run(options);
    ASSERT_EQ(result.status, 0) << result.errors;
    auto const decoded = decode(test::read_file(options.record_path));
    auto const shot = test::read_png(options.shot_path);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(decoded->loops);
    // Guards against a recording that holds little more than its first and last picture, which the
    // other checks would let through.
    EXPECT_GT(decoded->pictures.size(), 20u);
    EXPECT_TRUE(same_picture(decoded->pictures.back(), *shot));
    auto const ends = test::events(trace_lines(test::read_file(options.trace_path)), "end");
    ASSERT_EQ(ends.size(), 1u);
    // With no record items in the script the recording covers the run from time 0, so its delays
    // must add up to the time of the "end" event.
    EXPECT_EQ(decoded->total_cs(), hundredths_of(test::event_time(ends[0])));
    // The first frame is the black picture the run starts with.
    EXPECT_TRUE(std::all_of(decoded->pictures[0].pixels.begin(), decoded->pictures[0].pixels.end(),
                            [](std::uint32_t p) { return p == 0; }));
}

TEST(GifRecordingRun, record_on_and_off_keep_exactly_the_frames_between_them) {
    // The record items run when the program waits for the keyboard, at the
    // same moment as the shot before them and the key after them.
    test::TemporaryFolder folder;
    app::Options options;
    options.seed = 3;
    // The script's order matters: shot, record on, Space, shot, record off, 0. Each shot thus
    // shows the screen at the moment the recording is switched.
    options.keys = "1{shot " + (folder / "on.png").string() + "}{record on} {shot " +
                   (folder / "off.png").string() + "}{record off}0{Enter}";
    options.record_path = folder / "part.gif";
    options.trace_path = folder / "trace.jsonl";
    auto const result = run(options);
    ASSERT_EQ(result.status, 0) << result.errors;
    auto const decoded = decode(test::read_file(options.record_path));
    auto const on = test::read_png(folder / "on.png");
    auto const off = test::read_png(folder / "off.png");
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(on && off);
    // Were the two shots alike, the checks of the first and last frame could not tell which moment
    // each came from.
    ASSERT_FALSE(same_picture(*on, *off));
    EXPECT_TRUE(same_picture(decoded->pictures.front(), *on));
    EXPECT_TRUE(same_picture(decoded->pictures.back(), *off));
    auto const keys = test::events(trace_lines(test::read_file(options.trace_path)), "key");
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(test::text_field(keys[1], "key"), "Space");
    EXPECT_EQ(test::text_field(keys[2], "key"), "0");
    // keys[0] is the opening 1, so the Space and the 0 mark where recording went on and off, and
    // the time between them is all that the file may last.
    EXPECT_EQ(decoded->total_cs(),
              hundredths_of(test::event_time(keys[2]) - test::event_time(keys[1])));
}

TEST(GifRecordingRun, a_recording_that_cannot_be_written_fails_and_leaves_no_file) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder / "a-folder");
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    Case const cases[] = {
        {folder / "missing" / "x.gif", "No such file or directory"},
        {folder / "a-folder", "Is a directory"},
    };
    for (auto const& c : cases) {
        app::Options options;
        options.seed = 1;
        options.keys = "1";
        options.record_path = c.path;
        auto const result = run(options);
        // A failed write ends with status 1, apart from the 2 of a bad script.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "locus: cannot write " + c.path.string() + ": " + c.reason + "\n");
    }
    // The failed write may neither create the missing folder nor leave anything inside the
    // existing one.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "a-folder"));
}

TEST(GifRecordingRun, record_items_without_a_recording_are_a_bad_script) {
    app::Options options;
    // No record_path is set, so the script has no recording to switch on.
    options.keys = "1{record on}";
    auto const result = run(options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "locus: {record on} and {record off} need --record FILE.gif\n");
}

}  // namespace
