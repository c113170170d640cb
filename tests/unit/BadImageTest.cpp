// Image files a user may have on disk that are not what they claim: broken, cut short, of
// absurd size, of other bit depths and channel counts, or built to trip the decoder. Each is
// answered with the decoder's error and an unchanged buffer, or decoded to exactly known bytes.
#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <stb/stb_image_write.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "ImagesPattern.hpp"
#include "ReliabilityImages.hpp"

namespace {

namespace images = tovra::test::images;
using tovra::TextureBuffer;
using tovra::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const TextureBuffer& buffer) {
    if (buffer.empty())
        return {};
    return Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

/// A whole, valid PNG of 4 × 4 RGB pixels.
std::string wholePng() {
    std::string rows;
    for (int y = 0; y < 4; ++y)
        rows += std::string(1, '\0') + std::string(12, static_cast<char>(0x30 + y));
    return images::png(4, 4, 8, 2, rows);
}

/// A JPEG with one Huffman table of 16 × 255 codes, far beyond the 256 a table can hold.
std::string jpegTableOverflow(const std::string& before) {
    std::string table(1, '\x13'); // AC table 3, the last the decoder keeps
    table += std::string(16, '\xFF');
    table += std::string(std::size_t{16} * 255, '\x01');
    return before + "\xFF\xC4" + images::be16(static_cast<std::uint32_t>(table.size() + 2)) +
           table + "\xFF\xD9";
}

/// A JPEG of 8 × 8 RGB pixels from stb_image_write, whose tables and scan the decoder reads.
std::string validJpeg() {
    std::string file;
    const Bytes pixels = tovra::test::pattern(8, 8, 3);
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &file, 8, 8, 3, pixels.data(), 90);
    return file;
}

/// The valid JPEG with a DHT segment for AC table 3 (which its scan does not use) of
/// `longest` codes of 8 bits and `extra` of 9 bits, put after the scan, before its EOI.
std::string jpegWithTableAfterTheScan(int longest, int extra) {
    std::string table(1, '\x13');
    for (int length = 1; length <= 16; ++length)
        table += static_cast<char>(length == 8 ? longest : length == 9 ? extra : 0);
    table += std::string(static_cast<std::size_t>(longest + extra), '\x01');
    const std::string jpeg = validJpeg();
    return jpeg.substr(0, jpeg.size() - 2) + "\xFF\xC4" +
           images::be16(static_cast<std::uint32_t>(table.size() + 2)) + table + "\xFF\xD9";
}

/// A run-length HDR of 8 × 1 pixels whose data holds `data`.
std::string hdrRuns(const std::string& data) {
    return images::hdr(8, 1, std::string("\x02\x02\x00\x08", 4) + data);
}

// Files the decoder refuses, and files built to make it misbehave, which the library refuses
// before decoding: every one fails with "File is NULL" and leaves the buffer as it was.
struct Refused {
    const char* name;
    std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const Refused& file) {
    return out << file.name;
}

