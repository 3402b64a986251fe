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
#include <vector>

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
    unsigned source_bits_per_pixel;  // as stored in the file, before the transforms
    std::size_t row_bytes;           // after the transforms
};

// The functions below are the only frames libpng may long-jump over; they hold no C++ objects.
// Each returns false on a libpng error (its message is in the state).

// Reads the chunks up to the image data and sets up the transforms.
bool read_header(png_structp png, png_infop info, png_header* header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    header->source_bits_per_pixel = unsigned(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int bit_depth;
    if (!png_get_IHDR(png, info, &header->width, &header->height, &bit_depth, &header->color_type, nullptr, nullptr,
                      nullptr)) {
        std::snprintf(static_cast<png_state*>(png_get_error_ptr(png))->message, sizeof(png_state::message),
                      "Load failed.");
        return false;
    }
    header->row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Decodes every row into the given row pointers, then reads the chunks after the image data.
bool read_rows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Deflate turns at most 2 bits into 258 bytes, so the data cannot inflate to more than 1032 times
// its size. A header claiming more pixels than that lies about the data that follows: refuse it
// before anything is allocated for its rows.
void check_data_can_hold(png_header const& header, std::size_t data_size) {
    unsigned long long bits, limit;
    bool const too_large =
        __builtin_mul_overflow((unsigned long long)header.width, (unsigned long long)header.height, &bits) ||
        __builtin_mul_overflow(bits, (unsigned long long)header.source_bits_per_pixel, &bits) ||
        (!__builtin_mul_overflow((unsigned long long)data_size, 1032ull * 8, &limit) && bits > limit);
    if (too_large)
        throw image_error("PNG error: " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                          " pixels cannot come from " + std::to_string(data_size) + " bytes of data.");
}

// libpng allocates a chunk's claimed length before reading it, and goes on to do so after merely
// warning about an ancillary chunk over its own size limit: a few bytes claiming a 2 GiB text
// chunk cost 2 GiB. Walk the chunks up to the end chunk first and fail as libpng would once it
// ran out of data, before it allocates anything for them.
void check_chunk_lengths(buffer const& data) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(data.data());
    std::size_t position = 8;  // after the signature (a shorter start of it is libpng's to refuse)
    while (data.size() >= position && data.size() - position >= 8) {
        std::size_t const length = std::size_t(bytes[position]) << 24 | std::size_t(bytes[position + 1]) << 16 |
                                   std::size_t(bytes[position + 2]) << 8 | bytes[position + 3];
        std::size_t const remaining = data.size() - position - 8;  // after the length and the type
        if (remaining < 4 || length > remaining - 4)               // the data, then its CRC
            throw image_error("PNG error: Input buffer overflow.");
        if (std::memcmp(bytes + position + 4, "IEND", 4) == 0)
            return;
        position += 12 + length;
    }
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
    check_chunk_lengths(data);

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
    if (!read_header(structs.png, structs.info, &header))
        throw image_error(std::string("PNG error: ") + state.message);
    check_data_can_hold(header, data.size());

    // The rows are decoded straight into the pixel block.
    std::size_t total;
    if (__builtin_mul_overflow(header.row_bytes, std::size_t{header.height}, &total))
        throw image_error("PNG error: Image too large.");
    buffer pixels;
    pixels.resize(total);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data()) + header.row_bytes * y;
    if (!read_rows(structs.png, structs.info, rows.data()))
        throw image_error(std::string("PNG error: ") + state.message);

    // libpng's gray-to-RGB transform also switches on palette expansion, so a palette image
    // reports RGB here. Palette images are refused by their header's colour type, which libpng
    // has just read from its fixed place: the IHDR chunk must come first, right after the
    // signature (8 bytes, then length, type, width, height and bit depth: offset 25).
    int const source_color_type = static_cast<unsigned char>(data[25]);
    if ((source_color_type | header.color_type) & ~(PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA))
        throw image_error("PNG error: Unsupported color format.");

    image_format const format = header.color_type == PNG_COLOR_TYPE_RGB ? image_format::RGB : image_format::RGBA;
    return image(image_info(format, header.width, header.height), pixels);
}

std::optional<png_size> read_png_size(buffer const& data) {
    // The signature, then the header chunk's length (13) and type; width and height follow.
    static constexpr unsigned char start[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (data.size() < 24)
        return std::nullopt;
    auto const* bytes = reinterpret_cast<unsigned char const*>(data.data());
    if (std::memcmp(bytes, start, sizeof start) != 0)
        return std::nullopt;
    auto be32 = [](unsigned char const* q) {
        return std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 | std::uint32_t(q[2]) << 8 | std::uint32_t(q[3]);
    };
    return png_size{be32(bytes + 16), be32(bytes + 20)};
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
