// The checks run on an image file before the decoder sees it, each with the malformed files it
// stops and the nearest well-formed files, which it lets through.
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

#include "Files.hpp"
#include "ImagesPattern.hpp"
#include "ReliabilityImages.hpp"
#include "image/Guards.hpp"

namespace {

namespace images = tovra::test::images;
using tovra::detail::decoderSafe;

/// A JPEG of 8 × 8 RGB pixels from stb_image_write, with `tail` put before its EOI marker.
std::string jpeg(const std::string& tail = "") {
    std::string file;
    const std::vector<std::uint8_t> pixels = tovra::test::pattern(8, 8, 3);
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &file, 8, 8, 3, pixels.data(), 90);
    return file.substr(0, file.size() - 2) + tail + "\xFF\xD9";
}

/// A DHT segment for AC table 3 of `codes` codes of 8 bits each (at most 255) and `more` of
/// 9 bits.
std::string huffmanTable(int codes, int more = 0) {
    std::string table(1, '\x13');
    for (int length = 1; length <= 16; ++length)
        table += static_cast<char>(length == 8 ? codes : length == 9 ? more : 0);
    table += std::string(static_cast<std::size_t>(codes + more), '\x01');
    return "\xFF\xC4" + images::be16(static_cast<std::uint32_t>(table.size() + 2)) + table;
}

/// A run-length HDR of 8 × 1 pixels whose data holds `data`, under `signature`.
std::string hdrRuns(const std::string& data, const std::string& signature = "#?RADIANCE") {
    std::string file = images::hdr(8, 1, std::string("\x02\x02\x00\x08", 4) + data);
    return file.replace(0, file.find('\n'), signature);
}

/// A flat HDR of `width` × `height` holding `pixels`, under `signature`.
std::string hdrFlat(std::uint32_t width, std::uint32_t height, const std::string& pixels,
                    const std::string& signature = "#?RADIANCE") {
    std::string file = images::hdr(width, height, pixels);
    return file.replace(0, file.find('\n'), signature);
}

/// A BMP of three 8-bit indices into a palette of two entries, the row padded to 4 bytes.
std::string bmpIndices(char first, char second, char third) {
    return images::bmpWithPalette(3, 1, 2, std::string{first, second, third, '\0'});
}

struct GuardCase {
    const char* name;
    std::string bytes;
    bool safe;
};

void PrintTo(const GuardCase& file, std::ostream* out) {
    *out << file.name << (file.safe ? " (passes)" : " (stopped)");
}

class ImageGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ImageGuard, StopsExactlyTheMalformedFiles) {
    const tovra::test::TempDir dir;
    const auto file = dir / "picture";
    tovra::test::writeFile(file, GetParam().bytes);
    EXPECT_EQ(decoderSafe(file), GetParam().safe);
    // The same answer read from memory as from the file.
    std::stringbuf bytes(GetParam().bytes, std::ios::in);
    EXPECT_EQ(decoderSafe(bytes), GetParam().safe);
}

std::string name(const ::testing::TestParamInfo<GuardCase>& info) {
    return info.param.name;
}

// Huffman tables hold at most 256 codes: the decoder fills a table of 256 entries from the
// code counts without checking their sum. Tables may come after a scan too.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, ImageGuard,
    ::testing::Values(
        GuardCase{"Valid", jpeg(), true},
        GuardCase{"TableOf256CodesAfterTheScan", jpeg(huffmanTable(255, 1)), true},
        GuardCase{"TableOf257CodesAfterTheScan", jpeg(huffmanTable(255, 2)), false},
        GuardCase{"TableOf4080Codes",
                  "\xFF\xD8\xFF\xC4" + images::be16(2 + 17 + 16 * 255) + "\x13" +
                      std::string(16, '\xFF') + std::string(std::size_t{16} * 255, '\x01'),
                  false},
        // The decoder rewinds within the first 128 bytes after finding the start marker.
        GuardCase{"StartMarkerInTheFirst128Bytes", std::string(126, '\xFF') + jpeg(), true},
        GuardCase{"StartMarkerPastTheFirst128Bytes", std::string(127, '\xFF') + jpeg(), false},
        GuardCase{"TableOf4080CodesAfterFillBytes",
                  "\xFF\xFF\xFF\xD8\xFF\xC4" + images::be16(2 + 17 + 16 * 255) + "\x13" +
                      std::string(16, '\xFF') + std::string(std::size_t{16} * 255, '\x01'),
                  false},
        GuardCase{"NoStartOfImage", "\xFF\xE0" + huffmanTable(255, 2), true}),
    name);

