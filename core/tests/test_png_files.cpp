// The PNG decoder over real files of every colour type, bit depth and interlacing, written by
// ImageMagick's encoder (tools/make_png_fixtures.py): each decodes to the pixels its samples give
// after the decoder's transforms, or is refused with its message.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/image_loaders.h"

namespace {

// The samples the files were made of, at full bit depth (the formula of the generator).
unsigned sample(unsigned x, unsigned y, unsigned channel, unsigned depth) {
    unsigned const h = x * 73 + y * 151 + channel * 89 + x * y * 31 + 17;
    return ((h * 40503u) & 0xFFFFu) >> (16 - depth);
}

// A sample as the decoder gives it: 16 bits keep their high byte, fewer than 8 are scaled up.
std::uint8_t decoded(unsigned value, unsigned depth) {
    switch (depth) {
    case 16: return std::uint8_t(value >> 8);
    case 4: return std::uint8_t(value * 0x11);
    case 2: return std::uint8_t(value * 0x55);
    case 1: return std::uint8_t(value * 0xFF);
    default: return std::uint8_t(value);
    }
}

// Gray becomes RGB and gray with alpha RGBA.
std::vector<std::uint8_t> expected_pixels(unsigned width, unsigned height, int colour_type, unsigned depth) {
    bool const colour = colour_type & 2, alpha = colour_type & 4;
    std::vector<std::uint8_t> out;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            for (unsigned c = 0; c < 3; ++c)
                out.push_back(decoded(sample(x, y, colour ? c : 0, depth), depth));
            if (alpha)
                out.push_back(decoded(sample(x, y, colour ? 3 : 1, depth), depth));
        }
    return out;
}

std::string read_file(std::string const& name) {
    std::ifstream in(TOVRA_SOURCE_DIR "/core/tests/data/png/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(PngFiles, EveryColourTypeBitDepthAndInterlacing) {
    struct {
        char const* file;
        unsigned width, height;
        int colour_type;
        unsigned depth;
        char const* refusal;  // nullptr: decodes
    } const files[] = {
        {"gray1.png", 13, 11, 0, 1},
        {"gray1_interlaced.png", 13, 11, 0, 1},
        {"gray2.png", 13, 11, 0, 2},
        {"gray2_interlaced.png", 13, 11, 0, 2},
        {"gray4.png", 13, 11, 0, 4},
        {"gray4_interlaced.png", 13, 11, 0, 4},
        {"gray8.png", 13, 11, 0, 8},
        {"gray8_interlaced.png", 13, 11, 0, 8},
        {"gray16.png", 13, 11, 0, 16},
        {"gray16_interlaced.png", 13, 11, 0, 16},
        {"rgb8.png", 13, 11, 2, 8},
        {"rgb8_interlaced.png", 13, 11, 2, 8},
        {"rgb16.png", 13, 11, 2, 16},
        {"rgb16_interlaced.png", 13, 11, 2, 16},
        {"gray_alpha8.png", 13, 11, 4, 8},
        {"gray_alpha8_interlaced.png", 13, 11, 4, 8},
        {"gray_alpha16.png", 13, 11, 4, 16},
        {"gray_alpha16_interlaced.png", 13, 11, 4, 16},
        {"rgba8.png", 13, 11, 6, 8},
        {"rgba8_interlaced.png", 13, 11, 6, 8},
        {"rgba16.png", 13, 11, 6, 16},
        {"rgba16_interlaced.png", 13, 11, 6, 16},
        {"gray8_1x1_interlaced.png", 1, 1, 0, 8},
        {"rgba8_3x2_interlaced.png", 3, 2, 6, 8},
        {"gray1_9x1_interlaced.png", 9, 1, 0, 1},
        {"rgb8_large.png", 301, 97, 2, 8},  // two image data chunks
        {"rgba16_large_interlaced.png", 129, 67, 6, 16},
        // The image data cut into many chunks; the stream's checksum in a chunk of its own after
        // the rows' data, followed by an empty one.
        {"rgba8_idat16.png", 13, 11, 6, 8},
        {"rgb16_interlaced_idat7.png", 13, 11, 2, 16},
        {"gray8_checksum_apart.png", 13, 11, 0, 8},
        {"gray2_interlaced_checksum_apart.png", 13, 11, 0, 2},
        {"palette1.png", 13, 11, 3, 1, "PNG error: Unsupported color format."},
        {"palette8_interlaced.png", 13, 11, 3, 8, "PNG error: Unsupported color format."},
    };
    int decoded_files = 0, refused_files = 0;
    for (auto const& f : files) {
        SCOPED_TRACE(f.file);
        std::string const bytes = read_file(f.file);
        ASSERT_GT(bytes.size(), 33u);
        // The header is what the row says: the generator's encoder made the type asked for.
        auto const* ihdr = reinterpret_cast<unsigned char const*>(bytes.data()) + 16;
        ASSERT_EQ(ihdr[8], f.depth);
        ASSERT_EQ(ihdr[9], f.colour_type);
        ASSERT_EQ(ihdr[12] == 1, std::string(f.file).find("interlaced") != std::string::npos);

        tov::buffer const data{std::string_view(bytes)};
        if (f.refusal) {
            try {
                tov::load_png(data);
                ADD_FAILURE() << "decoded";
            } catch (tov::image_error const& e) {
                EXPECT_STREQ(e.what(), f.refusal);
                ++refused_files;
            }
            continue;
        }
        tov::image const image = tov::load_png(data);
        EXPECT_EQ(image.image_info()->format, f.colour_type & 4 ? tov::image_format::RGBA : tov::image_format::RGB);
        EXPECT_EQ(image.image_info()->width, f.width);
        EXPECT_EQ(image.image_info()->height, f.height);
        EXPECT_EQ(image.data(), expected_pixels(f.width, f.height, f.colour_type, f.depth));
        ++decoded_files;
    }
    EXPECT_EQ(decoded_files, 31);
    EXPECT_EQ(refused_files, 2);
}
