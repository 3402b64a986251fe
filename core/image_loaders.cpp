// PNG decoding from memory. libpng is C: no exception may unwind through its frames. Its error
// callback records the message and long-jumps back into the step that called libpng, a function
// holding no C++ objects; the exception is thrown only after libpng's structures are freed.
#include "core/image_loaders.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/print.h"

namespace tov {

namespace {

// After the last row, libpng inflates whatever is left of the image data stream, only warning
// that there was too much of it: deflate yields up to 1032 bytes a byte, so a small file could
// cost seconds of inflating past a one-pixel image. The read callback holds the stream to
// max_image_data_past_rows bytes past the rows: libpng reads the image data in pieces of
// image_data_read_size bytes, so once every row is decoded it has at most one piece left to
// inflate; the image data it reads after that is counted, and past max_unchecked_data_after_rows
// bytes the stream is inflated once more on the side, to see whether it ends within the bound.
// Until then libpng inflates at most both amounts, which the bound covers: so a stream is refused
// exactly when it goes on for longer than the bound, and only files holding more than a few KB of
// image data past their rows pay for the check.
constexpr std::uint32_t image_data_read_size = 8192;
constexpr std::uint32_t max_unchecked_data_after_rows = 4096;
static_assert((image_data_read_size + max_unchecked_data_after_rows) * 1032ull <= max_image_data_past_rows);

constexpr png_uint_32 idat_type = png_uint_32('I') << 24 | png_uint_32('D') << 16 | png_uint_32('A') << 8 | 'T';

struct png_state {
    buffer const* data;
    std::size_t position;
    png_uint_32 width, height;
    std::uint64_t image_data_limit;  // the rows' filtered bytes, plus max_image_data_past_rows
    bool watching;                   // whether reads after the last row are still counted
    std::size_t data_after_rows;     // image data bytes read once every row was decoded
    char message[256];
};

// Inflates the image data stream (the first run of IDAT chunks, as libpng reads it) into a scratch
// buffer, so memory stays small: 1 when it yields more than the state's limit before it ends, 0
// when it ends, fails or runs out of data first (libpng stops at the same place), -1 when zlib has
// no memory.
int image_data_goes_on(png_state const& state) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(state.data->data());
    std::size_t const size = state.data->size();
    z_stream stream{};
    // As libpng does: the window size is the stream header's.
    if (inflateInit2(&stream, 0) != Z_OK)
        return -1;
    unsigned char scratch[16384];
    std::uint64_t inflated = 0;
    bool in_image_data = false, goes_on = false;
    for (std::size_t position = 8; !goes_on && size - position >= 12;) {
        std::size_t const length = std::size_t(bytes[position]) << 24 | std::size_t(bytes[position + 1]) << 16 |
                                   std::size_t(bytes[position + 2]) << 8 | bytes[position + 3];
        bool const image_data = std::memcmp(bytes + position + 4, "IDAT", 4) == 0;
        if (length > size - position - 12 || std::memcmp(bytes + position + 4, "IEND", 4) == 0 ||
            (in_image_data && !image_data))
            break;
        if (image_data) {
            in_image_data = true;
            stream.next_in = const_cast<unsigned char*>(bytes + position + 8);
            stream.avail_in = uInt(length);
            int status = Z_OK;
            while (status == Z_OK && !goes_on) {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                status = inflate(&stream, Z_NO_FLUSH);
                inflated += sizeof scratch - stream.avail_out;
                goes_on = inflated > state.image_data_limit;
            }
            if (status != Z_OK && status != Z_BUF_ERROR)  // the end, or a damaged stream
                break;
        }
        position += 12 + length;
    }
    inflateEnd(&stream);
    return goes_on ? 1 : 0;
}

void read_callback(png_structp png, png_bytep destination, png_size_t length) {
    auto* state = static_cast<png_state*>(png_get_io_ptr(png));
    std::size_t const size = state->data->size();
    if (state->position > size || size - state->position < length)
        png_error(png, "Input buffer overflow.");
    // libpng's row counter passes the height once every row is decoded (its pass counter reaches
    // 7 for an interlaced image).
    if (state->watching && png_get_io_chunk_type(png) == idat_type &&
        (png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA &&
        (png_get_current_pass_number(png) >= 7 || png_get_current_row_number(png) >= state->height)) {
        state->data_after_rows += length;
        if (state->data_after_rows > max_unchecked_data_after_rows) {
            state->watching = false;
            int const goes_on = image_data_goes_on(*state);
            if (goes_on < 0)
                png_error(png, "Insufficient memory to check the image data.");
            if (goes_on > 0) {
                char message[200];
                std::snprintf(message, sizeof message,
                              "the image data goes on for more than %llu bytes past the %llu bytes that its %lu x %lu "
                              "pixels take.",
                              (unsigned long long)max_image_data_past_rows,
                              (unsigned long long)(state->image_data_limit - max_image_data_past_rows),
                              (unsigned long)state->width, (unsigned long)state->height);
                png_error(png, message);
            }
        }
    }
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
    int color_type;                  // as stored in the file, before the transforms
    unsigned source_bits_per_pixel;  // likewise
    bool interlaced;
    int passes;             // 7 for an interlaced image, else 1
    std::size_t row_bytes;  // after the transforms
};

// The functions below are the only frames libpng may long-jump over; they hold no C++ objects.
// Each returns false on a libpng error (its message is in the state).

// Reads the chunks up to the image data. Ancillary chunks (text, colour profiles, ...) are
// skipped unread: nothing here uses them, and libpng would otherwise keep them, inflating the
// compressed ones, for memory that no header bounds. Width and height stay within libpng's usual
// limits whatever it was built with, which bounds its row buffers.
bool read_header(png_structp png, png_infop info, png_header* header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(png, 1000000, 1000000);
    png_set_compression_buffer_size(png, image_data_read_size);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->color_type = png_get_color_type(png, info);
    header->source_bits_per_pixel = unsigned(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// Sets up the transforms; libpng allocates its row buffers here.
bool start_rows(png_structp png, png_infop info, png_header* header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_gray_to_rgb(png);
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Decodes every row, pass by pass, into the pixel block, then reads the chunks after the image data.
bool read_rows(png_structp png, png_infop info, png_header const* header, png_bytep pixels) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < header->passes; ++pass)
        for (png_uint_32 y = 0; y < header->height; ++y)
            png_read_row(png, pixels + header->row_bytes * y, nullptr);
    png_read_end(png, info);
    return true;
}

// Everything the decode allocates follows from the header: refuse what it would refuse after
// decoding, and sizes beyond the limit or beyond what the image data can hold, before then.
void check_header(png_header const& header, std::size_t image_data_bytes) {
    // libpng's gray-to-RGB transform also switches on palette expansion, so only the header tells
    // a palette image.
    if (header.color_type & ~(PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA))
        throw image_error("PNG error: Unsupported color format.");
    std::string const size = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
    unsigned long long const pixels = (unsigned long long)header.width * header.height;
    if (pixels > max_image_pixels)
        throw image_error("PNG error: " + size + " exceed the limit of " + std::to_string(max_image_pixels) +
                          " pixels per image.");
    // Deflate turns at most 2 bits into 258 bytes, so the image data cannot inflate to more than
    // 1032 times its size; a header claiming more lies about the data that follows.
    unsigned long long limit;
    if (!__builtin_mul_overflow((unsigned long long)image_data_bytes, 1032ull * 8, &limit) &&
        pixels * header.source_bits_per_pixel > limit)
        throw image_error("PNG error: " + size + " cannot come from " + std::to_string(image_data_bytes) +
                          " bytes of image data.");
}

// libpng allocates a chunk's claimed length before reading it, and goes on to do so after merely
// warning about an ancillary chunk over its own size limit: a few bytes claiming a 2 GiB text
// chunk cost 2 GiB. Walk the chunks up to the end chunk first and fail as libpng would once it
// ran out of data, before it allocates anything for them. Returns the bytes of image data
// (IDAT chunks) before the end chunk: nothing else in the file holds pixels.
std::size_t image_data_bytes(buffer const& data) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(data.data());
    std::size_t image_data = 0;
    std::size_t position = 8;  // after the signature (a shorter start of it is libpng's to refuse)
    while (data.size() >= position && data.size() - position >= 8) {
        std::size_t const length = std::size_t(bytes[position]) << 24 | std::size_t(bytes[position + 1]) << 16 |
                                   std::size_t(bytes[position + 2]) << 8 | bytes[position + 3];
        std::size_t const remaining = data.size() - position - 8;  // after the length and the type
        if (remaining < 4 || length > remaining - 4)               // the data, then its CRC
            throw image_error("PNG error: Input buffer overflow.");
        if (std::memcmp(bytes + position + 4, "IEND", 4) == 0)
            break;
        if (std::memcmp(bytes + position + 4, "IDAT", 4) == 0)
            image_data += length;
        position += 12 + length;
    }
    return image_data;
}

// The bytes of image data that the rows take before compression: each row a filter byte, then its
// samples packed into bytes; interlacing makes rows of each of its seven passes.
std::uint64_t filtered_bytes(png_header const& header) {
    auto rows = [&](std::uint64_t width, std::uint64_t height) {
        return width == 0 ? 0 : height * (1 + (width * header.source_bits_per_pixel + 7) / 8);
    };
    if (!header.interlaced)
        return rows(header.width, header.height);
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += rows(PNG_PASS_COLS(header.width, pass), PNG_PASS_ROWS(header.height, pass));
    return total;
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
    std::size_t const image_data = image_data_bytes(data);

    png_state state{&data, 0, 0, 0, 0, false, 0, {}};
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
    check_header(header, image_data);
    state.width = header.width;
    state.height = header.height;
    state.image_data_limit = filtered_bytes(header) + max_image_data_past_rows;
    state.watching = true;
    if (!start_rows(structs.png, structs.info, &header))
        throw image_error(std::string("PNG error: ") + state.message);

    // The rows are decoded straight into the image's own bytes: 8 bits a sample after the
    // transforms, so a row is width x channels bytes, and no copy is made.
    int const color_type = png_get_color_type(structs.png, structs.info);
    image_info const info(color_type == PNG_COLOR_TYPE_RGB ? image_format::RGB : image_format::RGBA, header.width,
                          header.height);
    std::vector<std::uint8_t> pixels(header.row_bytes * header.height);
    if (!read_rows(structs.png, structs.info, &header, pixels.data()))
        throw image_error(std::string("PNG error: ") + state.message);
    return image(info, std::move(pixels));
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
