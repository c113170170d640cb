// make-corpus: writes the fuzzers' starting inputs, all made here.
//
//   make-corpus DIRECTORY
//
// DIRECTORY/texture-buffer/ gets small images of every kind the decoder reads (PNG of 8 and
// 16 bits and a palette, BMP, TGA plain and run-length, JPEG, GIF, PNM, PSD, HDR) and a few
// broken ones, each led by the byte that chooses how the fuzzer loads it.
// DIRECTORY/dynamic-buffer/ gets operation programs for both buffer forms that reach every
// operation, growth, refusal and the layouts (see DynamicBufferFuzzer.cpp for the encoding).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

#include "ReliabilityImages.hpp"

namespace {

namespace fs = std::filesystem;
namespace images = tovra::test::images;

// Since 37 is odd, the values repeat only after 256 bytes, so a small image has no two equal bytes
// and a swapped row or channel shows. The first bytes are 5, 42, 79.
std::vector<std::uint8_t> pattern(int width, int height, int channels) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * channels);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    return bytes;
}

// Matches the callback type of the stb writers, which may hand over one image in several pieces,
// so each piece is added to the end of the string behind `context`.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// If the file can't be opened, the stream is already in a failed state, the write does nothing and
// `good()` gives false. An older file of the same name is replaced.
bool write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

