// A command line the program refuses: one line on standard error that names
// what is wrong, nothing on standard output, status 2, and no file written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct RefusedCase {
    std::vector<std::string> arguments;
    char const* said;
};

TEST(OptionErrors, a_refused_command_line_is_told_in_one_line_with_status_2) {
    std::vector<RefusedCase> const cases = {
        {{"--headless", "--shot", "x.gif"}, "--shot: \"x.gif\""},
        {{"--headless", "--shot", "x.JPEG"}, "--shot: \"x.JPEG\""},
        {{"--headless", "--record", "x.png"}, "--record: \"x.png\""},
        {{"--headless", "--seed", "abc"}, "--seed: \"abc\""},
        {{"--no-such-option"}, "--no-such-option"},
        {{"--class", "--port", "0"}, "--port: \"0\""},
        {{"--class-replay", "c.log", "--seed", "1"}, "--class-replay needs --headless"},
        // What was given with a line break or another control character in
        // it is shown escaped, so that the message stays one line.
        {{"--headless", "--shot", "a\nb.gif"}, "--shot: \"a\\nb.gif\""},
        {{"--no-such\r\x1b[2J"}, "unknown option --no-such\\r\\x1B[2J"},
        {{"--headless", "--keys-file", "no\nsuch\tfile"}, "cannot read no\\nsuch\\tfile: "},
        {{"--headless", "--keys", "1", "--shot", "a\nb.png", "--text", "a\nb.png"},
         "--shot a\\nb.png and --text a\\nb.png are the same file"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        test::TemporaryFolder const folder;
        test::ChildRun run;
        run.program = LOCUS_EXECUTABLE;
        run.arguments = c.arguments;
        run.directory = folder.path();
        auto const errors_path = folder / "errors";
        auto const status =
            test::wait_for_child(test::start_child(run, errors_path), LOCUS_EXECUTABLE);
        auto const errors = test::read_file(errors_path);
        fs::remove(errors_path);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(errors.rfind("locus: ", 0), 0U) << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line:\n" << errors;
        EXPECT_TRUE(fs::is_empty(folder.path())) << "a refused run wrote a file";
    }
}

}  // namespace
