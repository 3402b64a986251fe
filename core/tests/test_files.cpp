// Local files and directories on a real temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/local_file_system.h"

namespace fs = std::filesystem;
using tov::file_mode;
using tov::file_origin;

namespace {

// Each test gets its own empty directory under the system temporary directory, removed again in
// TearDown, and root holds that directory's path with a trailing slash.
class Files : public testing::Test {
protected:
    void SetUp() override {
        auto const* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep concurrent test processes, and the tests of one
        // run, from sharing a directory.
        dir = fs::temp_directory_path() / ("tovra-files-" + std::to_string(getpid()) + "-" + test->name());
        // Clears whatever a run that stopped before its TearDown left behind, so every test starts
        // from an empty directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // With the slash already present, root followed directly by a path is the full name that
        // the error messages below are compared against.
        root = dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_text(std::string const& name, std::string const& text) {
        // Binary mode keeps the bytes exactly as given; the temporary stream is flushed and closed
        // at the end of the statement.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read_text(std::string const& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string text(tov::buffer const& b) { return std::string(b.data(), b.size()); }

    fs::path dir;
    std::string root;
};

// Returns the message of the file_error thrown by opening path under root, or "no error" when the
// open succeeds; any other exception type passes through to the test.
std::string open_error(std::string_view root, std::string_view path, file_mode mode = file_mode::READ) {
    try {
        tov::local_file_system(root).open_file(path, mode);
    } catch (tov::file_error const& e) {
        return e.what();
    }
    return "no error";
}

// A backend whose file claims 10 bytes but whose reads return nothing.
class shrinking_backend : public tov::detail::file_impl {
public:
    void open(std::string_view, file_mode) override {}
    void close() override {}
    // Every read delivers zero bytes, however many were asked for.
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(void const*, std::size_t n) override { return n; }
    unsigned long long tell() override { return position; }
    void seek(long offset, file_origin origin) override {
        // A seek from END lands at 10 plus the offset, so seeking to the end reports a 10-byte
        // file; BEGIN and every other origin take the offset itself as the position.
        position = origin == file_origin::END ? 10 + offset : offset;
        seeks.push_back(position);
    }
    int error() override { return 0; }

    unsigned long long position = 0;
    // The position each seek produced, in call order.
    std::vector<unsigned long long> seeks;
};

}  // namespace

TEST_F(Files, RootIsJoinedByPlainConcatenation) {
    struct {
        char const* root;
        char const* expected;
    } const cases[] = {
        {"demo", "Failed to open file: demo/missing.txt"},
        {"demo/", "Failed to open file: demo/missing.txt"},
        {"demo\\", "Failed to open file: demo\\missing.txt"},
        {"", "Failed to open file: missing.txt"},
    };
    // A separator goes in only when the root ends in neither '/' nor '\\': "demo" gives
    // "demo/missing.txt", "demo/" and "demo\\" stay as they are, and an empty root adds nothing,
    // leaving the path alone.
    for (auto const& c : cases)
        EXPECT_EQ(open_error(c.root, "missing.txt"), c.expected) << c.root;
}

TEST_F(Files, PathWithNulIsRefusedNotShortened) {
    // Each path names an existing file or directory when cut at its NUL, as the C library would.
    write_text("a.txt", "x");
    fs::create_directory(dir / "sub");
    using namespace std::string_view_literals;
    tov::local_file_system const files(root);
    // Runs the given call and returns the file_error message, or a marker when none was thrown, so
    // every refusal can be compared as text.
    auto refusal = [](auto open) {
        try {
            open();
        } catch (tov::file_error const& e) {
            return std::string(e.what());
        }
        return std::string("no file_error");
    };
    // The sv literals keep the embedded NUL, which a plain char const* would cut off; each path
    // holds exactly one NUL.
    for (std::string_view path : {"a.txt\0b"sv, "a.txt\0"sv, "sub\0x"sv, ".\0/x"sv, "\0"sv}) {
        std::string shown(path);
        // Only the first NUL is rewritten as backslash-zero, the form the refusal message prints
        // it in.
        shown.replace(shown.find('\0'), 1, "\\0");
        SCOPED_TRACE(shown);
        EXPECT_FALSE(files.is_file(path));
        EXPECT_FALSE(files.is_directory(path));
        // The message repeats the whole joined path, root included.
        std::string const expected = "Path holds a NUL byte: " + root + shown;
        EXPECT_EQ(refusal([&] { files.open_file(path, file_mode::READ); }), expected);
        EXPECT_EQ(refusal([&] { files.open_file(path, file_mode::WRITE); }), expected);
        EXPECT_EQ(refusal([&] { files.open_directory(path); }), expected);
    }
    EXPECT_EQ(read_text("a.txt"), "x") << "not truncated by a write open";
    // A root holding a NUL is refused when the file system is made.
    EXPECT_EQ(refusal([] { tov::local_file_system("demo\0x"sv); }), "Path holds a NUL byte: demo\\0x");

    // Characters with no UTF-8 form, as script text encodes them: a lone surrogate, code points
    // above U+10FFFF. Valid 4-byte characters and other bytes that are no UTF-8 name files.
    struct {
        std::string_view path;
        char const* shown;
    } const unencodable[] = {
        {"a\xED\xA0\x80.txt", "a\\u{D800}.txt"},  {"\xED\xBF\xBF", "\\u{DFFF}"},
        {"x\xF4\x90\x80\x80", "x\\u{110000}"},    {"\xF7\xBF\xBF\xBF/y", "\\u{1FFFFF}/y"},
        {"\xFB\xBF\xBF\xBF\xBF", "\\u{3FFFFFF}"}, {"\xFE\x83\xBF\xBF\xBF\xBF\xBF", "\\u{FFFFFFFF}"},
    };
    for (auto const& c : unencodable) {
        SCOPED_TRACE(c.shown);
        EXPECT_FALSE(files.is_file(c.path));
        EXPECT_EQ(refusal([&] { files.open_file(c.path, file_mode::WRITE); }),
                  "Path holds a character with no UTF-8 form: " + root + c.shown);
        EXPECT_EQ(refusal([&] { files.open_directory(c.path); }),
                  "Path holds a character with no UTF-8 form: " + root + c.shown);
    }
    // These byte sequences are accepted: the write open creates the file and is_file then finds
    // it.
    for (std::string_view path : {"\xF0\x9F\x98\x80.txt"sv, "\xFF\xED\x9F\xBF.txt"sv, "\xED\xA0"sv}) {
        files.open_file(path, file_mode::WRITE).write(tov::buffer("y"));
        EXPECT_TRUE(files.is_file(path));
    }
}

TEST_F(Files, DirectoryIsNotOpenedAsAFile) {
    // Opening a directory as a file fails with the same message a missing file gives, in plain and
    // binary read mode alike; an empty path makes the joined name the root itself.
    fs::create_directory(dir / "levels");
    // The directory by name, the root itself (empty path) and "." all name directories.
    for (char const* path : {"levels", "", "."})
        for (file_mode mode : {file_mode::READ, file_mode::READ | file_mode::BINARY})
            EXPECT_EQ(open_error(root, path, mode), "Failed to open file: " + root + path) << '"' << path << '"';
}

TEST_F(Files, ModesMapToStdioModes) {
    tov::local_file_system files(root);
    write_text("t.txt", "hello");
    // WRITE truncates; WRITE | APPEND appends; READ | WRITE truncates too.
    files.open_file("t.txt", file_mode::WRITE).write(tov::buffer(std::string_view("ab")));
    EXPECT_EQ(read_text("t.txt"), "ab");
    files.open_file("t.txt", file_mode::WRITE | file_mode::APPEND).write(tov::buffer(std::string_view("cd")));
    EXPECT_EQ(read_text("t.txt"), "abcd");
    // Opening READ | WRITE, with nothing written, already empties the file.
    files.open_file("t.txt", file_mode::READ | file_mode::WRITE);
    EXPECT_EQ(read_text("t.txt"), "");

    write_text("t.txt", "data");
    // READ with BINARY, a zero mode and READ with TEXT all return the whole contents.
    EXPECT_EQ(text(files.open_file("t.txt", file_mode::READ | file_mode::BINARY).read()), "data");
    EXPECT_EQ(text(files.open_file("t.txt", file_mode{0}).read()), "data");  // "r"
    EXPECT_EQ(text(files.open_file("t.txt", file_mode::READ | file_mode::TEXT).read()), "data");
}

TEST_F(Files, ReadWithinLimitsAndRestorePosition) {
    write_text("ten.bin", "0123456789");
    write_text("empty.bin", "");
    tov::local_file_system files(root);
    // An empty file reads back as an empty buffer, not an error.
    EXPECT_TRUE(files.open_file("empty.bin", file_mode::READ).read().empty());

    auto f = files.open_file("ten.bin", file_mode::READ | file_mode::BINARY);
    f.seek(3, file_origin::BEGIN);
    // size measures the file without moving the position, as the tell after it confirms.
    EXPECT_EQ(f.size(), 10u);
    EXPECT_EQ(f.tell(), 3u);

    f.seek(8, file_origin::BEGIN);
    try {
        // 8 + 5 = 13 runs past the 10-byte end, so the read is refused before any byte is taken.
        f.read(5);
        ADD_FAILURE() << "no error";
    } catch (tov::file_error const& e) {
        EXPECT_STREQ(e.what(), "Reading outside file limits.");
    }
    // The refused read leaves the position where it was.
    EXPECT_EQ(f.tell(), 8u);
    EXPECT_EQ(text(f.read(2)), "89");
    EXPECT_EQ(f.tell(), 10u);
    // A read with no count returns the whole file from its start, whatever the current position.
    EXPECT_EQ(text(f.read()), "0123456789");

    // Huge counts must not wrap around the limit check.
    EXPECT_THROW(f.read(std::size_t(-1)), tov::file_error);
}

TEST_F(Files, SeekAndStateErrors) {
    write_text("f.txt", "abc");
    auto f = tov::local_file_system(root).open_file("f.txt", file_mode::READ);
    try {
        // An origin value past the three defined ones is refused with its own message.
        f.seek(0, static_cast<file_origin>(3));
        ADD_FAILURE() << "no error";
    } catch (tov::file_error const& e) {
        EXPECT_STREQ(e.what(), "Invalid file origin.");
    }
    try {
        f.seek(static_cast<unsigned long long>(-5), file_origin::BEGIN);  // -5 as a stdio offset
        ADD_FAILURE() << "no error";
    } catch (tov::file_error const& e) {
        EXPECT_STREQ(e.what(), "Failed to seek position inside a file.");
    }
    // The refused seek does not set the stream's error indicator.
    EXPECT_EQ(f.error(), 0);

    // A stream opened for reading refuses writes.
    try {
        f.write(tov::buffer(std::string_view("x")));
        ADD_FAILURE() << "no error";
    } catch (tov::file_error const& e) {
        EXPECT_STREQ(e.what(), "File write error.");
    }

    // A default-built local_file_impl has no stream, so tell and error throw instead of returning
    // a value.
    tov::local_file_impl closed;
    EXPECT_THROW(closed.tell(), tov::file_error);
    EXPECT_THROW(closed.error(), tov::file_error);
}

TEST_F(Files, WriteCountBeyondBufferThrowsAndWritesNothing) {
    auto f = tov::local_file_system(root).open_file("out.bin", file_mode::WRITE | file_mode::BINARY);
    tov::buffer data(std::string_view("abc"));
    // A count of 4 exceeds the 3-byte buffer: the call throws before anything is written, as the
    // final contents "ababc" confirm.
    EXPECT_THROW(f.write(data, 4), tov::file_error);
    EXPECT_EQ(f.write(data, 2), 2u);
    EXPECT_EQ(f.write(data), 3u);
    EXPECT_EQ(f.write(tov::buffer()), 0u);  // no storage at all: nothing reaches stdio
    // An explicit zero count with an empty buffer returns 0 as well.
    EXPECT_EQ(f.write(tov::buffer(), 0), 0u);
    // Assigning a new file releases out.bin, so its bytes are on disk before read_text looks.
    f = tov::local_file_system(root).open_file("other.bin", file_mode::WRITE);  // closes out.bin
    EXPECT_EQ(read_text("out.bin"), "ababc");
}

TEST_F(Files, BackendReadReturningNothingEndsWithReadError) {
    auto backend = std::make_unique<shrinking_backend>();
    auto* raw = backend.get();
    // The file takes ownership of the backend; raw stays valid only while f lives.
    tov::file f("x", file_mode::READ, std::move(backend));
    f.seek(2, file_origin::BEGIN);
    try {
        // Bytes 2 to 6 lie within the claimed 10, so the limit check passes and the error comes
        // from the backend delivering fewer bytes than asked.
        f.read(4);
        ADD_FAILURE() << "no error";
    } catch (tov::file_error const& e) {
        EXPECT_STREQ(e.what(), "File read error.");
    }
    // After the failed read the backend is back at the position it had before.
    EXPECT_EQ(raw->position, 2u);
}

TEST_F(Files, MovedFileKeepsStreamOpen) {
    write_text("m.txt", "moved");
    auto a = tov::local_file_system(root).open_file("m.txt", file_mode::READ);
    // Moving hands the open stream to b, which then reads the contents from the start.
    tov::file b(std::move(a));
    EXPECT_EQ(text(b.read()), "moved");
}

TEST_F(Files, FileAndDirectoryTests) {
    write_text("f.txt", "");
    fs::create_directory(dir / "sub");
    tov::local_file_system files(root);
    EXPECT_TRUE(files.is_file("f.txt"));
    EXPECT_FALSE(files.is_directory("f.txt"));
    EXPECT_TRUE(files.is_directory("sub"));
    EXPECT_FALSE(files.is_file("sub"));
    EXPECT_FALSE(files.is_file("missing"));
    EXPECT_FALSE(files.is_directory("missing"));

    // Through the abstract interface, as the host and modules use it.
    tov::file_system const& abstract = files;
    EXPECT_TRUE(abstract.is_file("f.txt"));
}

TEST_F(Files, DirectoryListsFullPathsThenNothing) {
    fs::create_directory(dir / "d");
    write_text("d/a", "");
    fs::create_directory(dir / "d" / "b");
    auto d = tov::local_file_system(root).open_directory("d");
    std::vector<std::string> seen;
    // Exactly two reads, since d holds one file and one directory; listing order is not fixed,
    // hence the sort.
    for (int i = 0; i < 2; ++i) {
        auto entry = d.next();
        ASSERT_TRUE(entry);
        seen.push_back(*entry);
    }
    std::sort(seen.begin(), seen.end());
    // Each entry is a full path: root, the directory's name, then the entry's name.
    EXPECT_EQ(seen, (std::vector<std::string>{root + "d/a", root + "d/b"}));
    // Once exhausted, next keeps returning an empty result on every later call.
    EXPECT_FALSE(d.next());
    EXPECT_FALSE(d.next());

    tov::directory moved(std::move(d));
    // The moved-from directory yields nothing.
    EXPECT_FALSE(d.next());

    // A missing directory raises std::filesystem's error, not tov::file_error.
    EXPECT_THROW(tov::local_file_system(root).open_directory("missing"), fs::filesystem_error);
}

TEST_F(Files, LocalFileSystemCopiesAndMoves) {
    write_text("c.txt", "copy");
    tov::local_file_system a(root);
    // The copy and the moved-to object both keep the root.
    tov::local_file_system b = a;
    tov::local_file_system c(std::move(a));
    EXPECT_TRUE(b.is_file("c.txt"));
    EXPECT_TRUE(c.is_file("c.txt"));
    EXPECT_FALSE(a.is_file("c.txt"));  // empty root: relative to the working directory
}
