// PNG decoding from memory: tov::load_png on an RGBA image of side x side pixels made here, its rows
// a gradient with noise in the low bits (so that inflating is real work: about 2.4 to 1), deflated
// by zlib. To compare two builds of the engine with one benchmark program, run it against each
// library in turn: LD_LIBRARY_PATH=<other build>/bin build/bin/bench_png.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "core/image_loaders.h"

namespace {

void put32be(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

void chunk(std::string& out, char const* type, std::string const& data) {
    put32be(out, std::uint32_t(data.size()));
    std::string body = type + data;
    out += body;
    put32be(out, std::uint32_t(crc32(0, reinterpret_cast<Bytef const*>(body.data()), uInt(body.size()))));
}

std::string rgba_png(std::uint32_t side) {
    std::string rows;
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; y < side; ++y) {
        rows += '\0';  // filter type none
        for (std::uint32_t x = 0; x < side; ++x)
            for (std::uint32_t c = 0; c < 4; ++c) {
                noise = noise * 1103515245u + 12345u;
                rows += char(((x + y * c) & 0xF8) | (noise >> 29));
            }
    }
    std::string stream(compressBound(uLong(rows.size())), '\0');
    uLongf length = uLongf(stream.size());
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<Bytef const*>(rows.data()),
                  uLong(rows.size()), 6) != Z_OK)
        throw std::runtime_error("compress2 failed");
    stream.resize(length);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32be(header, side);
    put32be(header, side);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, not interlaced
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stream);
    chunk(png, "IEND", "");
    return png;
}

void BM_load_png(benchmark::State& state) {
    tov::buffer const file{std::string_view(rgba_png(std::uint32_t(state.range(0))))};
    for (auto _ : state) {
        tov::image const image = tov::load_png(file);
        benchmark::DoNotOptimize(image.data().data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}
BENCHMARK(BM_load_png)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
