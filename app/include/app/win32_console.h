#pragma once

#include <memory>
#include <string>
#include <vector>

namespace app {

// Where a Windows desktop program's output goes, for each of the standard
// output and error streams. Redirected (a pipe, a file), it goes there;
// started from a console window, to that console (AttachConsole); started
// by a double click, it has neither, and what it would have written is kept
// and shown in a message box at the end.
class ConsoleOutput {
public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(ConsoleOutput const&) = delete;
    ConsoleOutput& operator=(ConsoleOutput const&) = delete;

    // Shows what was kept, if anything, in a box: an error box for a status
    // other than 0.
    void finish(int status);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Whether what goes to the standard output (errors) is kept for the box,
// having nowhere else to go.
bool output_kept();
bool errors_kept();

// The command line's arguments after the program's name, as UTF-8.
std::vector<std::string> utf8_arguments();

}  // namespace app
