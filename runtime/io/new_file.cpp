/*
 * Creates a file that must not exist yet, writes and flushes it through one descriptor, and keeps
 * the first error met for the caller.
 */
#include "new_file.h"

#include <cerrno>

#include "descriptor.h"

namespace runtime::io {

NewFile write_new_file(std::string const& path, std::span<std::byte const> bytes,
                       std::string& reason) {
    Descriptor file(open_for_writing(path, Opening::New));
    if (file.get() < 0) {
        if (errno == EEXIST) {
            return NewFile::Taken;
        }
        reason = error_words(errno);
        return NewFile::Failed;
    }
    auto error = write_all(file.get(), bytes);
    if (error == 0) {
        error = flush_to_disk(file.get());
    }
    // Closing runs even after a failed write, and its own error counts only when nothing failed
    // before it.
    if (auto const closed = file.release_and_close(); error == 0) {
        error = closed;
    }
    if (error != 0) {
        reason = error_words(error);
        remove_file(path);
        return NewFile::Failed;
    }
    return NewFile::Written;
}

}  // namespace runtime::io
