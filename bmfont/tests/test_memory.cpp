// How much memory reading a BMFont description takes beyond its text, and loading its pages
// beyond one decoded page. This program replaces the global operator new and delete to count the
// bytes held, so it is a test program of its own.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "bmfont/load.h"
#include "core/tests/fixtures.h"
#include "core/tests/gl_fixture.h"
#include "host_process.h"

namespace {

// Each block carries its size in a header as wide as the largest fundamental alignment.
constexpr std::size_t header_size = alignof(std::max_align_t);
std::size_t bytes_held = 0;
std::size_t most_bytes_held = 0;

void* allocate(std::size_t size) {
    auto* const block = static_cast<unsigned char*>(std::malloc(header_size + size));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    bytes_held += size;
    if (bytes_held > most_bytes_held)
        most_bytes_held = bytes_held;
    return block + header_size;
}

void release(void* pointer) noexcept {
    if (!pointer)
        return;
    auto* const block = static_cast<unsigned char*>(pointer) - header_size;
    bytes_held -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace tov {
namespace {

// The most bytes held at once while the description is read, beyond what was held before.
std::size_t peak_while_reading(std::string const& text) {
    buffer const description(text);
    std::size_t const before = bytes_held;
    most_bytes_held = before;
    try {
        bmfont::detail::read_font(description, TOVRA_SOURCE_DIR "/bmfont/tests/data");
    } catch (error const&) {
    }
    return most_bytes_held - before;
}

// One line of 4 MiB, as two-byte pairs (an empty key and value), four-byte ones, and one long
// quoted value: the lines are read in place, so reading takes a small part of the text's size.
TEST(BMFontMemory, ALongLineIsReadInPlace) {
    std::size_t const size = 4 << 20;
    std::string const common = "common lineHeight=10 scaleW=16 scaleH=8 pages=0\n";
    std::string empty_pairs = common + "char", pairs = common + "info", quoted = common + "info face=\"";
    while (empty_pairs.size() < size)
        empty_pairs += " =";
    while (pairs.size() < size)
        pairs += " k=1";
    quoted.resize(size, 'x');
    quoted += "\"";
    for (std::string const* text : {&empty_pairs, &pairs, &quoted})
        EXPECT_LT(peak_while_reading(*text), size / 16) << text->substr(common.size(), 12);
}

// Four distinct pages of 4096 x 4096 pixels, as many as a font may have, 48 MiB each as RGB: the
// font loads, and each page is decoded only when its texture is made, and dropped before the next
// is opened. (The driver's copies are not counted: it allocates with malloc.)
class BMFontPages : public test::gl_test {};

TEST_F(BMFontPages, LoadHoldsOneDecodedPageAtATime) {
    host_test::TempDir project;
    std::string const page = fixtures::blank_png(4096, 4096, 1, 0);
    std::string text = "common lineHeight=10 scaleW=4096 scaleH=4096 pages=4\n";
    for (int id = 0; id < 4; ++id) {
        std::string const name = "page" + std::to_string(id) + ".png";
        host_test::writeFile(project / name, page);
        text += "page id=" + std::to_string(id) + " file=\"" + name + "\"\n";
    }
    std::size_t const page_bytes = 4096 * 4096 * 3;
    std::size_t const before = bytes_held;
    most_bytes_held = before;
    font const f = bmfont::load(buffer(text), project.path());
    EXPECT_EQ(f.pages.size(), 4u);
    EXPECT_GE(most_bytes_held - before, page_bytes);
    EXPECT_LT(most_bytes_held - before, page_bytes * 3 / 2);
}

}  // namespace
}  // namespace tov
