// Pyxel documents whose layers are padded with hundreds of megabytes of zeros, after their PNG or
// inside it, loaded by a script under the real host. The host runs with its address space limited
// (prlimit --as), so a loader that inflates the padding fails on allocation instead of taking
// seconds: no timing is involved. The documents are deflated ZIP archives made here, a few hundred
// kilobytes each, and need no window: each is refused before a texture would be made.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"
#include "host_process.h"

namespace {

// Raw deflate data of `bytes`, ending at a full flush and not final: such pieces refer to nothing
// before them, so they can be joined and repeated into one stream.
std::string deflate_piece(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (status != Z_OK || z.avail_in != 0)
        throw std::runtime_error("deflate failed");
    return out;
}

// An entry's content: bytes, each followed by a run of zeros.
struct piece {
    std::string bytes;
    std::uint64_t zeros = 0;
};

struct entry {
    std::string name;
    std::vector<piece> content;
};

constexpr std::uint64_t mib = 1 << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
constexpr bool address_sanitizer = __has_feature(address_sanitizer);
#else
constexpr bool address_sanitizer = false;
#endif

uLong crc_of(std::string_view bytes, uLong crc = crc32(0, nullptr, 0)) {
    return crc32(crc, reinterpret_cast<Bytef const*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// The CRC of `crc`'s bytes followed by `count` zeros, from the CRCs of runs of 2^k zeros.
uLong crc_with_zeros(uLong crc, std::uint64_t count) {
    uLong run = crc_of(std::string_view("\0", 1));
    for (std::uint64_t length = 1; count != 0; count >>= 1, length *= 2) {
        if (count & 1)
            crc = crc32_combine(crc, run, static_cast<z_off_t>(length));
        run = crc32_combine(run, run, static_cast<z_off_t>(length));
    }
    return crc;
}

// The deflate piece of a run of zeros: the piece of a whole MiB is made once and repeated, so runs
// of zeros are never held.
std::string const& zeros_piece(std::uint64_t count) {
    static std::map<std::uint64_t, std::string> pieces;
    auto [piece, added] = pieces.try_emplace(count);
    if (added) {
        static std::string const whole = deflate_piece(std::string(mib, '\0'));
        for (std::uint64_t n = 0; n < count / mib; ++n)
            piece->second += whole;
        piece->second += deflate_piece(std::string(count % mib, '\0'));
    }
    return piece->second;
}

// A ZIP archive of deflated entries.
std::string deflated_zip(std::vector<entry> const& entries) {
    std::string out, central;
    for (auto const& e : entries) {
        std::string data;
        uLong crc = crc32(0, nullptr, 0);
        std::uint64_t size = 0;
        for (auto const& p : e.content) {
            data += deflate_piece(p.bytes) + zeros_piece(p.zeros);
            crc = crc_with_zeros(crc_of(p.bytes, crc), p.zeros);
            size += p.bytes.size() + p.zeros;
        }
        data += std::string("\x03\x00", 2);  // the final block: empty, fixed codes

        auto header = [&](std::string& to, bool central_record) {
            fixtures::put32le(to, central_record ? 0x02014b50 : 0x04034b50);
            if (central_record)
                fixtures::put16le(to, 20);
            fixtures::put16le(to, 20);
            fixtures::put16le(to, 0);  // flags
            fixtures::put16le(to, 8);  // deflated
            fixtures::put32le(to, 0);  // time, date
            fixtures::put32le(to, static_cast<std::uint32_t>(crc));
            fixtures::put32le(to, static_cast<std::uint32_t>(data.size()));
            fixtures::put32le(to, static_cast<std::uint32_t>(size));
            fixtures::put16le(to, static_cast<unsigned>(e.name.size()));
            fixtures::put16le(to, 0);  // extra
        };
        std::uint32_t const offset = static_cast<std::uint32_t>(out.size());
        header(out, false);
        out += e.name + data;
        header(central, true);
        fixtures::put16le(central, 0);  // comment
        fixtures::put16le(central, 0);  // disk
        fixtures::put16le(central, 0);  // internal attributes
        fixtures::put32le(central, 0);  // external attributes
        fixtures::put32le(central, offset);
        central += e.name;
    }
    std::uint32_t const central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    fixtures::put32le(out, 0x06054b50);
    fixtures::put32le(out, 0);  // disk numbers
    fixtures::put16le(out, static_cast<unsigned>(entries.size()));
    fixtures::put16le(out, static_cast<unsigned>(entries.size()));
    fixtures::put32le(out, static_cast<std::uint32_t>(central.size()));
    fixtures::put32le(out, central_offset);
    fixtures::put16le(out, 0);  // comment
    return out;
}

// A 1-bit gray PNG, all black, in two parts: the signature and header chunk, and the rest (its
// image data and end), so that a chunk can go between them.
struct black_png {
    std::string head, tail;
};
black_png black(std::uint32_t side) {
    std::string ihdr;
    fixtures::put32be(ihdr, side);
    fixtures::put32be(ihdr, side);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);
    black_png png{"\x89PNG\r\n\x1a\n", ""};
    fixtures::png_chunk(png.head, "IHDR", ihdr);

    std::string const rows(side * (1 + (side + 7) / 8), '\0');
    std::string idat(compressBound(rows.size()), '\0');
    uLongf length = idat.size();
    compress2(reinterpret_cast<Bytef*>(idat.data()), &length, reinterpret_cast<Bytef const*>(rows.data()), rows.size(),
              9);
    idat.resize(length);
    fixtures::png_chunk(png.tail, "IDAT", idat);
    fixtures::png_chunk(png.tail, "IEND", "");
    return png;
}

std::string doc_data(std::uint32_t side, int layers) {
    std::string json = "{\"canvas\": {\"width\": " + std::to_string(side) + ", \"height\": " + std::to_string(side) +
                       ", \"tileWidth\": 1, \"tileHeight\": 1, \"numLayers\": " + std::to_string(layers) +
                       ", \"layers\": {";
    for (int i = 0; i < layers; ++i)
        json += std::string(i ? ", " : "") + "\"" + std::to_string(i) + "\": {\"alpha\": 255, \"hidden\": false}";
    return json + "}}}";
}

// A document of `layers` visible layers, each made by `layer` from the PNG.
std::string document(std::uint32_t side, int layers, std::vector<piece> (*layer)(black_png const&)) {
    black_png const png = black(side);
    std::vector<entry> entries = {{"docData.json", {{doc_data(side, layers)}}}};
    for (int i = 0; i < layers; ++i)
        entries.push_back({"layer" + std::to_string(i) + ".png", layer(png)});
    return deflated_zip(entries);
}

// Zeros after the PNG's end, or in a private chunk before its image data.
std::vector<piece> after_end(black_png const& png, std::uint64_t zeros) { return {{png.head + png.tail, zeros}}; }
std::vector<piece> in_chunk(black_png const& png, std::uint64_t zeros) {
    std::string length, crc;
    fixtures::put32be(length, static_cast<std::uint32_t>(zeros));
    fixtures::put32be(crc, static_cast<std::uint32_t>(crc_with_zeros(crc_of("prVt"), zeros)));
    return {{png.head + length + "prVt", zeros}, {crc + png.tail}};
}

TEST(PyxelDocuments, PaddingIsNeverInflated) {
    host_test::TempDir root;
    auto const project = root / "project";
    std::filesystem::create_directories(project);
    struct {
        char const* file;
        std::string bytes;
        std::string message;
    } const cases[] = {
        // Four layers of the largest canvas, each PNG (2 KB) followed by 256 MiB of zeros: 1 GiB
        // in all, within what the layer of a 4096x4096 canvas could once hold. Layers are read
        // bottom first.
        {"four_after_end.pyxel", document(4096, 4, [](black_png const& png) { return after_end(png, 256 * mib); }),
         "layer3.png holds data after the end of its image."},
        {"four_in_chunk.pyxel", document(4096, 4, [](black_png const& png) { return in_chunk(png, 256 * mib); }),
         "layer3.png takes more than the 3444736 bytes that its 4096x4096 image can need."},
        // 2,000 layers of 1x1 pixel, each with 1,000,000 zeros after its PNG, or in a chunk: within
        // each layer's limit, but the fourth one read passes the document's.
        {"many_after_end.pyxel", document(1, 2000, [](black_png const& png) { return after_end(png, 1000000); }),
         "layer1999.png holds data after the end of its image."},
        {"many_in_chunk.pyxel", document(1, 2000, [](black_png const& png) { return in_chunk(png, 1000000); }),
         "layer1996.png: the layer images take more than 3104576 bytes, the limit for 2000 visible layers of "
         "1x1 pixels."},
    };
    std::string script = "var core = require(\"tovra-core\");\nvar pyxel = require(\"tovra-pyxel\");\n";
    std::vector<std::string> expected;
    for (auto const& c : cases) {
        host_test::writeFile(project / c.file, c.bytes);
        EXPECT_LT(c.bytes.size(), 3 * mib) << c.file;
        script += "try { new pyxel.Doc(core.fs.openFile(\"" + std::string(c.file) +
                  "\").read()); core.print(\"loaded\"); } catch (e) { core.print(e.message); }\n";
        expected.push_back("Invalid Pyxel document: " + c.message);
    }
    host_test::writeProject(project, script + "function loop() { return false; }\n");

    // The host needs a few tens of megabytes of address space, the canvas of a 4096x4096 document
    // 64 MiB; a loader that held one padded layer would need 256 MiB more (768 MiB at once as its
    // buffer grows by doubling). AddressSanitizer reserves terabytes of address space up front, so a
    // sanitizer build runs without the limit.
    host_test::RunOptions options;
    options.args = {project.string()};
    std::filesystem::path program = host_test::builtHost(false);
    if (!address_sanitizer) {
        options.args.insert(options.args.begin(), {"--as=" + std::to_string(400 * mib), program.string()});
        program = "/usr/bin/prlimit";
    }
    auto const result = host_test::run(program, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(host_test::lines(result.out), expected) << result.err;
}

}  // namespace
