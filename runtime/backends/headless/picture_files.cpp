/*
 * Writes pictures and text to files, reporting failure as false plus a message. The public
 * functions share one course: open_for_writing fills a File, the content goes through its handle,
 * and finish closes it and has the last word on success. A failure after opening goes through
 * discard, which removes a regular file.
 */
#include "headless/picture_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "headless/png_encoder.h"

namespace runtime::headless {
namespace {

// Owns the handle. Code that closes it earlier must set it to null, or the destructor would close
// it twice.
struct File {
    std::FILE* handle = nullptr;
    // Only a regular file is removed after a failed write: the path may name
    // a device such as /dev/full, which must survive.
    bool regular = false;
    ~File() {
        if (handle != nullptr) {
            std::fclose(handle);
        }
    }
};

// Opening with "wb" empties an existing file at once, so a later failure cannot bring its old
// content back.
bool open_for_writing(std::string const& path, File& file, std::string& error) {
    file.handle = std::fopen(path.c_str(), "wb");
    if (file.handle == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Asks about the opened handle, not the path. If fstat fails, the file counts as not regular
    // and is not removed.
    file.regular = fstat(fileno(file.handle), &status) == 0 && S_ISREG(status.st_mode);
    return true;
}

void discard(std::string const& path, File& file) {
    if (file.handle != nullptr) {
        std::fclose(file.handle);
        file.handle = nullptr;
    }
    if (file.regular) {
        std::remove(path.c_str());
    }
}

// A write error may show only when the buffer is flushed or the file closed.
bool finish(std::string const& path, File& file, std::string& error) {
    errno = 0;
    auto const written = std::fflush(file.handle) == 0 && std::ferror(file.handle) == 0;
    // Saved before fclose, which may change errno.
    auto reason = errno;
    auto const closed = std::fclose(file.handle) == 0;
    file.handle = nullptr;
    if (written && closed) {
        return true;
    }
    if (reason == 0) {
        reason = errno;
    }
    error = "cannot write " + path + ": " + (reason != 0 ? std::strerror(reason) : "write error");
    // The handle is already null, so this only removes the file.
    discard(path, file);
    return false;
}

}  // namespace

bool write_png_samples(std::string const& path, int width, int height, int channels,
                       std::span<std::uint8_t const> samples, std::string& error) {
    // Negative sizes become 0 before the cast, which would otherwise make them huge. A 2 by 3 RGBA
    // picture needs 24 bytes; extra samples are ignored.
    auto const needed = static_cast<std::size_t>(std::max(width, 0)) *
                        static_cast<std::size_t>(std::max(height, 0)) *
                        static_cast<std::size_t>(std::max(channels, 0));
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || samples.size() < needed) {
        error = "cannot write " + path + ": no picture to write";
        return false;
    }
    File file;
    if (!open_for_writing(path, file, error)) {
        return false;
    }
    // Cleared so that an older error is not reported as the encoder's.
    errno = 0;
    if (!encode_png(file.handle, width, height, channels, samples.data())) {
        // The encoder gives up on the first short write, which sets errno.
        error = "cannot write " + path + ": " +
                (errno != 0 ? std::strerror(errno) : "PNG encoding failed");
        discard(path, file);
        return false;
    }
    return finish(path, file, error);
}

bool write_png(std::string const& path, RgbFrame const& frame, std::string& error) {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(frame.width) *
                                      static_cast<std::size_t>(frame.height) * 3);
    // Stops at the shorter of the two: missing pixels stay black, surplus ones are dropped.
    // 0x123456 is stored as 0x12, 0x34, 0x56.
    for (std::size_t i = 0; i < frame.pixels.size() && i * 3 + 2 < samples.size(); ++i) {
        auto const rgb = frame.pixels[i];
        samples[i * 3] = static_cast<std::uint8_t>(rgb >> 16);
        samples[i * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        samples[i * 3 + 2] = static_cast<std::uint8_t>(rgb);
    }
    return write_png_samples(path, frame.width, frame.height, 3, samples, error);
}

bool write_text_file(std::string const& path, std::string const& text, std::string& error) {
    File file;
    if (!open_for_writing(path, file, error)) {
        return false;
    }
    // The result needs no check here: a short write sets the stream's error flag, which finish
    // reads through ferror.
    std::fwrite(text.data(), 1, text.size(), file.handle);
    return finish(path, file, error);
}

}  // namespace runtime::headless
