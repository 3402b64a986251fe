// PNG decoding from memory. libpng is C: no exception may unwind through its frames. Its error
// callback records the message and long-jumps back into decode_png(), a function holding no C++
// objects; the exception is thrown only after libpng's structures are freed.
#include "core/image_loaders.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/print.h"

namespace tov {

namespace {

struct png_state {
    buffer const* data;
    std::size_t position;
    char message[256];
};

void read_callback(png_structp png, png_bytep destination, png_size_t length) {
    auto* state = static_cast<png_state*>(png_get_io_ptr(png));
    std::size_t const size = state->data->size();
    if (state->position > size || size - state->position < length)
        png_error(png, "Input buffer overflow.");
    std::memcpy(destination, state->data->data() + state->position, length);
    state->position += length;
}

void error_callback(png_structp png, png_const_charp message) {
    auto* state = static_cast<png_state*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void warning_callback(png_structp, png_const_charp message) {
    char line[300];
    int const n = std::snprintf(line, sizeof line, "PNG error: %s", message ? message : "");
    print_error(std::string_view(line, n < 0 ? 0 : std::min<std::size_t>(n, sizeof line - 1)));
}

struct png_header {
    png_uint_32 width;
    png_uint_32 height;
    int color_type;
};

// The only frames libpng may long-jump over; they hold no C++ objects. False on a libpng error
// (its message is in the state).
bool decode_png(png_structp png, png_infop info, png_header* header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    int bit_depth;
    if (!png_get_IHDR(png, info, &header->width, &header->height, &bit_depth, &header->color_type, nullptr, nullptr,
                      nullptr)) {
        std::snprintf(static_cast<png_state*>(png_get_error_ptr(png))->message, sizeof(png_state::message),
                      "Load failed.");
        return false;
    }
    return true;
}

// Frees libpng's structures on every way out.
struct png_structs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_structs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

image load_png(buffer const& data) {
    if (data.empty() || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, data.size()) != 0)
        throw image_error("PNG error: Invalid signature.");

    png_state state{&data, 0, {}};
    png_structs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, error_callback, warning_callback);
    if (!structs.png)
        throw image_error("PNG error: Load failed.");
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        throw image_error("PNG error: Load failed.");
    png_set_read_fn(structs.png, &state, read_callback);

    png_header header{};
    if (!decode_png(structs.png, structs.info, &header))
        throw image_error(std::string("PNG error: ") + state.message);

    png_bytepp rows = png_get_rows(structs.png, structs.info);
    if (!rows)
        throw image_error("PNG error: Load failed.");
    // libpng's gray-to-RGB transform also switches on palette expansion, so a palette image
    // reports RGB here. Palette images are refused by their header's colour type, which libpng
    // has just read from its fixed place: the IHDR chunk must come first, right after the
    // signature (8 bytes, then length, type, width, height and bit depth: offset 25).
    int const source_color_type = static_cast<unsigned char>(data[25]);
    if ((source_color_type | header.color_type) & ~(PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA))
        throw image_error("PNG error: Unsupported color format.");

    std::size_t const row_bytes = png_get_rowbytes(structs.png, structs.info);
    std::size_t total;
    if (__builtin_mul_overflow(row_bytes, std::size_t{header.height}, &total))
        throw image_error("PNG error: Image too large.");
    buffer pixels;
    pixels.resize(total);
    for (png_uint_32 y = 0; y < header.height; ++y)
        std::memcpy(pixels.data() + row_bytes * y, rows[y], row_bytes);

    image_format const format = header.color_type == PNG_COLOR_TYPE_RGB ? image_format::RGB : image_format::RGBA;
    return image(image_info(format, header.width, header.height), pixels);
}

image load_jpeg(buffer const&) { throw image_error("Not implemented."); }

image load_image(buffer const& data) {
    try {
        return load_png(data);
    } catch (image_error const&) {
    }
    try {
        return load_jpeg(data);
    } catch (image_error const&) {
    }
    throw image_error("Failed to load image.");
}

}  // namespace tov
