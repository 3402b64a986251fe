// Small asset files that claim huge images, and files whose keys crowd one bucket of a hash map,
// loaded from script by the real release host as a game loads them: each is refused with its
// message, or loads, and none makes a loader allocate for more than the image limit (8192 x 8192
// pixels, 256 MiB as RGBA). The host runs under an address-space limit of 512 MiB, so a loader
// that tried to allocate gigabytes fails its line rather than taking seconds. AddressSanitizer
// reserves terabytes of address space, so under it the limit is its allocator's largest allocation
// instead. Time is told by outcome: the script makes no OpenGL context, so a font whose pages
// together pass the limit fails its line if any page gets as far as its texture, a document of
// millions of empty chunks must be refused by its budget, not walked to the decoder, and a file of
// crowded keys must be refused by its key, not loaded (slowly).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/canvas.h"
#include "core/tests/colliding_keys.h"
#include "core/tests/fixtures.h"
#include "host_process.h"

namespace {

struct asset {
    std::string name;
    std::string bytes;
    std::string outcome;  // what the script prints after the name: "loaded", or the error's message
};

std::string font(std::string const& size, std::vector<std::string> const& pages) {
    std::string text =
        "info face=\"x\"\ncommon lineHeight=10 base=8 " + size + " pages=" + std::to_string(pages.size()) + "\n";
    for (std::size_t id = 0; id < pages.size(); ++id)
        text += "page id=" + std::to_string(id) + " file=\"" + pages[id] + "\"\n";
    return text + "chars count=0\n";
}

// A Pyxel document of one visible RGBA layer of side x side pixels, whose PNG holds `count` empty
// chunks of `type` after its header, and no image data: a walk through its chunks meets them all
// first. The layer is deflated, as the editor stores it.
std::string flooded_document(std::uint32_t side, std::size_t count, char const* type) {
    std::string const doc_data = "{\"canvas\": {\"width\": " + std::to_string(side) +
                                 ", \"height\": " + std::to_string(side) +
                                 ", \"tileWidth\": 16, \"tileHeight\": 16, \"numLayers\": 1, \"layers\": {\"0\": {}}}}";
    std::string empty, chunks;
    fixtures::png_chunk(empty, type, "");
    chunks.reserve(count * empty.size());
    for (std::size_t i = 0; i < count; ++i)
        chunks += empty;
    fixtures::zip_entry layer{"layer0.png", fixtures::png_with_image_data(side, side, 8, 6, "", chunks)};
    layer.deflated = fixtures::raw_deflate(layer.data);
    return fixtures::zip({{"docData.json", doc_data}, layer});
}

// Writes the assets into `project` and loads each from script under the release host, as a game
// loads it (.png: loadPNG, .pyxel: a Pyxel document, else a BMFont description), under the limits
// above: each line the script prints must be the asset's outcome. Every asset is smaller than
// `max_file_bytes`.
void expect_outcomes(host_test::TempDir const& project, std::vector<asset> const& assets, std::size_t max_file_bytes) {
    std::string names;
    std::vector<std::string> expected;
    for (auto const& a : assets) {
        host_test::writeFile(project / a.name, a.bytes);
        EXPECT_LT(a.bytes.size(), max_file_bytes) << a.name;
        names += (names.empty() ? "\"" : ", \"") + a.name + "\"";
        expected.push_back(a.name + ": " + a.outcome);
    }
    host_test::writeProject(project.path(), R"(
        var core = require("tovra-core");
        var bmfont = require("tovra-bmfont");
        var pyxel = require("tovra-pyxel");
        [)" + names + R"(].forEach(function (name) {
            var bytes = core.fs.openFile(name).read();
            try {
                if (/\.png$/.test(name))
                    core.loadPNG(bytes);
                else if (/\.pyxel$/.test(name))
                    new pyxel.Doc(bytes);
                else
                    bmfont.load(bytes);
                core.print(name + ": loaded");
            } catch (e) {
                core.print(name + ": " + e.message);
            }
        });
        function loop() { return false; }
    )");

    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
#if defined(__SANITIZE_ADDRESS__)
    char const* inherited = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(inherited ? inherited : "") + ":max_allocation_size_mb=300";
    options.args = {project.path().string()};
    auto const run = host_test::run(host_test::builtHost(false), options);
#else
    options.args = {"--as=" + std::to_string(512 << 20), "--", host_test::builtHost(false).string(),
                    project.path().string()};
    auto const run = host_test::run("/usr/bin/prlimit", options);
#endif
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(host_test::lines(run.out), expected) << run.err;
}

TEST(AssetLimits, HostileFilesAreRefusedBeforeTheirImagesAreAllocated) {
    std::string const over = " pixels exceed the limit of 67108864 pixels per image.";
    std::string const page_over = " page exceeds the limit of 67108864 pixels per image.";
    // 1,000,000 x 480 1-bit samples in 58 KB: 1.4 GB as RGB.
    std::string const wide_data = fixtures::deflated_zeros(fixtures::png_raw_size(1000000, 480, 1, 0));
    std::string palette;
    fixtures::png_chunk(palette, "PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6));
    fixtures::png_chunk(palette, "tRNS", std::string(1, '\0'));
    std::string const zeros(58000, '\0');
    std::string const one_wide_row = fixtures::deflated_zeros(fixtures::png_raw_size(1000000, 1, 1, 0));
    std::string const one_row = fixtures::deflated_zeros(fixtures::png_raw_size(8192, 1, 1, 0));
    std::string const short_data =
        " pixels cannot come from " + std::to_string(one_row.size()) + " bytes of image data.";
    std::string const large_page = fixtures::blank_png(16384, 16384, 1, 0);  // 33 KB, 805 MB as RGB
    std::string const font_error = "Invalid BMFont description: line 2: the ";
    // Eight distinct pages of 8192 x 8192 pixels, 8 KB each: 1.5 GiB of textures (as RGB) in all.
    std::string const page_8192 = fixtures::blank_png(8192, 8192, 1, 0);
    std::vector<std::string> eight_pages;
    for (int i = 0; i < 8; ++i)
        eight_pages.push_back("page_8192_" + std::to_string(i) + ".png");
    // A 4096 x 4096 layer of 3.5 million empty chunks, 42 MB (within what the layer's pixels may
    // take) in 81 KB: each chunk once cost two reads of the ZIP entry.
    std::string const flood_error =
        "Invalid Pyxel document: layer0.png: the layer images take more than 1049600 bytes "
        "besides their image data, the limit for 1 visible layer of 4096x4096 pixels.";

    std::vector<asset> const assets = {
        {"wide.png", fixtures::png_with_image_data(1000000, 480, 1, 0, wide_data), "PNG error: 1000000 x 480" + over},
        {"palette.png", fixtures::png_with_image_data(1000000, 480, 1, 3, wide_data, palette),
         "PNG error: Unsupported color format."},
        {"wide_then_zeros.png", fixtures::png_with_image_data(1000000, 480, 1, 0, one_wide_row, {}, zeros),
         "PNG error: 1000000 x 480" + over},
        {"then_zeros.png", fixtures::png_with_image_data(8192, 8192, 1, 0, one_row, {}, zeros),
         "PNG error: 8192 x 8192" + short_data},
        {"largest.png", fixtures::blank_png(8192, 8192, 1, 0), "loaded"},  // 192 MiB as RGB
        {"taller.png", fixtures::blank_png(8192, 8193, 1, 0), "PNG error: 8192 x 8193" + over},
        {"large_page.png", large_page, "PNG error: 16384 x 16384" + over},
        {"large_page_1.png", large_page, "PNG error: 16384 x 16384" + over},
        {"large_page_2.png", large_page, "PNG error: 16384 x 16384" + over},
        {"large.fnt", font("scaleW=16384 scaleH=16384", {"large_page.png"}), font_error + "16384x16384" + page_over},
        {"three_large.fnt",
         font("scaleW=16384 scaleH=16384", {"large_page.png", "large_page_1.png", "large_page_2.png"}),
         font_error + "16384x16384" + page_over},
        {"wide.fnt", font("scaleW=1000000 scaleH=480", {"wide.png"}), font_error + "1000000x480" + page_over},
        {"huge.fnt", font("scaleW=2147483647 scaleH=2147483647", {"wide.png"}),
         font_error + "2147483647x2147483647" + page_over},
        {"small.fnt", font("scaleW=16 scaleH=8", {"large_page.png"}),
         "Font page large_page.png is 16384x16384 pixels, but common scaleW and scaleH say 16x8."},
        {"short_page.fnt", font("scaleW=8192 scaleH=8192", {"then_zeros.png"}),
         "Font page then_zeros.png: PNG error: 8192 x 8192" + short_data},
        {"eight_pages.fnt", font("scaleW=8192 scaleH=8192", eight_pages),
         "Invalid BMFont description: line 2: 8 pages of 8192x8192 pixels exceed the limit of 67108864 pixels per "
         "font."},
        {"two_pages.fnt", font("scaleW=8192 scaleH=8192", {"page_8192_0.png", "page_8192_1.png"}),
         "Invalid BMFont description: line 2: 2 pages of 8192x8192 pixels exceed the limit of 67108864 pixels per "
         "font."},
        {"chunk_flood.pyxel", flooded_document(4096, 3500000, "prVt"), flood_error},
        {"image_data_flood.pyxel", flooded_document(4096, 3500000, "IDAT"), flood_error},
    };

    host_test::TempDir project;
    for (auto const& page : eight_pages)
        host_test::writeFile(project / page, page_8192);
    expect_outcomes(project, assets, 100000);
}

// Small files whose PNG image data goes on for hundreds of MiB past a tiny image, loaded from
// script as a game loads them, as a PNG, a BMFont page and a Pyxel layer: libpng would inflate all
// of it after the last row (and load the image, seconds later); each is refused with its message
// instead, while PNGs whose data comes in many chunks load as before.
TEST(AssetLimits, ImageDataStopsAtTheImagesEnd) {
    auto real_file = [](std::string const& name) {
        std::ifstream in(TOVRA_SOURCE_DIR "/core/tests/data/png/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // 1 x 1 gray (a filter byte and a sample), then 256 MiB of zeros: 255 KB.
    std::string const long_stream =
        fixtures::png_with_image_data(1, 1, 8, 0, fixtures::deflated_zeros(2 + (256 << 20)));
    std::string const ordinary = fixtures::png(1, 1, 8, 0, {std::string(1, '\x80')});
    auto document = [](std::string const& layer) {
        std::string const doc_data = R"({"canvas": {"width": 1, "height": 1, "tileWidth": 1, "tileHeight": 1,)"
                                     R"( "numLayers": 1, "layers": {"0": {"alpha": 255, "hidden": false}}}})";
        fixtures::zip_entry png{"layer0.png", layer};
        png.deflated = fixtures::raw_deflate(layer);
        return fixtures::zip({{"docData.json", doc_data}, png});
    };
    std::string const refusal =
        "PNG error: the image data goes on for more than 16777216 bytes past the 2 bytes that its 1 x 1 pixels take.";

    std::vector<asset> const assets = {
        {"long_stream.png", long_stream, refusal},
        {"long_stream_in_chunks.png", fixtures::png_in_chunks(long_stream, 1000), refusal},
        {"long_stream.fnt", font("scaleW=1 scaleH=1", {"long_stream.png"}), "Font page long_stream.png: " + refusal},
        // The layer's PNG is deflated again inside the document: 1 KB.
        {"long_stream.pyxel", document(long_stream), "Invalid Pyxel document: layer0.png: " + refusal},
        // The same document with an ordinary layer is read through; no window, so no texture.
        {"ordinary.pyxel", document(ordinary),
         "Cannot create texture: no current OpenGL context (create a render context first)."},
        {"largest_in_chunks.png", fixtures::png_in_chunks(fixtures::blank_png(8192, 8192, 1, 0), 4096), "loaded"},
        {"rgb8_large.png", real_file("rgb8_large.png"), "loaded"},
        {"rgba8_idat16.png", real_file("rgba8_idat16.png"), "loaded"},
        {"gray8_checksum_apart.png", real_file("gray8_checksum_apart.png"), "loaded"},
    };

    EXPECT_LT(assets[3].bytes.size(), 2000u);
    expect_outcomes(host_test::TempDir(), assets, 300000);
}

// Files whose keys crowd one bucket of a hash map, loaded from script as a game loads them: loading
// one of them, or printing with the font, once took seconds. Each is refused by the key that would
// go past the bound (before any page becomes a texture), while the ordinary twin of the largest
// loads. A font's first lines are its header (three lines, four with a page line).
TEST(AssetLimits, KeysCrowdingOneHashBucketAreRefused) {
    using pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    auto kernings = [](pairs const& list) {
        std::string text;
        for (auto const& [first, second] : list)
            text += "kerning first=" + std::to_string(first) + " second=" + std::to_string(second) + " amount=-1\n";
        return text;
    };
    auto glyph = [](std::uint32_t id) {
        return "char id=" + std::to_string(id) + " x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n";
    };
    auto refusal = [](int line, std::pair<std::uint32_t, std::uint32_t> const& p) {
        return "Invalid BMFont description: line " + std::to_string(line) +
               ": kerning pair first=" + std::to_string(p.first) + " second=" + std::to_string(p.second) +
               " exceeds the limit of 64 pairs per hash bucket.";
    };
    std::string const no_pages = font("scaleW=16 scaleH=8", {});
    std::string const a_and_b = font("scaleW=16 scaleH=8", {"page.png"}) + glyph('A') + glyph('B');

    // 80,000 pairs of one hash value, 4 MB: 10 s to load. Their twin: 80,000 pairs among 400 x 200
    // characters.
    pairs const one_hash = fixtures::colliding_pairs(80000, 12345);
    pairs ordinary;
    for (std::uint32_t i = 0; i < 80000; ++i)
        ordinary.emplace_back(32 + i % 400, 32 + i / 400);
    // 40,000 pairs of the hash value of (A, B), which every print of "AB" looked up: 100 prints of
    // 100 characters took 0.6 s.
    pairs const ab = fixtures::colliding_pairs(40000, tov::font::KerningPairHash()({'A', 'B'}));
    // 50,000 pairs of distinct hash values that meet modulo the bucket count of a map reserved for
    // them, and 40,000 glyphs whose ids meet with 'A' modulo theirs (1.6 s to load).
    std::size_t const pair_buckets = fixtures::reserved_buckets(50000),
                      glyph_buckets = fixtures::reserved_buckets(40000);
    pairs one_bucket;
    for (std::uint32_t k = 0; k < 50000; ++k)
        one_bucket.emplace_back(k * std::uint32_t(pair_buckets), 0);
    std::string glyphs = font("scaleW=16 scaleH=8", {"page.png"});
    for (std::uint32_t k = 0; k < 40000; ++k)
        glyphs += glyph('A' + k * std::uint32_t(glyph_buckets));
    // A Pyxel document of 2,000 animation names of one string hash value (39,000 took 4.8 s).
    std::vector<std::string> const names = fixtures::colliding_names(2000);
    std::string doc_data = R"({"canvas": {"width": 1, "height": 1, "tileWidth": 1, "tileHeight": 1, "numLayers": 0,)"
                           R"( "layers": {}}, "animations": [)";
    for (std::size_t i = 0; i < names.size(); ++i)
        doc_data += std::string(i ? ", " : "") + R"({"name": ")" + names[i] +
                    R"(", "baseTile": 0, "length": 0, "frameDuration": 100, "frameDurationMultipliers": []})";
    doc_data += "]}";

    std::vector<asset> const assets = {
        {"page.png", fixtures::blank_png(16, 8, 8, 6), "loaded"},
        {"kerning_80000.fnt", no_pages + kernings(one_hash), refusal(68, one_hash[64])},
        {"ordinary_80000.fnt", no_pages + kernings(ordinary), "loaded"},
        {"print_ab.fnt", a_and_b + kernings(ab), refusal(71, ab[64])},
        {"one_bucket.fnt", no_pages + kernings(one_bucket), refusal(68, one_bucket[64])},
        {"glyphs.fnt", glyphs,
         "Invalid BMFont description: line 69: char id=" + std::to_string('A' + 64 * glyph_buckets) +
             " exceeds the limit of 64 glyphs per hash bucket."},
        {"names.pyxel", fixtures::zip({{"docData.json", doc_data}}),
         "Invalid Pyxel document: animation name \"" + names[64] + "\" exceeds the limit of 64 names per hash bucket."},
    };
    expect_outcomes(host_test::TempDir(), assets, 5000000);
}

// Pyxel documents of a 1 x 1 image and 2^15 or 2^16 empty entries whose names fall in one bucket
// of the hash table in which libzip files them as it opens the archive: it compared each name
// with all those before it, seconds for a document of 4.5 MB. Each is refused as it is opened,
// whether its names share one hash value or only the bucket; its twin of names spread out is read
// as far as its texture.
TEST(AssetLimits, ZipNamesPilingUpInOneBucketAreRefused) {
    auto document = [](std::vector<std::string> const& names) {
        std::string const doc_data = R"({"canvas": {"width": 1, "height": 1, "tileWidth": 1, "tileHeight": 1,)"
                                     R"( "numLayers": 1, "layers": {"0": {"alpha": 255, "hidden": false}}}})";
        std::vector<fixtures::zip_entry> entries = {{"docData.json", doc_data},
                                                    {"layer0.png", fixtures::png(1, 1, 8, 0, {"\x80"})}};
        for (auto const& name : names)
            entries.push_back({name, ""});
        return fixtures::zip(entries);
    };
    auto refusal = [](std::string const& entry) {
        return "Invalid Pyxel document: ZIP entry " + entry +
               ": its name makes 33 in one bucket of libzip 1.7.3's name table, over the limit of 32.";
    };
    // Names of 15 or 16 blocks "Ez" or "FY", all of one hash value; names of distinct values in
    // one bucket of the 65536 that libzip gives 2^15 + 2 records; names of 30 bytes spread out.
    auto const one_hash_15 = fixtures::block_names(1 << 15, 15, "Ez", "FY");
    auto const one_hash_16 = fixtures::block_names(1 << 16, 16, "Ez", "FY");
    auto const one_bucket = fixtures::names_in_one_bucket(1 << 15, 65536, 5);
    std::vector<std::string> spread;
    for (int i = 0; i < 1 << 15; ++i) {
        std::string const number = std::to_string(i);
        spread.push_back("n" + std::string(29 - number.size(), '0') + number);
    }

    std::vector<asset> const assets = {
        {"one_hash_15.pyxel", document(one_hash_15), refusal(one_hash_15[32])},
        {"one_hash_16.pyxel", document(one_hash_16), refusal(one_hash_16[32])},
        {"one_bucket_15.pyxel", document(one_bucket), refusal(one_bucket[32])},
        {"spread_15.pyxel", document(spread),
         "Cannot create texture: no current OpenGL context (create a render context first)."},
    };
    EXPECT_GT(assets[0].bytes.size(), 4400000u);
    expect_outcomes(host_test::TempDir(), assets, 10000000);
}

}  // namespace
