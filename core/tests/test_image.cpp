// Images and the PNG decoder, fed PNG files built byte by byte in the test.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/image.h"
#include "core/image_loaders.h"
#include "core/tests/fixtures.h"

namespace {

using tov::image_format;

std::string image_error_of(auto&& load) {
    try {
        load();
    } catch (tov::image_error const& e) {
        return e.what();
    }
    return "no error";
}

tov::buffer bytes(std::string const& s) { return fixtures::to_buffer(s); }

tov::vec_t<unsigned int, 2> at(unsigned int x, unsigned int y) {
    tov::vec_t<unsigned int, 2> v;
    v[0] = x;
    v[1] = y;
    return v;
}

void expect_colour(tov::vec_t<float, 4> const& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
    EXPECT_FLOAT_EQ(c[3], a);
}

}  // namespace

TEST(Image, ConstructionChecksFormatAndSize) {
    tov::image_info const rgba2x2(image_format::RGBA, 2, 2);
    EXPECT_EQ(image_error_of([&] { tov::image(rgba2x2, tov::buffer(std::string(15, 'x'))); }),
              "Data size too small to create image of specified parameters.");
    tov::image const kept(rgba2x2, tov::buffer(std::string(20, 'x')));
    EXPECT_EQ(kept.data().size(), 16u);
    EXPECT_EQ(kept.image_info()->width, 2u);
    // The same from pixel bytes the image takes over.
    EXPECT_EQ(image_error_of([&] { tov::image(rgba2x2, std::vector<std::uint8_t>(15)); }),
              "Data size too small to create image of specified parameters.");
    EXPECT_EQ(tov::image(rgba2x2, std::vector<std::uint8_t>(20)).data().size(), 16u);

    tov::image_info const odd(static_cast<image_format>(7), 1, 1);
    EXPECT_EQ(image_error_of([&] { tov::image(odd, tov::buffer(std::string(8, 'x'))); }), "Unsupported image format.");

    // Sizes whose byte count wraps around 64 bits must not pass as small images.
    unsigned long long const big = 1ull << 32;
    tov::image_info const wraps(image_format::RGBA, big, big);
    EXPECT_EQ(image_error_of([&] { tov::image(wraps, tov::buffer(std::string(8, 'x'))); }),
              "Image size too large: 4294967296 x 4294967296 pixels.");
}

TEST(Image, CopySharesInfoAndCopiesPixels) {
    tov::image a(tov::image_info(image_format::RGB, 1, 1), tov::buffer(std::string("\x01\x02\x03")));
    tov::image b = a;
    EXPECT_EQ(a.image_info().get(), b.image_info().get());
    EXPECT_NE(a.data().data(), b.data().data());
}

