/*
 * Checks a CPU-side image buffer: building it from raw bytes, reading and writing single bytes,
 * copying, moving and freeing it, and decoding image files with the rows in either order. Small
 * helpers reduce a buffer to its bytes or compare two buffers whole, so a test can state an
 * expected result or show that a refused call changed nothing. The file tests write their pictures
 * into a temporary directory, load them back and compare the bytes with the pattern that was
 * written. The failure tests start from a filled buffer and check both the error text and that the
 * buffer kept its contents. GL names appear here only as format constants.
 */
#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stb/stb_image_write.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "ImagesPattern.hpp"
#include "ReliabilityImages.hpp"

namespace {

using tovra::TextureBuffer;
using tovra::test::flipRows;
using tovra::test::pattern;
using tovra::test::TempDir;
using tovra::test::writeFile;
using tovra::test::writePng;
using Bytes = std::vector<std::uint8_t>;

// The empty case is answered first, so no arithmetic is done on whatever pointer an empty buffer
// hands out.
Bytes bytesOf(const TextureBuffer& buffer) {
    if (buffer.empty())
        return {};
    return Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

// The one empty state that default construction, free() and being moved from must all end in: 0 ×
// 0, no bytes, and format 6403, the value of GL_RED.
void expectEmpty(const TextureBuffer& buffer) {
    EXPECT_EQ(buffer.width(), 0u);
    EXPECT_EQ(buffer.height(), 0u);
    EXPECT_EQ(buffer.format(), 6403u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.size(), 0u);
}

// Compares size, format and contents but not addresses, so it holds for independent copies. The
// checks are not fatal: one difference does not hide the others.
void expectSame(const TextureBuffer& actual, const TextureBuffer& expected) {
    EXPECT_EQ(actual.width(), expected.width());
    EXPECT_EQ(actual.height(), expected.height());
    EXPECT_EQ(actual.format(), expected.format());
    EXPECT_EQ(bytesOf(actual), bytesOf(expected));
}

// The message of the std::runtime_error `load` throws, or why there was none.
std::string loadError(TextureBuffer& buffer, const std::filesystem::path& path, bool flip) {
    // std::filesystem::filesystem_error also derives from std::runtime_error, so it would be
    // caught here too; callers tell the two apart by comparing the whole message.
    try {
        buffer.load(path, flip);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Equal to none of the messages the callers expect, so a load that wrongly succeeds fails
    // their comparison.
    return "<no error>";
}

// A 4 × 2 one-channel buffer holding the bytes 0 to 7.
TextureBuffer eightBytes() {
    const Bytes bytes{0, 1, 2, 3, 4, 5, 6, 7};
    // The vector dies when this returns, so the helper relies on the buffer having taken its own
    // copy of the bytes.
    return TextureBuffer(4, 2, bytes.data(), GL_RED);
}

TEST(TextureBuffer, TypeTraits) {
    // These are settled at compile time: a broken trait stops the build instead of failing a test
    // at run time.
    static_assert(std::is_copy_constructible_v<TextureBuffer>);
    static_assert(std::is_copy_assignable_v<TextureBuffer>);
    // A std::vector moves its elements when it grows only if the move cannot throw; otherwise it
    // falls back to copying copyable ones.
    static_assert(std::is_nothrow_move_constructible_v<TextureBuffer>);
    static_assert(std::is_nothrow_move_assignable_v<TextureBuffer>);
    static_assert(!std::is_polymorphic_v<TextureBuffer>);
    static_assert(std::is_same_v<decltype(TextureBuffer().format()), GLenum>);
}

TEST(TextureBuffer, DefaultIsEmptyRed) {
    expectEmpty(TextureBuffer());
}

TEST(TextureBuffer, FreeReturnsToTheEmptyState) {
    TextureBuffer buffer = eightBytes();
    ASSERT_FALSE(buffer.empty());
    buffer.free();
    expectEmpty(buffer);
    // Freeing twice is allowed: the second call finds nothing to release and must leave the same
    // empty state.
    buffer.free();
    expectEmpty(buffer);
}

// Whatever the format it held, built or decoded from a file, a freed buffer is GL_RED again.
TEST(TextureBuffer, FreeOfAnotherFormatReturnsToRed) {
    // Enough for 2 × 2 pixels of four bytes, the largest format in the list, and exactly the size
    // of the RGBA picture written below.
    const Bytes bytes(16, 0x40);
    for (const GLenum format : {GL_RG, GL_RGB, GL_RGBA, GL_BGRA}) {
        SCOPED_TRACE(format);
        TextureBuffer buffer(2, 2, bytes.data(), format);
        // Confirms that another format was really in place; without this the reset to GL_RED would
        // prove nothing.
        ASSERT_EQ(buffer.format(), format);
        buffer.free();
        expectEmpty(buffer);
    }
    const tovra::test::TempDir dir;
    const auto file = dir / "rgba.png";
    ASSERT_TRUE(tovra::test::writePng(file, 2, 2, 4, bytes));
    TextureBuffer decoded;
    decoded.load(file, false);
    ASSERT_EQ(decoded.format(), static_cast<GLenum>(GL_RGBA));
    decoded.free();
    expectEmpty(decoded);
}

// The raw constructor takes width × height bytes whatever the format says. Here 2 × 2 with 6408
// (GL_RGBA) keeps the first 4 of the 16 bytes. Position (1, 1) is then byte 1 + 1 × 2 = 3, which
// holds 4, and (0, 2) is byte 4, one past the end.
TEST(TextureBuffer, RawConstructorCopiesOneBytePerPixelPosition) {
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TextureBuffer buffer(2, 2, bytes.data(), 6408);
    EXPECT_EQ(buffer.width(), 2u);
    EXPECT_EQ(buffer.height(), 2u);
    EXPECT_EQ(buffer.format(), 6408u);
    EXPECT_EQ(bytesOf(buffer), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(buffer.getPixel(1, 1), 4);
    EXPECT_THROW((void)buffer.getPixel(0, 2), std::out_of_range);
}

TEST(TextureBuffer, RawConstructorKeepsNoReferenceToTheBytes) {
    Bytes bytes{1, 2, 3, 4};
    const TextureBuffer buffer(4, 1, bytes.data(), GL_RED);
    // Same length, so the vector overwrites its storage in place; a buffer that had kept the
    // pointer would now read zeros.
    bytes.assign(4, 0);
    EXPECT_EQ(bytesOf(buffer), (Bytes{1, 2, 3, 4}));
}

// The index is x + y × width. Each byte of this buffer equals its own index, so the expected
// values can be read as indexes: (1, 1) gives 1 + 1 × 4 = 5.
TEST(TextureBuffer, GetPixelAddressesBytes) {
    const TextureBuffer buffer = eightBytes();
    EXPECT_EQ(buffer.getPixel(0, 0), 0);
    EXPECT_EQ(buffer.getPixel(1, 1), 5);
    EXPECT_EQ(buffer.getPixel(3, 1), 7);
    // x past the row names a byte of the next row: the index counts bytes.
    EXPECT_EQ(buffer.getPixel(5, 0), 5);
}

TEST(TextureBuffer, SetPixelWritesOneByte) {
    TextureBuffer buffer = eightBytes();
    // Byte 2 + 1 × 4 = 6; its neighbours 5 and 7 must stay as they were.
    buffer.setPixel(2, 1, 99);
    EXPECT_EQ(bytesOf(buffer), (Bytes{0, 1, 2, 3, 4, 5, 99, 7}));
}

// Coordinates whose byte index is at or past the 8 bytes of a 4 × 2 buffer; the last ones
// wrap round to a small index in 32-bit arithmetic (x + y × 4 = 2^32 + 1, 2^32, 2^32 + 3).
struct OutOfRange {
    std::uint32_t x;
    std::uint32_t y;
};
// The first three give the indexes 8, 8 and 11. The last three would wrap to 1, 0 and 3, which are
// valid positions, so only a check made in wider arithmetic can refuse them.
const OutOfRange outOfRange[] = {
    {0, 2}, {8, 0}, {7, 1}, {1, 0x40000000u}, {0, 0x40000000u}, {0xFFFFFFFFu, 1},
};

TEST(TextureBuffer, GetPixelPastTheBytesThrows) {
    const TextureBuffer buffer = eightBytes();
    for (const auto& [x, y] : outOfRange) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_THROW((void)buffer.getPixel(x, y), std::out_of_range);
    }
    expectSame(buffer, eightBytes());
}

TEST(TextureBuffer, SetPixelPastTheBytesThrowsAndWritesNothing) {
    TextureBuffer buffer = eightBytes();
    for (const auto& [x, y] : outOfRange) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        // 200 is not among the stored bytes 0 to 7, so a write made before the throw would show in
        // the comparison after the loop.
        EXPECT_THROW(buffer.setPixel(x, y, 200), std::out_of_range);
    }
    expectSame(buffer, eightBytes());
}

TEST(TextureBuffer, PixelErrorNamesTheCoordinatesAndTheByteCount) {
    TextureBuffer buffer = eightBytes();
    // Reading and writing must report alike. (3, 7) is byte 3 + 7 × 4 = 31 of a buffer of 8.
    for (const bool write : {false, true}) {
        try {
            if (write)
                buffer.setPixel(3, 7, 1);
            else
                (void)buffer.getPixel(3, 7);
            // Reached only when the access did not throw.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("(3, 7)"), std::string::npos) << message;
            // The leading space keeps a longer number that ends in 8, such as 28, from matching.
            EXPECT_NE(message.find(" 8 bytes"), std::string::npos) << message;
        }
    }
}

// With no bytes held even (0, 0) is past the end, so an empty buffer has no valid position.
TEST(TextureBuffer, PixelAccessOnAnEmptyBufferThrows) {
    TextureBuffer buffer;
    EXPECT_THROW((void)buffer.getPixel(0, 0), std::out_of_range);
    EXPECT_THROW(buffer.setPixel(0, 0, 1), std::out_of_range);
    expectEmpty(buffer);
}

// Loading raw bytes replaces the contents only. Width, height and format stay, so the byte count
// may disagree with them: here 3 bytes sit in a 4 × 2 buffer.
TEST(TextureBuffer, LoadBytesKeepsSizeAndFormat) {
    TextureBuffer buffer = eightBytes();
    const Bytes bytes{9, 8, 7};
    buffer.load(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.width(), 4u);
    EXPECT_EQ(buffer.height(), 2u);
    EXPECT_EQ(buffer.format(), static_cast<GLenum>(GL_RED));
    EXPECT_EQ(bytesOf(buffer), bytes);

    // A null pointer is accepted with length 0. empty() follows the bytes and not the dimensions,
    // so the buffer is empty while its width is still 4, unlike after free().
    buffer.load(nullptr, 0);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.width(), 4u);
}

// The source range is bytes 2 to 5 of the buffer's own storage. The new contents must therefore be
// taken before the old storage is released or overwritten.
TEST(TextureBuffer, LoadBytesFromItself) {
    TextureBuffer buffer = eightBytes();
    buffer.load(buffer.data_ptr() + 2, 4);
    EXPECT_EQ(bytesOf(buffer), (Bytes{2, 3, 4, 5}));
}

TEST(TextureBuffer, CopiesAreIndependent) {
    const TextureBuffer source = eightBytes();
    TextureBuffer copy(source);
    expectSame(copy, source);
    // If the two shared storage, this write would be visible through the source as well.
    copy.setPixel(0, 0, 42);
    EXPECT_EQ(source.getPixel(0, 0), 0);
    EXPECT_EQ(copy.getPixel(0, 0), 42);
}

TEST(TextureBuffer, AssignmentCopiesEverythingIncludingTheFormat) {
    const Bytes bytes{1, 2, 3, 4, 5, 6};
    const TextureBuffer source(3, 2, bytes.data(), GL_RGBA);
    TextureBuffer target;
    target = source;
    expectSame(target, source);
    // The target started as GL_RED, so this value can only have come from the assignment.
    EXPECT_EQ(target.format(), static_cast<GLenum>(GL_RGBA));
    target.setPixel(0, 0, 50);
    EXPECT_EQ(source.getPixel(0, 0), 1);
}

// A moved-from buffer ends in the same state as a freed one. Reading it after std::move is
// deliberate: the empty state is part of what the class promises.
TEST(TextureBuffer, MovedFromBufferIsEmpty) {
    TextureBuffer source = eightBytes();
    TextureBuffer moved(std::move(source));
    expectSame(moved, eightBytes());
    expectEmpty(source);

    TextureBuffer assigned;
    assigned = std::move(moved);
    expectSame(assigned, eightBytes());
    expectEmpty(moved);
}

// Decoding: pictures of one to four channels written by the test itself.
class TextureBufferFile : public ::testing::TestWithParam<int> {
protected:
    // Width and height differ, so swapped dimensions show. Rows of 5, 10 and 15 bytes are no
    // multiple of four, so row padding left in the result would show too.
    static constexpr int width = 5;
    static constexpr int height = 3;

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns a path. A failed write is recorded and the caller carries on to the load.
    [[nodiscard]] std::filesystem::path picture(const std::string& name, int channels) const {
        const auto file = dir / name;
        EXPECT_TRUE(writePng(file, width, height, channels, pattern(width, height, channels)));
        return file;
    }

