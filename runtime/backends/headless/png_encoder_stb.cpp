// stb_image_write's encoder, for the builds that have no libpng (Windows):
// it writes the same 8-bit samples without interlacing, so a decoder reads
// the same pixels as from the libpng build's files.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "headless/png_encoder.h"

namespace runtime::headless {
namespace {

struct Sink {
    std::FILE* out;
    bool ok = true;
};

void write_to_file(void* context, void* data, int size) {
    auto& sink = *static_cast<Sink*>(context);
    if (sink.ok && size > 0 &&
        std::fwrite(data, 1, static_cast<std::size_t>(size), sink.out) !=
            static_cast<std::size_t>(size)) {
        sink.ok = false;
    }
}

}  // namespace

bool encode_png(std::FILE* out, int width, int height, int channels, std::uint8_t const* samples) {
    Sink sink{out};
    auto const encoded = stbi_write_png_to_func(write_to_file, &sink, width, height, channels,
                                                samples, width * channels) != 0;
    return encoded && sink.ok;
}

}  // namespace runtime::headless