TEST(Image, PixelReads) {
    tov::image rgb(tov::image_info(image_format::RGB, 2, 1), tov::buffer(std::string("\x00\x00\x00\xFF\x00\x33", 6)));
    expect_colour(rgb.pixel(at(1, 0)), 1.0f, 0.0f, 0.2f, 1.0f);
    try {
        rgb.pixel(at(2, 0));
        ADD_FAILURE() << "no error";
    } catch (tov::range_error const& e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_THROW(rgb.pixel(at(0, 1)), tov::range_error);

    tov::image rgba(tov::image_info(image_format::RGBA, 2, 2), tov::buffer(std::string(12, '\0') + "\x33\x66\x99\xFF"));
    expect_colour(rgba.pixel(at(1, 1)), 0.2f, 0.4f, 0.6f, 1.0f);

    // The description is shared; growing it afterwards must not read beyond the pixels.
    rgba.image_info()->width = 100;
    EXPECT_THROW(rgba.pixel(at(50, 1)), tov::range_error);
}

TEST(Png, DecodesColourTypesToRgbOrRgba) {
    // 8-bit RGB, 2 x 1.
    auto rgb = tov::load_png(bytes(fixtures::png(2, 1, 8, 2, {std::string("\xFF\x00\x33\x00\x00\x00", 6)})));
    EXPECT_EQ(rgb.image_info()->format, image_format::RGB);
    EXPECT_EQ(rgb.image_info()->width, 2u);
    EXPECT_EQ(rgb.image_info()->height, 1u);
    expect_colour(rgb.pixel(at(0, 0)), 1.0f, 0.0f, 0.2f, 1.0f);

    // 16-bit RGBA, 1 x 2: stripped to the high bytes.
    auto rgba16 = tov::load_png(bytes(fixtures::png(
        1, 2, 16, 6,
        {std::string("\x11\x01\x22\x02\x33\x03\x44\x04", 8), std::string("\xFF\x00\x00\x00\x00\x00\x80\x00", 8)})));
    EXPECT_EQ(rgba16.image_info()->format, image_format::RGBA);
    EXPECT_EQ(rgba16.data(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0x00, 0x80}));

    // Gray becomes RGB; gray with alpha becomes RGBA; 1-bit gray is unpacked to bytes.
    auto gray = tov::load_png(bytes(fixtures::png(2, 1, 8, 0, {std::string("\x10\x20", 2)})));
    EXPECT_EQ(gray.image_info()->format, image_format::RGB);
    EXPECT_EQ(gray.data(), (std::vector<std::uint8_t>{0x10, 0x10, 0x10, 0x20, 0x20, 0x20}));

    auto gray_alpha = tov::load_png(bytes(fixtures::png(1, 1, 8, 4, {std::string("\x10\x7F", 2)})));
    EXPECT_EQ(gray_alpha.image_info()->format, image_format::RGBA);
    EXPECT_EQ(gray_alpha.data(), (std::vector<std::uint8_t>{0x10, 0x10, 0x10, 0x7F}));

    auto bits = tov::load_png(bytes(fixtures::png(3, 1, 1, 0, {std::string("\xA0", 1)})));
    EXPECT_EQ(bits.image_info()->format, image_format::RGB);
    EXPECT_EQ(bits.data().size(), 9u);

    // Interlaced 3 x 3 gray, pixel (x, y) = 16y + x + 1: the seven passes' rows (two passes are
    // empty at this size), each pass's pixels put back in their places.
    std::string interlaced =
        fixtures::png(3, 3, 8, 0, {"\x01", "\x03", "\x21\x23", "\x02", "\x22", std::string("\x11\x12\x13", 3)});
    interlaced[28] = 1;  // the header's interlace method: Adam7
    interlaced.replace(29, 4, "");
    std::string crc;
    fixtures::put32be(crc, fixtures::crc32(std::string_view(interlaced).substr(12, 17)));
    interlaced.insert(29, crc);
    std::vector<std::uint8_t> expected;
    for (std::uint8_t y = 0; y < 3; ++y)
        for (std::uint8_t x = 0; x < 3; ++x)
            expected.insert(expected.end(), 3, std::uint8_t(16 * y + x + 1));
    EXPECT_EQ(tov::load_png(bytes(interlaced)).data(), expected);
}