    // GoogleTest builds a new fixture for each test, so this object is not shared between them.
    TempDir dir;
};

// The format a decoded picture must report for its channel count. The default stands for 4, the
// one remaining count in the parameter list.
GLenum formatFor(int channels) {
    switch (channels) {
    case 1:
        return GL_RED;
    case 2:
        return GL_RG;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

// The pattern serves both as the picture written and as the expected result, which works because
// equal arguments give equal bytes.
TEST_P(TextureBufferFile, DecodesTopRowFirstWithoutFlip) {
    const int channels = GetParam();
    TextureBuffer buffer;
    buffer.load(picture("p.png", channels), false);
    EXPECT_EQ(buffer.width(), 5u);
    EXPECT_EQ(buffer.height(), 3u);
    EXPECT_EQ(buffer.format(), formatFor(channels));
    EXPECT_EQ(bytesOf(buffer), pattern(width, height, channels));
}

// With the flip, the first bytes are the bottom row of the picture, the order in which OpenGL
// takes the rows of a texture image.
TEST_P(TextureBufferFile, DecodesBottomRowFirstWithFlip) {
    const int channels = GetParam();
    TextureBuffer buffer;
    buffer.load(picture("p.png", channels), true);
    EXPECT_EQ(buffer.width(), 5u);
    EXPECT_EQ(buffer.height(), 3u);
    EXPECT_EQ(buffer.format(), formatFor(channels));
    EXPECT_EQ(bytesOf(buffer), flipRows(pattern(width, height, channels), width, height, channels));
}

TEST_P(TextureBufferFile, ALoadReplacesEverything) {
    const int channels = GetParam();
    const Bytes bytes(100, 1);
    // Size, byte count and format all differ from what any of the pictures decodes to, so anything
    // left over from before the load is noticed.
    TextureBuffer buffer(10, 10, bytes.data(), GL_DEPTH_COMPONENT);
    buffer.load(picture("p.png", channels), false);
    EXPECT_EQ(buffer.width(), 5u);
    EXPECT_EQ(buffer.height(), 3u);
    EXPECT_EQ(buffer.format(), formatFor(channels));
    EXPECT_EQ(bytesOf(buffer), pattern(width, height, channels));
}

TEST_P(TextureBufferFile, CopiesOfALoadedBufferAreIndependent) {
    const int channels = GetParam();
    TextureBuffer source;
    source.load(picture("p.png", channels), false);
    TextureBuffer copy(source);
    TextureBuffer assigned;
    assigned = source;
    // One copy came from the constructor and one from assignment. Both are changed before the
    // source is compared with the pattern again.
    for (TextureBuffer* target : {&copy, &assigned}) {
        expectSame(*target, source);
        EXPECT_EQ(target->format(), formatFor(channels));
        target->setPixel(1, 0, 0);
    }
    EXPECT_EQ(bytesOf(source), pattern(width, height, channels));
}

// The suffix must be unique and may hold only letters, digits and underscores; 3 becomes
// "3Channels".
INSTANTIATE_TEST_SUITE_P(Channels, TextureBufferFile, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Channels"; });

TEST(TextureBufferLoad, TheFlipIsResetAfterEachLoad) {
    TempDir dir;
    const auto file = dir / "p.png";
    ASSERT_TRUE(writePng(file, 2, 3, 3, pattern(2, 3, 3)));
    const Bytes upright = pattern(2, 3, 3);
    const Bytes flipped = flipRows(upright, 2, 3, 3);

    TextureBuffer buffer;
    // The sequence holds each of the four possible changes: flip to upright, upright to flip, flip
    // again and upright again. One buffer serves them all, so each load also replaces the previous
    // picture.
    for (const bool flip : {true, false, true, true, false, false}) {
        SCOPED_TRACE(flip);
        buffer.load(file, flip);
        EXPECT_EQ(bytesOf(buffer), flip ? flipped : upright);
    }
}

TEST(TextureBufferLoad, AFailedFlippedLoadDoesNotFlipTheNext) {
    TempDir dir;
    const auto file = dir / "p.png";
    ASSERT_TRUE(writePng(file, 2, 3, 3, pattern(2, 3, 3)));
    writeFile(dir / "notes.txt", "not an image");

    TextureBuffer buffer;
    // The flip is asked for by the load that throws; if the request outlived the exception, the
    // upright load after it would come back reversed.
    EXPECT_THROW(buffer.load(dir / "notes.txt", true), std::runtime_error);
    buffer.load(file, false);
    EXPECT_EQ(bytesOf(buffer), pattern(2, 3, 3));
}

TEST(TextureBufferLoad, TheExtensionPlaysNoPart) {
    TempDir dir;
    // PNG data under a text name: a loader that chose its decoder by extension would fail here.
    const auto file = dir / "picture.txt";
    ASSERT_TRUE(writePng(file, 2, 2, 4, pattern(2, 2, 4)));
    TextureBuffer buffer;
    buffer.load(file, false);
    EXPECT_EQ(buffer.format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(bytesOf(buffer), pattern(2, 2, 4));
}

// Files of hundreds of kilobytes, read in many pieces: the rows of a BMP and its padding, the
// runs of a compressed TGA, a PNG's pixel data read in one long piece. Noise, so that the PNG
// does not compress to a few bytes.
TEST(TextureBufferLoad, LargeFilesOfSeveralKindsDecodeBothWaysUp) {
    constexpr int width = 301; // rows of 903 bytes, padded to 904 in the BMP
    constexpr int height = 257;
    constexpr int channels = 3;
    Bytes noise(static_cast<std::size_t>(width) * height * channels);
    // A fixed, nonzero start: the noise is the same on every run, and a state of zero would stay
    // zero through the shifts and exclusive-ors below.
    std::uint32_t state = 2463534242U;
    for (auto& byte : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    TempDir dir;
    struct Kind {
        const char* name;
        // The shape shared by the stb writers for BMP and TGA, which return 0 on failure. The PNG
        // writer needs a wrapper because it also takes the row stride, w × c bytes for rows
        // without padding.
        int (*write)(const char*, int, int, int, const void*);
    };
    const Kind kinds[] = {
        {"noise.png",
         [](const char* file, int w, int h, int c, const void* data) {
             return stbi_write_png(file, w, h, c, data, w * c);
         }},
        {"noise.bmp", stbi_write_bmp},
        {"noise.tga", stbi_write_tga},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto file = dir / kind.name;
        ASSERT_NE(kind.write(file.c_str(), width, height, channels, noise.data()), 0);
        // Guards the premise of the test. The pixels take 301 × 257 × 3 = 232071 bytes, and a file
        // above 196608 shows that compression has not shrunk it much.
        ASSERT_GT(std::filesystem::file_size(file), 3 * 64 * 1024u);
        for (const bool flip : {false, true}) {
            TextureBuffer buffer;
            buffer.load(file, flip);
            EXPECT_EQ(buffer.width(), static_cast<std::uint32_t>(width));
            EXPECT_EQ(buffer.height(), static_cast<std::uint32_t>(height));
            EXPECT_EQ(buffer.format(), static_cast<GLenum>(GL_RGB));
            // BMP and TGA keep their pixels as blue, green, red, so equality with the noise also
            // shows that the channel order was restored.
            EXPECT_EQ(bytesOf(buffer), flip ? flipRows(noise, width, height, channels) : noise)
                << (flip ? "flipped" : "upright");
        }
    }
}

// Each failing load, on a buffer filled before: the exact message, and the buffer unchanged.
class TextureBufferLoadError : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with an unfilled
    // reference buffer.
    void SetUp() override {
        ASSERT_TRUE(writePng(dir / "p.png", 3, 2, 4, pattern(3, 2, 4)));
        filled.load(dir / "p.png", false);
        ASSERT_EQ(filled.format(), static_cast<GLenum>(GL_RGBA));
    }

    // Each attempt works on a new copy, so the first failure cannot influence the second, and
    // `filled` stays intact as the reference.
    void expectError(const std::filesystem::path& path, const std::string& expected) {
        for (const bool flip : {false, true}) {
            TextureBuffer buffer(filled);
            EXPECT_EQ(loadError(buffer, path, flip), expected);
            expectSame(buffer, filled);
        }
    }

    TempDir dir;
    TextureBuffer filled;
};

// Two messages divide the failures in this group. "Cannot load file" is for a path that leads to
// nothing or to a directory; "File is NULL" is for something that exists but cannot be opened or
// decoded.
TEST_F(TextureBufferLoadError, Directory) {
    const auto path = dir.path();
    expectError(path, "Cannot load file : \"" + path.string() + "\"");
}

TEST_F(TextureBufferLoadError, RelativeDirectoryStaysRelative) {
    expectError(".", "Cannot load file : \".\"");
    expectError("./", "Cannot load file : \"./\"");
}

TEST_F(TextureBufferLoadError, NothingThere) {
    expectError(dir / "missing.png",
                "Cannot load file : \"" + (dir / "missing.png").string() + "\"");
    // Normalising would shorten this to no/such/file.png; the message has to repeat the path as
    // the caller wrote it.
    expectError("no/such/dir/../file.png", "Cannot load file : \"no/such/dir/../file.png\"");
    // A file on the way is no directory: nothing exists there either.
    expectError(dir / "p.png" / "inside.png",
                "Cannot load file : \"" + dir.path().string() + "/p.png/inside.png\"");
}

TEST_F(TextureBufferLoadError, PathTextIsNotNormalised) {
    // Joined as text on purpose: operator/ drops the left side when the right side starts at the
    // root, and the directory would be lost.
    const std::filesystem::path path = dir.path().string() + "//./sub/../missing.png";
    expectError(path, "Cannot load file : \"" + path.string() + "\"");
}

TEST_F(TextureBufferLoadError, NotAnImage) {
    writeFile(dir / "notes.txt", "These are notes, not a picture.\n");
    const std::filesystem::path path = dir.path().string() + "/./notes.txt";
    expectError(path, "File is NULL : \"" + path.string() + "\"");
}

TEST_F(TextureBufferLoadError, EmptyAndTruncatedFiles) {
    writeFile(dir / "empty.png", "");
    expectError(dir / "empty.png", "File is NULL : \"" + (dir / "empty.png").string() + "\"");

    ASSERT_TRUE(writePng(dir / "whole.png", 16, 16, 3, pattern(16, 16, 3)));
    std::ifstream in(dir / "whole.png", std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read.
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    // The first half still begins like a PNG, so the failure comes from the missing rest and not
    // from an unknown kind of file.
    writeFile(dir / "cut.png", std::string_view(whole).substr(0, whole.size() / 2));
    expectError(dir / "cut.png", "File is NULL : \"" + (dir / "cut.png").string() + "\"");
}

// Binding a Unix socket creates a directory entry that exists and is no directory, yet open() on
// it fails. That reaches the failure between finding the path and decoding it.
TEST_F(TextureBufferLoadError, SocketCannotBeOpened) {
    const auto path = dir / "s.sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array and copy() adds no terminator. The strict comparison leaves
    // room for one, which the zero-initialised struct already holds.
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    path.string().copy(address.sun_path, path.string().size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    expectError(path, "File is NULL : \"" + path.string() + "\"");
    ::close(fd);
}

// A pipe can be read only once: the checks and the decoder read the same bytes of it. Each
// case feeds one file through a named pipe, from another thread.
TEST(TextureBufferLoadPipe, ChecksAndDecodesTheSameBytes) {
    const TempDir dir;
    const auto pipe = dir / "image.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a named pipe waits until the other end is opened too, so the writer needs its own
    // thread or the test would block.
    const auto feed = [&pipe](const std::string& bytes) {
        // The bytes are captured by value because the argument may be a temporary that is gone
        // once feed returns. The path is captured by reference and outlives the threads, which are
        // joined.
        return std::thread([&pipe, bytes] {
            std::ofstream out(pipe, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
    };

    ASSERT_TRUE(writePng(dir / "whole.png", 16, 16, 3, pattern(16, 16, 3)));
    std::ifstream in(dir / "whole.png", std::ios::binary);
    std::thread writer = feed(std::string{std::istreambuf_iterator<char>(in), {}});
    TextureBuffer buffer;
    // A loader that opened the pipe a second time would wait for a writer that has already gone.
    // The macro also holds back an exception, so the join below is still reached.
    EXPECT_NO_THROW(buffer.load(pipe, false));
    // Must come before the next feed: assigning to a std::thread that is still joinable ends the
    // program.
    writer.join();
    EXPECT_EQ(buffer.width(), 16U);
    EXPECT_EQ(bytesOf(buffer), pattern(16, 16, 3));

    // Still checked: an index past the palette.
    writer = feed(tovra::test::images::pngWithPalette(2, 1, 8, 2, std::string("\0\x00\x05", 3)));
    // Holds the 16 × 16 picture of the first load, which the refused file must leave in place.
    const TextureBuffer before(buffer);
    EXPECT_EQ(loadError(buffer, pipe, false), "File is NULL : \"" + pipe.string() + "\"");
    writer.join();
    expectSame(buffer, before);
}

TEST_F(TextureBufferLoadError, StatusFailurePropagates) {
    // A symbolic link to itself: its status cannot be obtained (too many levels of links).
    const auto loop = dir / "loop.png";
    std::filesystem::create_symlink(loop, loop);
    for (const bool flip : {false, true}) {
        TextureBuffer buffer(filled);
        // The exact type matters: this error also counts as a std::runtime_error, and only the
        // derived type separates it from the loader's own two messages.
        EXPECT_THROW(buffer.load(loop, flip), std::filesystem::filesystem_error);
        expectSame(buffer, filled);
    }
}

} // namespace
