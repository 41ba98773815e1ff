/*
 * Gives a Windows program somewhere to print when it starts without usable standard streams. The
 * constructor tries the parent's console first; failing that, it collects the text in memory, and
 * finish() shows it in a message box. finish() has to run before the object is destroyed, as the
 * text goes with it. The command line is also read here, as UTF-8.
 */
#include "app/win32_console.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <iostream>
#include <sstream>

#include "wide_text.h"

namespace app {
namespace {

// At namespace scope, so that output_kept() and errors_kept() can answer without the object.
bool g_output_kept = false;
bool g_errors_kept = false;

bool usable(DWORD which) {
    auto* const handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

struct ConsoleOutput::State {
    // Both streams may write here, which keeps their text in the order it was printed.
    std::ostringstream kept;
    std::streambuf* cout_buffer = nullptr;
    std::streambuf* cerr_buffer = nullptr;
    // Zero means no code page has to be given back.
    UINT console_code_page = 0;
};

// Each stream on its own: one redirected (locus.exe --help > help.txt) stays
// where it goes, the other goes to the console, or is kept.
ConsoleOutput::ConsoleOutput() : m_state(std::make_unique<State>()) {
    // Both are asked before attaching, so the answers describe the streams as the program received
    // them.
    auto const output = usable(STD_OUTPUT_HANDLE);
    auto const errors = usable(STD_ERROR_HANDLE);
    if (output && errors) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The console shows UTF-8 while the program runs; its own code page
        // is given back at the end.
        m_state->console_code_page = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        FILE* ignored = nullptr;
        if (!output) {
            freopen_s(&ignored, "CONOUT$", "w", stdout);
            // Output tried before the reopening may have left error bits set, and the stream would
            // drop all later text.
            std::cout.clear();
        }
        if (!errors) {
            freopen_s(&ignored, "CONOUT$", "w", stderr);
            std::cerr.clear();
        }
        return;
    }
    if (!output) {
        g_output_kept = true;
        m_state->cout_buffer = std::cout.rdbuf(m_state->kept.rdbuf());
    }
    if (!errors) {
        g_errors_kept = true;
        m_state->cerr_buffer = std::cerr.rdbuf(m_state->kept.rdbuf());
    }
}

ConsoleOutput::~ConsoleOutput() {
    if (g_output_kept) {
        // The stream outlives the kept buffer, so it must get its own back before the state is
        // destroyed.
        std::cout.rdbuf(m_state->cout_buffer);
    }
    if (g_errors_kept) {
        std::cerr.rdbuf(m_state->cerr_buffer);
    }
    if (m_state->console_code_page != 0) {
        // Buffered UTF-8 text has to reach the console before its code page changes.
        std::fflush(stdout);
        std::fflush(stderr);
        SetConsoleOutputCP(m_state->console_code_page);
    }
}

void ConsoleOutput::finish(int status) {
    auto const text = m_state->kept.str();
    if (text.empty()) {
        return;
    }
    MessageBoxW(nullptr, runtime::io::to_wide(text).c_str(), L"locus",
                MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}

bool output_kept() { return g_output_kept; }

bool errors_kept() { return g_errors_kept; }

std::vector<std::string> utf8_arguments() {
    int count = 0;
    auto** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) {
        return result;
    }
    // Starts at 1 to leave out the program's name: "locus.exe --help" gives just "--help".
    for (int i = 1; i < count; ++i) {
        result.push_back(runtime::io::to_utf8(arguments[i]));
    }
    // The array and its strings are one block, freed by this single call.
    LocalFree(arguments);
    return result;
}

}  // namespace app
