// stb_image_write's encoder, for the builds that have no libpng (Windows):
// it writes the same 8-bit samples without interlacing, so a decoder reads
// the same pixels as from the libpng build's files.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <new>

#include "png_encoder.h"

namespace runtime::io {
namespace {

struct Sink {
    std::vector<std::byte>* out;
    bool ok = true;
};

// Called from stb's C code, which an exception must not cross.
void append_to_memory(void* context, void* data, int size) {
    auto& sink = *static_cast<Sink*>(context);
    if (!sink.ok || size <= 0) {
        return;
    }
    try {
        auto const* first = static_cast<std::byte const*>(data);
        sink.out->insert(sink.out->end(), first, first + size);
    } catch (std::bad_alloc const&) {
        sink.ok = false;
    }
}

}  // namespace

bool encode_png_with_stb(std::vector<std::byte>& out, int width, int height, int channels,
                         std::uint8_t const* samples) {
    Sink sink{&out};
    auto const encoded = stbi_write_png_to_func(append_to_memory, &sink, width, height, channels,
                                                samples, width * channels) != 0;
    return encoded && sink.ok;
}

#ifdef _WIN32
// The Windows build has no libpng: this is its encoder.
bool encode_png(std::vector<std::byte>& out, int width, int height, int channels,
                std::uint8_t const* samples) {
    return encode_png_with_stb(out, width, height, channels, samples);
}
#endif

}  // namespace runtime::io
