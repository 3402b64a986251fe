// Enumeration entries byte for byte (doc-hash digests taken with sha1sum from the signature
// texts), the member lists of the signature texts, and the value lines.
#include <gtest/gtest.h>

#include <string>

#include "doc_fixture.h"
#include "host_process.h"

namespace {

using namespace doc_test;
using tovjs::DukDocBuilder;

// Declared after the fixture header, so registerCoreNames cannot name it; its entry is still
// written, with ":type: Object" like the registered ones.
enum class unregistered_enum { only = 7 };
// The underlying type is signed, and the members sit at -5 and 2147483647, the largest int;
// enumValueHash must print both as signed numbers.
enum class signed_enum : int { below = -5, above = 2147483647 };

// Each test gets a fresh builder whose name table registerCoreNames fills before the test body
// runs.
class DocEnum : public ::testing::Test {
protected:
    DocEnum() { registerCoreNames(builder); }
    DukDocBuilder builder;
};

TEST_F(DocEnum, IndexTypeInClassBody) {
    // Three spaces is the class-body level: the entry's own lines get three spaces, member
    // directives six and their ":noindex:" nine.
    builder.indent = 3;
    builder.appendEnumProperty("IndexType", "UNSIGNED_BYTE", render_context::index_type::unsigned_byte,
                               "UNSIGNED_SHORT", render_context::index_type::unsigned_short);
    // The entry opens with two empty lines; the hash, the directive and ":type: Object" are each
    // followed by one empty line; member lines follow with no empty line between them or after the
    // last.
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              "   .. doc-hash: 40236d4db7eac68375b17972868dd9b8e6bc39f5\n"
              "\n"
              "   .. js:attribute:: IndexType\n"
              "\n"
              "      :type: Object\n"
              "\n"
              "      .. js:attribute:: IndexType.UNSIGNED_BYTE\n"
              "         :noindex:\n"
              "      .. js:attribute:: IndexType.UNSIGNED_SHORT\n"
              "         :noindex:\n");
    // Nested lines were written deeper, so the call must give the indent back unchanged.
    EXPECT_EQ(builder.indent, 3u);
}

TEST_F(DocEnum, IntegerValuedEnumerationAtModuleLevel) {
    // Event.Type registers its plain integer type; it still shows as "Number".
    docRecordName<unsigned long long>(builder, "Event.Type");
    // Six members give eight header lines (empty, empty, hash, empty, directive, empty, type,
    // empty) plus two lines each: 8 + 12 = 20 lines, with the last member at indices 18 and 19.
    builder.appendEnumProperty("Type", "KEY_PRESS", 0ull, "MOUSE_MOVE", 1ull, "MOUSE_BUTTON", 2ull, "MOUSE_WHEEL", 3ull,
                               "QUIT", 4ull, "NULL", 5ull);
    auto lines = host_test::lines(builder.output);
    ASSERT_EQ(lines.size(), 8u + 2 * 6);
    // At module level the entry's lines start in column zero, and nested lines start at three and
    // six.
    EXPECT_EQ(lines[2], ".. doc-hash: 4d4f068bd17ceb3bffe41e7a7db085282cf1d2ad");
    EXPECT_EQ(lines[4], ".. js:attribute:: Type");
    EXPECT_EQ(lines[6], "   :type: Object");
    EXPECT_EQ(lines[8], "   .. js:attribute:: Type.KEY_PRESS");
    EXPECT_EQ(lines[9], "      :noindex:");
    EXPECT_EQ(lines[18], "   .. js:attribute:: Type.NULL");
    EXPECT_EQ(lines[19], "      :noindex:");
}

// Both entries are named State, with members UP and DOWN; only the hash line differs, so the
// digest takes in which enumeration is passed, not just the written text.
TEST_F(DocEnum, SameShortNameDiffersOnlyInHash) {
    // The copies share the fixture's recorded names, but each has its own output and indent, so
    // the two entries are written independently.
    DukDocBuilder mouse = builder, key = builder;
    mouse.indent = key.indent = 3;
    mouse.appendEnumProperty("State", "UP", mouse_button_state::up, "DOWN", mouse_button_state::down);
    key.appendEnumProperty("State", "UP", key_state::up, "DOWN", key_state::down);
    auto mouseLines = host_test::lines(mouse.output), keyLines = host_test::lines(key.output);
    ASSERT_EQ(mouseLines.size(), 12u);
    EXPECT_EQ(mouseLines[2], "   .. doc-hash: 14c530a17260fe22df9ed120b16c4a3f6b267db9");
    EXPECT_EQ(keyLines[2], "   .. doc-hash: 29bfcff6698d48e4875002c4b6dc72180a50071b");
    // Overwriting the one line that is expected to differ lets the comparison check that every
    // other line matches.
    mouseLines[2] = keyLines[2];
    EXPECT_EQ(mouseLines, keyLines);
}