const std::vector<Refused>& refusedFiles() {
    static const std::vector<Refused> files = {
        {"PngSignatureOnly", images::pngSignature},
        {"PngWithoutData",
         images::pngSignature + images::pngHeader(4, 4, 8, 6) + images::pngChunk("IEND", "")},
        {"PngCorruptData", images::pngSignature + images::pngHeader(2, 2, 8, 2) +
                               images::pngChunk("IDAT", "\x78\x01\xFF\xFF\xFF\xFF garbage") +
                               images::pngChunk("IEND", "")},
        {"PngBitDepth7", images::png(1, 1, 7, 0, std::string(2, '\0'))},
        {"PngColourType5", images::png(1, 1, 8, 5, std::string(3, '\0'))},
        {"PngZeroWidth", images::png(0, 1, 8, 0, std::string(1, '\0'))},
        {"PngWiderThanTheDecoderTakes", images::png((1U << 24) + 1, 1, 8, 0, std::string(4, '\0'))},
        {"PngOfSixteenGigabytes", images::png(65535, 65535, 8, 6, std::string(4, '\0'))},
        {"PngCutInHalf", wholePng().substr(0, wholePng().size() / 2)},
        {"PngRowsMissing", images::png(4, 4, 8, 2, std::string(std::size_t{2} * 13, '\0'))},
        {"PngImageDataLongerThanTheFile",
         images::pngSignature + images::pngHeader(2, 2, 8, 0) + images::be32(0x7FFFFFF0) + "IDAT" +
             images::zlibStored(std::string(6, '\0'))},
        {"PngFirstImageDataEmpty", images::pngSignature + images::pngHeader(1, 1, 8, 0) +
                                       images::pngChunk("IDAT", "") +
                                       images::pngChunk("IDAT", images::zlibStored(std::string(2, '\0'))) +
                                       images::pngChunk("IEND", "")},
        {"Png16CutShort", images::png16(2, 2, 4, std::vector<std::uint16_t>(16, 0x1234))
                              .substr(0, 50)},
        {"BmpHeaderCut", images::bmp(2, 2, 24, "").substr(0, 20)},
        {"BmpWiderThanTheDecoderTakes", images::bmp((1 << 24) + 1, 1, 24, std::string(8, '\0'))},
        {"BmpZeroBitsPerPixel", images::bmp(2, 2, 0, std::string(16, '\0'))},
        {"BmpIndexPastThePalette",
         images::bmpWithPalette(3, 1, 2, std::string("\x01\x05\x00\x00", 4))},
        {"BmpIndexEqualToThePaletteSize",
         images::bmpWithPalette(3, 1, 2, std::string("\x01\x02\x00\x00", 4))},
        {"BmpPaletteOffsetInsideTheHeader", [] {
             std::string file = images::bmpWithPalette(3, 1, 2, std::string("\0\0\0\0", 4));
             file[10] = 20; // the pixels' offset
             return file;
         }()},
        // The decoder takes a negative compression for none.
        {"BmpNegativeCompressionIndexPastThePalette", [] {
             std::string file =
                 images::bmpWithPalette(3, 1, 2, std::string("\x01\x07\x00\x00", 4));
             file.replace(30, 4, images::le32(0xCACACA00));
             return file;
         }()},
        {"PngIndexPastThePalette",
         images::pngWithPalette(2, 1, 8, 2, std::string("\0\x00\x08", 3))},
        {"PngInterlacedIndexPastThePalette",
         images::pngWithPalette(2, 2, 8, 2, std::string("\0\0\0\x01\0\x01\x05", 7), true)},
        {"TgaZeroWidth", images::tga(0, 2, 2, 24, std::string(12, '\0'))},
        {"TgaThirteenBitsPerPixel", images::tga(2, 2, 2, 13, std::string(12, '\0'))},
        {"GifSignatureOnly", "GIF89a"},
        {"GifOfSixteenGigabytes", images::gif(65535, 65535)},
        {"JpegSoiOnly", "\xFF\xD8"},
        {"JpegWithoutFrame", std::string("\xFF\xD8\xFF\xE0\x00\x07JFIF\x00\xFF\xD9", 13)},
        {"JpegTableOfTooManyCodes", jpegTableOverflow("\xFF\xD8")},
        {"JpegTableOfTooManyCodesAfterFillBytes", jpegTableOverflow("\xFF\xFF\xFF\xD8")},
        {"JpegTableOf257CodesAfterTheScan", jpegWithTableAfterTheScan(255, 2)},
        {"PnmZeroRows", images::pnm('5', 3, 0, 255, "")},
        {"PnmZeroColumns", images::pnm('6', 0, 3, 255, "")},
        {"PnmWidthBeyondInt", "P5\n99999999999 1\n255\n" + std::string(8, '\x10')},
        {"PnmMaxValueBeyondIntAfterAComment",
         "P5 # size\n1 1\n# depth\n2147483648\n" + std::string(2, '\x10')},
        {"PnmMaxValueBeyond16Bits", images::pnm('5', 1, 1, 70000, std::string(4, '\0'))},
        {"HdrRunsCutShort", hdrRuns(std::string("\x88\x40", 2))},
        {"HdrRunsEndingInAnEmptyRun", hdrRuns(std::string("\x88\x40\x88\x41\x88\x42\x00", 7))},
        {"HdrFlatCutShort", images::hdr(4, 3, std::string(4 * 5, '\x40'))},
        {"HdrRowNotRunLengthCodedCutShort",
         images::hdr(8, 2, std::string("\x01\x02\x03\x04", 4) + std::string(4 * 3, '\x40'))},
        {"HdrHeaderOnly", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2"},
        {"HdrRgbeHeaderOnly", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2"},
        {"PsdVersion2", [] {
             std::string file = images::psd(2, 2, 3, std::string(12, '\x40'));
             file[5] = 2;
             return file;
         }()},
        {"PsdColourDarkerThanItsAlpha",
         images::psd(1, 1, 4, std::string("\x00\x00\x00\x40", 4))},
        {"PsdWiderThanTheDecoderTakes", images::psd((1U << 24) + 1, 1, 3, std::string(3, '\0'))},
        {"Zeros", std::string(64, '\0')},
    };
    return files;
}

class BadImage : public ::testing::TestWithParam<Refused> {
protected:
    void SetUp() override {
        filled = TextureBuffer(3, 2, tovra::test::pattern(3, 2, 1).data(), GL_RGBA);
        const Bytes bytes = tovra::test::pattern(3, 2, 4);
        filled.load(bytes.data(), bytes.size());
    }

    TempDir dir;
    TextureBuffer filled;
};

TEST_P(BadImage, IsRefusedAndChangesNothing) {
    const auto file = dir / "picture";
    tovra::test::writeFile(file, GetParam().bytes);
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        TextureBuffer buffer(filled);
        try {
            buffer.load(file, flip);
            ADD_FAILURE() << "decoded " << buffer.width() << " x " << buffer.height();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "File is NULL : \"" + file.string() + "\"");
        }
        EXPECT_EQ(buffer.width(), 3u);
        EXPECT_EQ(buffer.height(), 2u);
        EXPECT_EQ(buffer.format(), static_cast<GLenum>(GL_RGBA));
        EXPECT_EQ(bytesOf(buffer), bytesOf(filled));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadImage, ::testing::ValuesIn(refusedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of other depths and channel counts that decode: 16-bit PNG samples keep their high byte;
// one and two channels give GL_RED and GL_RG; the checks above let well-formed files of the
// kinds they look into through unchanged.
struct Decoded {
    const char* name;
    std::string bytes;
    std::uint32_t width;
    std::uint32_t height;
    GLenum format;
    Bytes pixels;
};

std::ostream& operator<<(std::ostream& out, const Decoded& file) {
    return out << file.name;
}

std::vector<std::uint16_t> wide(const Bytes& high) {
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < high.size(); ++i)
        samples.push_back(static_cast<std::uint16_t>(high[i] << 8 | (i * 13 & 0xFF)));
    return samples;
}

const std::vector<Decoded>& decodedFiles() {
    using tovra::test::pattern;
    static const std::vector<Decoded> files = {
        {"Png16Grey", images::png16(3, 2, 1, wide(pattern(3, 2, 1))), 3, 2, GL_RED,
         pattern(3, 2, 1)},
        {"Png16GreyAlpha", images::png16(3, 2, 2, wide(pattern(3, 2, 2))), 3, 2, GL_RG,
         pattern(3, 2, 2)},
        {"Png16Rgb", images::png16(3, 2, 3, wide(pattern(3, 2, 3))), 3, 2, GL_RGB,
         pattern(3, 2, 3)},
        {"PngWithAnEmptyImageDataChunkAfterTheData",
         images::pngSignature + images::pngHeader(2, 1, 8, 0) +
             images::pngChunk("IDAT", images::zlibStored(std::string("\0\x07\x09", 3))) +
             images::pngChunk("IDAT", "") + images::pngChunk("IEND", ""),
         2,
         1,
         GL_RED,
         {7, 9}},
        {"BmpWithAPalette",
         images::bmpWithPalette(3, 1, 2, std::string("\x01\x00\x01\x00", 4)),
         3,
         1,
         GL_RGB,
         {16, 16, 16, 0, 0, 0, 16, 16, 16}},
        {"PngWithAPaletteSubFiltered",
         images::pngWithPalette(3, 1, 8, 3, std::string("\x01\x02\xFF\x01", 4)),
         3,
         1,
         GL_RGB,
         {32, 32, 32, 16, 16, 16, 32, 32, 32}},
        {"PngWithAPaletteInterlaced",
         images::pngWithPalette(2, 2, 8, 2, std::string("\0\x01\0\x00\0\x01\x00", 7), true),
         2,
         2,
         GL_RGB,
         {16, 16, 16, 0, 0, 0, 16, 16, 16, 0, 0, 0}},
        {"Png16Rgba", images::png16(3, 2, 4, wide(pattern(3, 2, 4))), 3, 2, GL_RGBA,
         pattern(3, 2, 4)},
        // PNM samples are big-endian, but this decoder reads them in the machine's order, and
        // so keeps the low byte of each.
        {"Pgm16KeepsTheLowByte",
         images::pnm('5', 2, 1, 65535, std::string("\x12\x34\xAB\xCD", 4)),
         2,
         1,
         GL_RED,
         {0x34, 0xCD}},
        {"PgmAfterComments",
         "P5 # a comment\n# another\n3 1\n255\n\x01\x02\x03",
         3,
         1,
         GL_RED,
         {1, 2, 3}},
        {"TgaGrey",
         images::tga(2, 2, 3, 8, std::string("\x01\x02\x03\x04", 4)),
         2,
         2,
         GL_RED,
         {1, 2, 3, 4}},
        {"TgaGreyAlpha",
         images::tga(2, 1, 3, 16, std::string("\x01\x02\x03\x04", 4)),
         2,
         1,
         GL_RG,
         {1, 2, 3, 4}},
        {"HdrRuns", hdrRuns(std::string("\x88\x80\x88\x80\x88\x80\x88\x81", 8)), 8, 1, GL_RGB,
         Bytes(24, 0xFF)},
        {"HdrFlat",
         images::hdr(2, 1, std::string("\x80\x80\x80\x81\x00\x00\x00\x00", 8)),
         2,
         1,
         GL_RGB,
         {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {"Jpeg", validJpeg(), 8, 8, GL_RGB, {}},
        {"JpegWithATableOf256CodesAfterTheScan",
         jpegWithTableAfterTheScan(255, 1),
         8,
         8,
         GL_RGB,
         {}},
    };
    return files;
}

class OddImage : public ::testing::TestWithParam<Decoded> {
protected:
    TempDir dir;
};

TEST_P(OddImage, DecodesToTheExpectedBytes) {
    const Decoded& expected = GetParam();
    const auto file = dir / "picture";
    tovra::test::writeFile(file, expected.bytes);
    TextureBuffer buffer;
    buffer.load(file, false);
    EXPECT_EQ(buffer.width(), expected.width);
    EXPECT_EQ(buffer.height(), expected.height);
    EXPECT_EQ(buffer.format(), expected.format);
    const std::size_t channels = expected.format == GL_RED   ? 1
                                 : expected.format == GL_RG  ? 2
                                 : expected.format == GL_RGB ? 3
                                                             : 4;
    EXPECT_EQ(buffer.size(), expected.width * expected.height * channels);
    if (!expected.pixels.empty()) {
        EXPECT_EQ(bytesOf(buffer), expected.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OddImage, ::testing::ValuesIn(decodedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// Kinds whose decoder accepts a file that ends early fill the pixels it lacks with zeros, the
// same on every load and either way up, never with what the memory held before (uncompressed
// TGA and PNM are decoded into a store of the claimed size that the library zeroes first).
TEST(TruncatedImage, MissingPixelsReadAsZero) {
    const struct {
        const char* name;
        std::string bytes;
        Bytes pixels;
    } files[] = {
        {"Tga", images::tga(3, 2, 3, 8, std::string("\x01\x02\x03\x04", 4)), {1, 2, 3, 4, 0, 0}},
        {"Pgm",
         images::pnm('5', 4, 2, 255, std::string("\x09\x08\x07", 3)),
         {9, 8, 7, 0, 0, 0, 0, 0}},
        // Bottom row first: the one row given is the bottom one.
        {"Bmp",
         images::bmp(2, 2, 24, std::string("\x01\x02\x03\x04\x05\x06\0\0", 8)),
         {0, 0, 0, 0, 0, 0, 3, 2, 1, 6, 5, 4}},
        // Planes of red, green and blue, of which only red and one green byte are there; the
        // decoder adds an opaque alpha.
        {"Psd",
         images::psd(2, 2, 3, std::string("\x01\x02\x03\x04\x05", 5)),
         {1, 5, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255}},
    };
    const TempDir dir;
    for (const auto& [name, bytes, pixels] : files) {
        SCOPED_TRACE(name);
        tovra::test::writeFile(dir / name, bytes);
        // Fresh heap blocks of the same size hold bytes left by the earlier loads.
        for (int round = 0; round < 3; ++round) {
            TextureBuffer upright;
            upright.load(dir / name, false);
            EXPECT_EQ(bytesOf(upright), pixels);
            TextureBuffer flipped;
            flipped.load(dir / name, true);
            const std::size_t row = pixels.size() / flipped.height();
            EXPECT_EQ(bytesOf(flipped),
                      tovra::test::flipRows(pixels, static_cast<int>(row), flipped.height(), 1));
        }
    }
}

// A BMP of a few dozen bytes that claims 100,000 rows: each row past the end of the file has
// its padding skipped on its own, and the image is the one row there, bottom, the rest 0.
TEST(TruncatedImage, ShortBmpOfManyRows) {
    const TempDir dir;
    tovra::test::writeFile(dir / "tall.bmp",
                           images::bmp(1, 100000, 24, std::string("\x01\x02\x03\x00", 4)));
    TextureBuffer buffer;
    buffer.load(dir / "tall.bmp", true);
    ASSERT_EQ(buffer.width(), 1u);
    ASSERT_EQ(buffer.height(), 100000u);
    Bytes expected(300000, 0);
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = 1;
    EXPECT_EQ(bytesOf(buffer), expected);
}

} // namespace
