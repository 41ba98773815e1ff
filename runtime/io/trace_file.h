#pragma once

// The trace's file. The trace is read as it is written (by the window's
// probe, by a user with tail -f, by a pipe), so it cannot be made aside and
// renamed into place like a picture; instead every line reaches the file
// whole, in one write(2), as it happens, and the first write that fails is
// noticed at once: it is told, and nothing more is written.

#include <functional>
#include <streambuf>
#include <string>

namespace runtime::io {

class TraceFile final : public std::streambuf {
public:
    // Told of the first failure (the opening's or a write's) at once, with
    // its reason in words ("No space left on device"); the run goes on, and
    // the caller names the path in its own message.
    using FailureReport = std::function<void(std::string const& reason)>;

    TraceFile() = default;
    TraceFile(TraceFile const&) = delete;
    TraceFile& operator=(TraceFile const&) = delete;
    ~TraceFile() override;

    // Creates the file, or empties the one that is there; a name that leads
    // to a descriptor the program holds (/dev/stdout) is written through it,
    // after what it holds already. On failure tells report and returns
    // false. The first write that fails is told there too; report must
    // stay callable while the file is open.
    bool open(std::string const& path, FailureReport report);
    bool failed() const { return m_error != 0; }

    // Closes the file. A trace that could not be written whole is not left
    // behind as if it were: a regular file is removed (through a link, the
    // file it leads to; a device, a pipe, or a file the program was handed
    // open as /dev/stdout stays). Returns whether the trace was written
    // whole; a failure has been told by then.
    bool close();

protected:
    // The trace hands over each line in one piece; a piece is written with
    // one write(2) when the kernel takes it whole, as it does on a disk with
    // room and on a pipe for a line of up to PIPE_BUF bytes.
    std::streamsize xsputn(char const* data, std::streamsize size) override;
    int_type overflow(int_type c) override;
    int sync() override { return failed() ? -1 : 0; }

private:
    void fail(int error_number);
    std::string removable_name() const;

    std::string m_path;
    FailureReport m_report;
    int m_fd = -1;
    bool m_regular = false;
    bool m_held = false;     // written through a descriptor the program was handed
    long long m_start = 0;   // where the trace begins in a regular file
    long long m_length = 0;  // bytes of whole lines after the start
    int m_error = 0;
};

}  // namespace runtime::io