// Binary PNM numbers fit an int, in which the decoder accumulates them unchecked.
INSTANTIATE_TEST_SUITE_P(
    Pnm, ImageGuard,
    ::testing::Values(GuardCase{"Valid", images::pnm('6', 2, 1, 255, std::string(6, '\x10')), true},
                      GuardCase{"WidthOfIntMax", "P5\n2147483647 1\n255\n", true},
                      GuardCase{"WidthBeyondInt", "P5\n2147483648 1\n255\n", false},
                      GuardCase{"MaxValueBeyondIntAfterAComment",
                                "P5 # size\n1 1\n# depth\n2147483648\n\x10\x10", false},
                      GuardCase{"AsciiWidthBeyondInt", "P2\n2147483648 1\n255\n", true}),
    name);

// A Radiance HDR holds its whole header and all its pixels, under either signature: run-length
// data cut short makes the decoder loop forever, flat data cut short leaves pixels unwritten.
INSTANTIATE_TEST_SUITE_P(
    Hdr, ImageGuard,
    ::testing::Values(
        GuardCase{"RunsComplete", hdrRuns(std::string("\x88\x40\x88\x41\x88\x42\x88\x43", 8)),
                  true},
        GuardCase{"RunsCutShort", hdrRuns(std::string("\x88\x40", 2)), false},
        GuardCase{"RunsEndingInAnEmptyRun", hdrRuns(std::string("\x88\x40\x88\x41\x88\x42\x00", 7)),
                  false},
        GuardCase{"FlatComplete", hdrFlat(4, 3, std::string(4 * 12, '\x40')), true},
        GuardCase{"FlatCutShort", hdrFlat(4, 3, std::string(4 * 11, '\x40')), false},
        GuardCase{"RowNotRunLengthCodedCutShort",
                  hdrFlat(8, 2, std::string("\x01\x02\x03\x04", 4) + std::string(4 * 14, '\x40')),
                  false},
        GuardCase{"HeaderOnly", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2", false},
        GuardCase{"RgbeRunsComplete",
                  hdrRuns(std::string("\x88\x40\x88\x41\x88\x42\x88\x43", 8), "#?RGBE"), true},
        GuardCase{"RgbeFlatCutShort", hdrFlat(4, 3, std::string(4 * 11, '\x40'), "#?RGBE"), false},
        GuardCase{"RgbeHeaderOnly", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2", false},
        GuardCase{"RgbeHeaderCutInItsFirstLines", "#?RGBE\nFORMAT=32-bit", false},
        GuardCase{"OtherSignatureCutShort", "#?RADIANT\nFORMAT=32-bit", true}),
    name);

// PNG chunks lie within the file, and the first image data chunk is not empty: the decoder
// reserves a chunk's claimed length before reading it, and copies from a null pointer for an
// empty first one.
INSTANTIATE_TEST_SUITE_P(
    Png, ImageGuard,
    ::testing::Values(
        GuardCase{"Valid", images::png(1, 1, 8, 0, std::string(2, '\0')), true},
        GuardCase{"EmptyImageDataAfterTheFirst",
                  images::pngSignature + images::pngHeader(1, 1, 8, 0) +
                      images::pngChunk("IDAT", images::zlibStored(std::string(2, '\0'))) +
                      images::pngChunk("IDAT", "") + images::pngChunk("IEND", ""),
                  true},
        GuardCase{"FirstImageDataEmpty",
                  images::pngSignature + images::pngHeader(1, 1, 8, 0) +
                      images::pngChunk("IDAT", "") +
                      images::pngChunk("IDAT", images::zlibStored(std::string(2, '\0'))) +
                      images::pngChunk("IEND", ""),
                  false},
        GuardCase{"ImageDataLongerThanTheFile",
                  images::pngSignature + images::pngHeader(2, 2, 8, 0) + images::be32(0x7FFFFFF0) +
                      "IDAT" + images::zlibStored(std::string(6, '\0')),
                  false},
        GuardCase{"ImageDataOneByteLongerThanTheFile", [] {
                      const std::string file = images::png(1, 1, 8, 0, std::string(2, '\0'));
                      // Without its end chunk (12 bytes), and the last byte of the image
                      // data's CRC.
                      return file.substr(0, file.size() - 12 - 1);
                  }(),
                  false}),
    name);

// Every index of a PNG with a palette names an entry the file gives, once its row is
// unfiltered: the decoder leaves the others uninitialised.
INSTANTIATE_TEST_SUITE_P(
    PngPalette, ImageGuard,
    ::testing::Values(
        GuardCase{"IndicesInThePalette",
                  images::pngWithPalette(2, 1, 8, 2, std::string("\0\x00\x01", 3)), true},
        // 256 entries: every 8-bit index has one, the last included.
        GuardCase{"FullPaletteAndTheLastIndex",
                  images::pngWithPalette(2, 1, 8, 256, std::string("\0\x00\xFF", 3)), true},
        GuardCase{"IndexEqualToThePaletteSize",
                  images::pngWithPalette(2, 1, 8, 2, std::string("\0\x00\x02", 3)), false},
        GuardCase{"IndexMadeBySubFilter",
                  images::pngWithPalette(2, 1, 8, 2, std::string("\x01\x01\x01", 3)), false},
        GuardCase{"IndexBroughtIntoThePaletteBySubFilter",
                  images::pngWithPalette(2, 1, 8, 2, std::string("\x01\x01\xFF", 3)), true},
        GuardCase{"IndexMadeByPaethOverThePriorRow",
                  images::pngWithPalette(1, 2, 8, 2, std::string("\0\x01\x04\x01", 4)), false},
        GuardCase{"FourBitIndexPastThePalette",
                  images::pngWithPalette(2, 1, 4, 3, std::string("\0\x13", 2)), false},
        GuardCase{"OneBitPaddingIgnored",
                  images::pngWithPalette(3, 1, 1, 1, std::string("\0\x1F", 2)), true},
        GuardCase{"OneBitIndexPastThePalette",
                  images::pngWithPalette(3, 1, 1, 1, std::string("\0\x20", 2)), false},
        // Adam7 over 2 × 2: one pixel in the first pass, one in the sixth, a row in the
        // seventh.
        GuardCase{"InterlacedIndicesInThePalette",
                  images::pngWithPalette(2, 2, 8, 2, std::string("\0\0\0\x01\0\x01\x01", 7),
                                         true),
                  true},
        GuardCase{"InterlacedIndexPastThePaletteInTheLastPass",
                  images::pngWithPalette(2, 2, 8, 2, std::string("\0\0\0\x01\0\x01\x05", 7),
                                         true),
                  false},
        // A second, shorter palette leaves the entries of the first in place.
        GuardCase{"EntriesOfAnEarlierLongerPalette",
                  [] {
                      std::string file =
                          images::pngWithPalette(2, 1, 8, 4, std::string("\0\x00\x03", 3));
                      const std::size_t data = file.find("IDAT") - 4;
                      return file.insert(data, images::pngChunk("PLTE", std::string(6, '\x7F')));
                  }(),
                  true},
        // What the decoder refuses itself passes.
        GuardCase{"RowsMissing", images::pngWithPalette(2, 2, 8, 1, std::string("\0\x05\x05", 3)),
                  true},
        GuardCase{"DepthTheDecoderRefuses",
                  images::pngWithPalette(2, 1, 0, 1, std::string("\0\x05\x05", 3)), true},
        GuardCase{"UnknownFilter",
                  images::pngWithPalette(2, 1, 8, 1, std::string("\x05\x05\x05", 3)), true},
        GuardCase{"DataNotInflatable",
                  [] {
                      std::string file =
                          images::pngWithPalette(2, 1, 8, 1, std::string("\0\x05\x05", 3));
                      file[file.find("IDAT") + 4] = '\x7F'; // no zlib header
                      return file;
                  }(),
                  true}),
    name);

/// Planes of two pixels: red, green, blue and alpha, each given as two bytes.
std::string twoPixels(const std::string& red, const std::string& green, const std::string& blue,
                      const std::string& alpha) {
    return images::psd(2, 1, 4, red + green + blue + alpha);
}

// With four channels, colours darker than the alpha lets through the white matte: the decoder
// converts a float below -1 to a byte.
INSTANTIATE_TEST_SUITE_P(
    Psd, ImageGuard,
    ::testing::Values(
        GuardCase{"ColoursWithinTheMatte",
                  twoPixels("\xC8\x64", "\xC8\x64", "\xC8\x64", "\x80\xFF"), true},
        GuardCase{"ColourDarkerThanTheMatte",
                  twoPixels("\x40\x40", "\x40\x40", "\x40\x40", "\x40\x40"), false},
        GuardCase{"OneDarkColour", twoPixels("\xC8\x0A", "\xC8\xC8", "\xC8\xC8", "\xFF\x80"),
                  false},
        GuardCase{"OpaqueAndClearPixelsLeftAlone",
                  twoPixels(std::string(2, '\0'), std::string(2, '\0'), std::string(2, '\0'),
                            std::string("\xFF\x00", 2)),
                  true},
        GuardCase{"ThreeChannelsHaveNoMatte", images::psd(2, 1, 3, std::string(6, '\0')), true},
        GuardCase{"AlphaMissingReadsAsClear",
                  images::psd(2, 1, 4, std::string(6, '\0') + "\x40"), false},
        GuardCase{"SixteenBitsByTheirHighByte",
                  images::psd(1, 1, 4, std::string("\x00\xFF\x00\xFF\x00\xFF\x40\xFF", 8), 16),
                  false},
        // Run-length data: the rows' byte counts, then per channel a run of 2 (0xFF) or two
        // literal bytes (0x01).
        GuardCase{"RunLengthDarker",
                  images::psd(2, 1, 4,
                              std::string(8, '\0') + std::string("\xFF\x00\xFF\x00\xFF\x00\xFF\x40", 8), 8, 1),
                  false},
        GuardCase{"RunLengthWithinTheMatte",
                  images::psd(2, 1, 4,
                              std::string(8, '\0') + "\xFF\xC8\x01\xC8\xC8\xFF\xC8\xFF\x80",
                              8, 1),
                  true},
        GuardCase{"RunLengthRefusedByTheDecoder",
                  images::psd(2, 1, 4, std::string(8, '\0') + std::string("\xFE\x00", 2), 8, 1), true},
        GuardCase{"SectionLongerThanAnInt",
                  [] {
                      std::string file = twoPixels("\xC8\x64", "\xC8\x64", "\xC8\x64", "\x80\xFF");
                      file.replace(26, 4, images::be32(0x80000000U)); // the mode data's length
                      return file;
                  }(),
                  false}),
    name);

// Every index of a BMP with a palette names an entry the file gives: the decoder leaves the
// others uninitialised. An offset inside the header gives no entry at all.
INSTANTIATE_TEST_SUITE_P(
    Bmp, ImageGuard,
    ::testing::Values(
        GuardCase{"IndicesInThePalette", bmpIndices(1, 0, 1), true},
        GuardCase{"IndexEqualToThePaletteSize", bmpIndices(1, 2, 0), false},
        GuardCase{"IndexPastThePalette", bmpIndices(1, 5, 0), false},
        GuardCase{"IndexInThePaddingIgnored",
                  bmpIndices(1, 0, 1).replace(bmpIndices(1, 0, 1).size() - 1, 1, "\x07"), true},
        // One 4-bit index a row: the low half of its byte is padding, whatever it holds.
        GuardCase{"FourBitPaddingNibbleIgnored",
                  [] {
                      std::string file =
                          images::bmpWithPalette(1, 1, 2, std::string("\x1F\0\0\0", 4));
                      file[28] = 4; // bits per pixel
                      return file;
                  }(),
                  true},
        GuardCase{"FourBitIndexPastThePalette",
                  [] {
                      std::string file =
                          images::bmpWithPalette(1, 1, 2, std::string("\x2F\0\0\0", 4));
                      file[28] = 4;
                      return file;
                  }(),
                  false},
        GuardCase{"PaletteOffsetInsideTheHeader",
                  [] {
                      std::string file = bmpIndices(0, 0, 0);
                      file[10] = 20; // the pixels' offset
                      return file;
                  }(),
                  false},
        GuardCase{"NegativeCompressionIndexPastThePalette",
                  [] {
                      std::string file = bmpIndices(1, 7, 0);
                      file.replace(30, 4, images::le32(0xCACACA00));
                      return file;
                  }(),
                  false},
        GuardCase{"TrueColour", images::bmp(2, 1, 24, std::string(8, '\0')), true}),
    name);

// Kinds no guard reads go to the decoder as they are.
INSTANTIATE_TEST_SUITE_P(Others, ImageGuard,
                         ::testing::Values(GuardCase{"Empty", "", true},
                                           GuardCase{"Gif", images::gif(2, 2), true},
                                           GuardCase{"Zeros", std::string(64, '\0'), true}),
                         name);

TEST(ImageGuardFile, AFileThatCannotBeOpenedPasses) {
    const tovra::test::TempDir dir;
    EXPECT_TRUE(decoderSafe(dir / "missing"));
}

} // namespace
