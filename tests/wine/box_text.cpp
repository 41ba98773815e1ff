// A helper of the Windows build's tests, run under Wine beside locus.exe:
// prints, as UTF-8, the text of the message box whose caption is the first
// argument (the static control of the dialog that MessageBoxW makes), and
// ends with status 0; status 1 when there is no such box.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "wide_text.h"

namespace {

BOOL CALLBACK find_text(HWND child, LPARAM found) {
    wchar_t class_name[32] = {};
    GetClassNameW(child, class_name, 32);
    if (std::wstring(class_name) != L"Static") {
        return TRUE;
    }
    auto const length = GetWindowTextLengthW(child);
    if (length <= 0) {
        return TRUE;  // the icon
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(child, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    *reinterpret_cast<std::wstring*>(found) = text;
    return FALSE;
}

}  // namespace

int main() {
    // The caption as UTF-16, whatever the code page.
    int count = 0;
    auto** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) {
        std::fputs("usage: box_text CAPTION\n", stderr);
        return 2;
    }
    auto* const box = FindWindowW(L"#32770", arguments[1]);
    LocalFree(arguments);
    if (box == nullptr) {
        return 1;
    }
    std::wstring text;
    EnumChildWindows(box, find_text, reinterpret_cast<LPARAM>(&text));
    if (text.empty()) {
        return 1;
    }
    auto const utf8 = runtime::io::to_utf8(text);
    // The text as it is, without Windows' line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