TEST(Png, Errors) {
    std::string const signature = "\x89PNG\r\n\x1a\n";
    std::string const valid = fixtures::png(1, 1, 8, 2, {std::string("\x01\x02\x03", 3)});
    std::string palette_chunk;
    fixtures::png_chunk(palette_chunk, "PLTE", std::string("\xFF\x00\x00", 3));
    std::string damaged = valid;
    damaged[damaged.size() - 20] ^= 0x40;  // inside the image data: its CRC no longer matches

    struct {
        std::string data;
        char const* message;
    } const cases[] = {
        {"", "PNG error: Invalid signature."},
        {"GIF89a....", "PNG error: Invalid signature."},
        {signature, "PNG error: Input buffer overflow."},
        {signature.substr(0, 3), "PNG error: Input buffer overflow."},
        {valid.substr(0, valid.size() - 30), "PNG error: Input buffer overflow."},
        {fixtures::png(1, 1, 8, 3, {std::string("\x00", 1)}, palette_chunk), "PNG error: Unsupported color format."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(image_error_of([&] { tov::load_png(bytes(c.data)); }), c.message) << c.message;

    std::string const png_message = image_error_of([&] { tov::load_png(bytes(damaged)); });
    EXPECT_EQ(png_message.rfind("PNG error: ", 0), 0u) << png_message;
    EXPECT_EQ(image_error_of([&] { tov::load_image(bytes(damaged)); }), "Failed to load image.");
    EXPECT_EQ(image_error_of([&] { tov::load_jpeg(bytes(valid)); }), "Not implemented.");
    EXPECT_EQ(tov::load_image(bytes(valid)).data(), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Everything a decode allocates follows from the header, so these small files are refused from
// it: each would otherwise take hundreds of megabytes to gigabytes. (That they take no memory shows
// in the host's run under a memory limit, tests/limits.)
TEST(Png, HeadersAreCheckedBeforeAnythingIsDecoded) {
    // 1,000,000 x 480 1-bit samples in 58 KB: 1.4 GB as RGB.
    std::string const huge_data = fixtures::deflated_zeros(fixtures::png_raw_size(1000000, 480, 1, 0));
    std::string const gray = fixtures::png_with_image_data(1000000, 480, 1, 0, huge_data);
    std::string palette_chunks;
    fixtures::png_chunk(palette_chunks, "PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6));
    fixtures::png_chunk(palette_chunks, "tRNS", std::string(1, '\0'));
    std::string const one_row = fixtures::deflated_zeros(fixtures::png_raw_size(8192, 1, 1, 0));
    std::string const padding(58000, '\0');
    std::string const over = " pixels exceed the limit of 67108864 pixels per image.";

    struct {
        std::string what;
        std::string data;
        std::string message;
    } const cases[] = {
        {"1-bit gray", gray, "PNG error: 1000000 x 480" + over},
        {"1-bit palette with transparency",
         fixtures::png_with_image_data(1000000, 480, 1, 3, huge_data, palette_chunks),
         "PNG error: Unsupported color format."},
        {"one pixel over the limit", fixtures::blank_png(8192, 8193, 1, 0), "PNG error: 8192 x 8193" + over},
        {"claiming 10^12 pixels", fixtures::png(1000000, 1000000, 8, 6, {}), "PNG error: 1000000 x 1000000" + over},
        // Only image data chunks count: not bytes after the end chunk, nor other chunks.
        {"one row of data, then zeros after the end",
         fixtures::png_with_image_data(8192, 8192, 1, 0, one_row, {}, padding),
         "PNG error: 8192 x 8192 pixels cannot come from " + std::to_string(one_row.size()) + " bytes of image data."},
        {"one row of data after a large text chunk",
         [&] {
             std::string text_chunk;
             fixtures::png_chunk(text_chunk, "tEXt", "comment" + std::string(1, '\0') + padding);
             return fixtures::png_with_image_data(8192, 8192, 1, 0, one_row, text_chunk);
         }(),
         "PNG error: 8192 x 8192 pixels cannot come from " + std::to_string(one_row.size()) + " bytes of image data."},
        {"RGBA of the largest size over 11 bytes", fixtures::png(8192, 8192, 8, 6, {}),
         "PNG error: 8192 x 8192 pixels cannot come from 11 bytes of image data."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(image_error_of([&] { tov::load_png(bytes(c.data)); }), c.message) << c.what;
    EXPECT_LT(gray.size(), 60000u);

    // An ancillary chunk claiming 2 GiB (and one claiming just under libpng's own cap) in a small
    // file.
    for (std::uint32_t claimed : {0x7FFFFFFFu, 7999999u}) {
        std::string huge = fixtures::png(1, 1, 8, 2, {std::string("\x01\x02\x03", 3)});
        std::string chunk;
        fixtures::put32be(chunk, claimed);
        chunk += "tEXtkey";
        huge.insert(33, chunk);  // right after the header chunk
        EXPECT_EQ(image_error_of([&] { tov::load_png(bytes(huge)); }), "PNG error: Input buffer overflow.");
    }

    // Data deflated as far as it goes (about 1026 to 1) is real data: it decodes.
    tov::image const big = tov::load_png(bytes(fixtures::blank_png(1024, 1024, 8, 6)));
    EXPECT_EQ(big.data().size(), 1024u * 1024u * 4u);
}

// The image data stream may go on past the rows by max_image_data_past_rows bytes at most; a
// longer one is refused before the rest is inflated (libpng would inflate all of it, up to 1032
// bytes for each byte of the file, and load the image). The streams here are zeros: a 1 x 1 gray
// image's filter byte and sample, then more.
TEST(Png, ImageDataStopsAtTheImagesEnd) {
    std::uint64_t const past = tov::max_image_data_past_rows;
    std::string const at_bound = fixtures::deflated_zeros(2 + past);
    std::string const past_bound = fixtures::deflated_zeros(2 + past + 1);
    std::string const junk(100000, '\x5A');
    std::string const over = "PNG error: the image data goes on for more than 16777216 bytes past the ";

    // 3 x 3 RGBA, interlaced: its seven passes take 42 bytes of image data.
    auto interlaced = [](std::string const& image_data) {
        std::string png = fixtures::png_with_image_data(3, 3, 8, 6, image_data);
        png[28] = 1;
        std::string crc;
        fixtures::put32be(crc, fixtures::crc32(std::string_view(png).substr(12, 17)));
        return png.replace(29, 4, crc);
    };

    struct {
        std::string what;
        std::string data;
        std::string message;  // empty: loads
    } const cases[] = {
        {"ending at the bound", fixtures::png_with_image_data(1, 1, 8, 0, at_bound), ""},
        {"going one byte further", fixtures::png_with_image_data(1, 1, 8, 0, past_bound),
         over + "2 bytes that its 1 x 1 pixels take."},
        {"in chunks of 100 bytes", fixtures::png_in_chunks(fixtures::png_with_image_data(1, 1, 8, 0, past_bound), 100),
         over + "2 bytes that its 1 x 1 pixels take."},
        {"in chunks of 100 bytes, ending at the bound",
         fixtures::png_in_chunks(fixtures::png_with_image_data(1, 1, 8, 0, at_bound), 100), ""},
        {"interlaced", interlaced(fixtures::deflated_zeros(42 + past + 1)),
         over + "42 bytes that its 3 x 3 pixels take."},
        {"interlaced, ending at the bound", interlaced(fixtures::deflated_zeros(42 + past)), ""},
        // Bytes after the stream's end are skipped, not inflated, however many there are.
        {"ending with the image, then junk",
         fixtures::png_with_image_data(1, 1, 8, 0, fixtures::deflated_zeros(2) + junk), ""},
        {"ending with the image, then junk in chunks of 100 bytes",
         fixtures::png_in_chunks(fixtures::png_with_image_data(1, 1, 8, 0, fixtures::deflated_zeros(2) + junk), 100),
         ""},
    };
    for (auto const& c : cases) {
        if (c.message.empty()) {
            tov::image const image = tov::load_png(bytes(c.data));
            EXPECT_EQ(image.data(), std::vector<std::uint8_t>(image.data().size(), 0)) << c.what;
            EXPECT_EQ(image.data().size(), image.image_info()->width * image.image_info()->height *
                                               tov::image::imageFormatToChannelCount(image.image_info()->format))
                << c.what;
        } else {
            EXPECT_EQ(image_error_of([&] { tov::load_png(bytes(c.data)); }), c.message) << c.what;
        }
    }
}

TEST(Png, SizeIsReadFromTheHeaderAlone) {
    // The claim is read as it stands: no pixel data is needed behind it.
    auto const size = tov::read_png_size(bytes(fixtures::png(1000000, 3, 8, 6, {})));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1000000u);
    EXPECT_EQ(size->height, 3u);

    std::string const valid = fixtures::png(2, 1, 8, 2, {std::string(6, '\0')});
    std::string other_first_chunk = valid;
    other_first_chunk.replace(12, 4, "tEXt");
    for (std::string const& not_a_header :
         {std::string(), valid.substr(0, 23), "GIF89a" + valid.substr(6), other_first_chunk})
        EXPECT_FALSE(tov::read_png_size(bytes(not_a_header))) << not_a_header.size();
}