TEST_F(DocEnum, LongMemberListsInPassingOrder) {
    builder.indent = 3;
    // Twelve members give 8 + 2 * 12 = 32 lines; CAPS_LOCK, passed last, sits at 30 and 31, so
    // members keep argument order and are not sorted by name.
    builder.appendEnumProperty("Modifier", "NONE", key_modifier(0), "SHIFT_LEFT", key_modifier(1), "SHIFT_RIGHT",
                               key_modifier(2), "SHIFT", key_modifier(3), "CTRL_LEFT", key_modifier(64), "CTRL_RIGHT",
                               key_modifier(128), "CTRL", key_modifier(192), "ALT_LEFT", key_modifier(256), "ALT_RIGHT",
                               key_modifier(512), "ALT", key_modifier(768), "NUM_LOCK", key_modifier(4096), "CAPS_LOCK",
                               key_modifier(8192));
    auto lines = host_test::lines(builder.output);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[2], "   .. doc-hash: cd0645fb11c6ce917bb6880af0a138e46b2392cf");
    EXPECT_EQ(lines[30], "      .. js:attribute:: Modifier.CAPS_LOCK");
    EXPECT_EQ(lines[31], "         :noindex:");

    // Clearing the output reuses the builder with its names and indent 3, so the next entry again
    // has its hash at index 2.
    builder.output.clear();
    using o = window::options;
    builder.appendEnumProperty("Options", "FULLSCREEN", o(1), "OPENGL", o(2), "SHOWN", o(4), "HIDDEN", o(8),
                               "BORDERLESS", o(16), "RESIZABLE", o(32), "MINIMIZED", o(64), "MAXIMIZED", o(128),
                               "INPUT_GRABBED", o(256), "INPUT_FOCUS", o(512), "MOUSE_FOCUS", o(1024), "MOUSE_CAPTURE",
                               o(16384));
    EXPECT_EQ(host_test::lines(builder.output)[2], "   .. doc-hash: ebc518f7aea4a1482215692ae930b14be211d2f0");
}

TEST_F(DocEnum, UnregisteredEnumerationSingleMember) {
    // No indent is set here, so the entry starts in column zero; a single member still gets the
    // full header and type line.
    builder.appendEnumProperty("Only", "ONLY", unregistered_enum::only);
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. doc-hash: 3216f4e17581c6fcd70e4e8c0073a68b6c33b60b\n"
              "\n"
              ".. js:attribute:: Only\n"
              "\n"
              "   :type: Object\n"
              "\n"
              "   .. js:attribute:: Only.ONLY\n"
              "      :noindex:\n");
}

// A plain test without the fixture: enumValueHash is static, and the builder below has no core
// names registered.
TEST(DocEnumValues, MemberListsAndValueLines) {
    // A single member gives one bracket pair, with the value printed as a decimal number.
    EXPECT_EQ(DukDocBuilder::enumValueHash("NUM_LOCK", key_modifier(4096)), "[NUM_LOCK, 4096]");
    // Several members are joined by single spaces in argument order, so 35, 37, 36 stay unsorted.
    EXPECT_EQ(DukDocBuilder::enumValueHash("HASH", 35, "PERCENT", 37, "DOLLAR", 36),
              "[HASH, 35] [PERCENT, 37] [DOLLAR, 36]");
    // The largest unsigned long long is printed in full, not wrapped to a negative number.
    EXPECT_EQ(DukDocBuilder::enumValueHash("BIG", 18446744073709551615ull), "[BIG, 18446744073709551615]");
    EXPECT_EQ(DukDocBuilder::enumValueHash("BELOW", signed_enum::below, "ABOVE", signed_enum::above),
              "[BELOW, -5] [ABOVE, 2147483647]");

    DukDocBuilder builder;
    builder.indent = 3;
    // appendEnumValue writes only the member lines: no empty lines, hash, directive or type line;
    // each member directive goes at indent plus three and its ":noindex:" at plus six.
    builder.appendEnumValue("Code", "ENTER", 13, "ESCAPE", 27);
    EXPECT_EQ(builder.output,
              "      .. js:attribute:: Code.ENTER\n"
              "         :noindex:\n"
              "      .. js:attribute:: Code.ESCAPE\n"
              "         :noindex:\n");
}

}  // namespace