/// The images, each led by its load-choice byte (bit 0 flipped, bit 1 over a filled buffer).
std::vector<std::pair<std::string, std::string>> pictures() {
    std::vector<std::pair<std::string, std::string>> files;
    int choice = 0;
    // The choice byte comes from the order of the calls, so a picture inserted midway shifts it
    // for those after. A pass of the channel loop adds five pictures, one more than the cycle of
    // four: png8-1 gets 0, png8-2 gets 1, and so each kind in that loop meets all four choices.
    const auto add = [&](const std::string& name, const std::string& bytes) {
        files.emplace_back(name, std::string(1, static_cast<char>(choice++ % 4)) + bytes);
    };
    // Runs the encoder at once, so the lambdas below may capture loop variables by reference.
    const auto encoded = [](auto encode) {
        std::string bytes;
        encode(&bytes);
        return bytes;
    };

    for (int channels = 1; channels <= 4; ++channels) {
        const auto pixels = pattern(3, 2, channels);
        const std::string n = std::to_string(channels);
        add("png8-" + n + ".bin", encoded([&](std::string* out) {
                stbi_write_png_to_func(append, out, 3, 2, channels, pixels.data(), 3 * channels);
            }));
        std::vector<std::uint16_t> samples(pixels.size());
        // Multiplying by 257 copies the byte into both halves, and adding `i` makes the halves
        // differ, which exposes a mix-up of high and low bytes: 42 at index 1 becomes 0x2A2A + 1 =
        // 0x2A2B.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint16_t>(pixels[i] * 257U + i);
        add("png16-" + n + ".bin", images::png16(3, 2, channels, samples));
        for (const int rle : {0, 1}) {
            // A global of the writer, so it must be set before the encoding call.
            stbi_write_tga_with_rle = rle;
            add("tga-" + n + (rle != 0 ? "-rle" : "") + ".bin", encoded([&](std::string* out) {
                    stbi_write_tga_to_func(append, out, 3, 2, channels, pixels.data());
                }));
        }
        add("bmp-" + n + ".bin", encoded([&](std::string* out) {
                stbi_write_bmp_to_func(append, out, 3, 2, channels, pixels.data());
            }));
    }
    const auto photo = pattern(16, 16, 3);
    add("jpeg-rgb.bin", encoded([&](std::string* out) {
            stbi_write_jpg_to_func(append, out, 16, 16, 3, photo.data(), 90);
        }));
    const auto grey = pattern(8, 8, 1);
    add("jpeg-grey.bin", encoded([&](std::string* out) {
            stbi_write_jpg_to_func(append, out, 8, 8, 1, grey.data(), 50);
        }));
    // Four by three pixels of three floats, from 0 to 35 / 7 = 5, so some samples lie above 1.
    std::vector<float> radiance(std::size_t{4} * 3 * 3);
    for (std::size_t i = 0; i < radiance.size(); ++i)
        radiance[i] = static_cast<float>(i) / 7.0f;
    add("hdr.bin", encoded([&](std::string* out) {
            stbi_write_hdr_to_func(append, out, 4, 3, 3, radiance.data());
        }));

    // Kinds the writer does not make.
    const std::string palette =
        images::pngChunk("PLTE", std::string("\xFF\x00\x00\x00\xFF\x00", 6)) +
        images::pngChunk("tRNS", std::string("\x80", 1));
    // The palette has red and green, and the single tRNS byte makes only red half transparent.
    // Each row is a filter byte 0 and two indices: 0 1, then 1 0. PLTE must come before tRNS, and
    // both before IDAT. The explicit lengths keep the zero bytes, at which a plain literal would
    // end.
    add("png-palette.bin",
        images::pngSignature + images::pngHeader(2, 2, 8, 3) + palette +
            images::pngChunk("IDAT", images::zlibStored(std::string("\0\0\1\0\1\0", 6))) +
            images::pngChunk("IEND", ""));
    // One byte holds a row of eight pixels: 0xA5 is 10100101 and 0x5A its inverse.
    add("png-1bit-grey.bin", images::png(8, 2, 1, 0, std::string("\0\xA5\0\x5A", 4)));
    add("gif.bin", images::gif(1, 1));
    add("gif-wide.bin", images::gif(4, 3));
    add("pgm.bin", images::pnm('5', 3, 2, 255, std::string("\1\2\3\4\5\6", 6)));
    add("ppm.bin", images::pnm('6', 2, 1, 255, std::string("\xFF\0\0\0\xFF\0", 6)));
    // A maximum above 255 means two bytes per sample, high byte first: 0x1234 and 0xABCD.
    add("pgm16.bin", images::pnm('5', 2, 1, 65535, std::string("\x12\x34\xAB\xCD", 4)));
    add("psd.bin", images::psd(2, 2, 3, std::string(12, '\x40')));
    // BMP rows are padded to a multiple of four bytes: 2 × 3 = 6 becomes 8, and two rows make 16.
    add("bmp-header.bin", images::bmp(2, 2, 24, std::string(16, '\x20')));
    add("tga-grey.bin", images::tga(2, 2, 3, 8, std::string("\1\2\3\4", 4)));

    // Broken ones: the search starts near the decoders' failure paths too.
    std::string rows;
    for (int y = 0; y < 4; ++y)
        rows += std::string(1, '\0') + std::string(12, static_cast<char>(0x30 + y));
    const std::string whole = images::png(4, 4, 8, 2, rows);
    add("png-cut.bin", whole.substr(0, whole.size() / 2));
    add("png-no-data.bin",
        images::pngSignature + images::pngHeader(4, 4, 8, 6) + images::pngChunk("IEND", ""));
    // PNG allows depths of 1, 2, 4, 8 and 16 only.
    add("png-bad-depth.bin", images::png(1, 1, 7, 0, std::string("\0\0", 2)));
    add("gif-cut.bin", images::gif(2, 2).substr(0, 20));
    // The segment claims 0x10 = 16 bytes, its length field included, but only 7 follow the marker.
    add("jpeg-soi.bin", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    // Still holds its choice byte, so the fuzzer goes on to load a file of no bytes.
    add("empty.bin", "");
    return files;
}

/// Operation programs for the buffer fuzzer.
std::vector<std::pair<std::string, std::string>> programs() {
    // Operation codes, as the fuzzer reads them (byte % 6).
    constexpr char INSERT = 0, PUSH_BACK = 1, STREAM = 2, SET = 3, EXTRACT = 4, EXTRACT_ALL = 5;
    // A count byte, then that many words. Read as floats they are 1 + n / 128, so n = 64 gives
    // 1.5.
    const auto elements = [](int count, int first) {
        std::string bytes(1, static_cast<char>(count));
        for (int i = 0; i < count; ++i)
            bytes += images::be32(static_cast<std::uint32_t>(0x3F800000 + (first + i) * 0x10000));
        return bytes;
    };
    // An odd first byte means starting contents and an even one an empty store, with the number in
    // the upper bits: four elements give 9, a capacity of 8 gives 16. `substr(1)` drops the count
    // byte, which would otherwise be there twice.
    const auto startingWith = [&](int count, int first) {
        return std::string(1, static_cast<char>(count * 2 + 1)) + elements(count, first).substr(1);
    };
    const auto emptyStore = [](int capacity) {
        return std::string(1, static_cast<char>(capacity * 2));
    };
    const std::string at0(1, '\0');
    const auto at = [](int position) {
        return std::string(1, static_cast<char>(position));
    };
    const std::string farPast(1, '\xF1');

    std::vector<std::pair<std::string, std::string>> files;
    for (const char form : {'\0', '\1'}) {
        const std::string kind = form == 0 ? "vertices" : "indices";
        const std::string f(1, form);
        // These chains must begin with a string: each operation code is a `char`, and two of them
        // joined first would be added as integers.
        files.emplace_back(kind + "-in-place.bin", f + emptyStore(8) + PUSH_BACK + elements(3, 1) +
                                                       INSERT + at(1) + elements(2, 10) + EXTRACT +
                                                       at0 + at(5) + EXTRACT_ALL);
        files.emplace_back(kind + "-growth.bin", f + startingWith(4, 0) + STREAM + elements(5, 20) +
                                                     INSERT + at0 + elements(16, 40) + PUSH_BACK +
                                                     elements(1, 90) + EXTRACT_ALL);
        // Positions 241 and 5 both lie past the three starting elements, the second with nothing
        // to insert. EXTRACT_ALL comes last, to read what the refusals left.
        files.emplace_back(kind + "-refused.bin", f + startingWith(3, 7) + INSERT + farPast +
                                                      elements(2, 0) + INSERT + at(5) +
                                                      elements(0, 0) + EXTRACT + at(2) + at(1) +
                                                      EXTRACT + at0 + farPast + EXTRACT_ALL);
        files.emplace_back(kind + "-set.bin", f + emptyStore(0) + SET + elements(6, 3) + SET +
                                                  elements(0, 0) + PUSH_BACK + elements(2, 8) +
                                                  SET + elements(1, 1) + EXTRACT + at0 + at(1));
    }
    // The other layouts of the vertex buffer: two attributes, one of four floats, none.
    for (const char layout : {'\2', '\4', '\6'}) {
        files.emplace_back("layout-" + std::to_string(layout / 2) + ".bin",
                           std::string(1, layout) + emptyStore(5) + PUSH_BACK + elements(5, 0) +
                               STREAM + elements(10, 5) + SET + elements(5, 1) + EXTRACT_ALL);
    }
    return files;
}

// Stops at the first file that fails and leaves the earlier ones in place. A directory that can't
// be created throws instead of returning false.
bool writeAll(const fs::path& directory,
              const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(directory);
    for (const auto& [name, bytes] : files)
        if (!write(directory / name, bytes)) {
            std::cerr << "make-corpus: cannot write " << (directory / name) << std::endl;
            return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-corpus DIRECTORY" << std::endl;
        return 2;
    }
    const fs::path root = argv[1];
    // If the pictures fail, the programs are neither built nor written. The exit status is 1 for a
    // failed write and 2 for wrong usage.
    return writeAll(root / "texture-buffer", pictures()) &&
                   writeAll(root / "dynamic-buffer", programs())
               ? 0
               : 1;
}
