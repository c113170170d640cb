#pragma once

// Checks that keep malformed image files away from the image decoder TextureBuffer uses.
// Internal to the library: not installed, not part of its interface.

#include <cstdint>
#include <filesystem>
#include <span>
#include <streambuf>

namespace tovra::detail {

/// Whether the bytes of an image file may go to the decoder (Debian's stb_image 2.27): false
/// only for a file of one of these malformed kinds, each of which makes the decoder misbehave:
///
/// - a JPEG with a Huffman table of more than 256 codes (the decoder writes past the table), or
///   whose start marker comes after more than 126 fill bytes (the decoder then rewinds within
///   its first 128 bytes and reads on from further in the file than this check does);
/// - a binary PNM ("P5", "P6") whose width, height or maximum value does not fit an int (the
///   decoder's accumulation overflows);
/// - a Radiance HDR ("#?RADIANCE", "#?RGBE") whose header or pixels end early (run-length data
///   makes the decoder loop forever, flat data leaves pixels uninitialised);
/// - a PNG with a chunk longer than the file, or an empty first image data chunk (the decoder
///   reserves up to 2 GiB first, or hands memcpy a null pointer);
/// - a PNG with a palette whose pixels, unfiltered, index an entry past those the file gives
///   (the decoder reads uninitialised entries);
/// - a BMP with a palette whose pixels index an entry past those the file gives, or whose
///   pixels' offset lies inside its header (the decoder reads uninitialised entries);
/// - a PSD of four channels or more with a colour darker than its alpha lets through, or a
///   section length that does not fit an int (the decoder's matte removal converts a float
///   below -1 to a byte, which is undefined).
///
/// Every well-formed file passes, and so does any file the decoder refuses safely on its own.
/// Reads the bytes front to back, each at most once; bytes past the end read as 0, as the
/// decoder reads them. The image data of a PNG with a palette of fewer entries than its
/// indices can name is inflated and unfiltered once more, as the decoder will: loading such a
/// file costs about 1.4 times what the decoder alone costs. Throws nothing but
/// `std::bad_alloc`.
[[nodiscard]] bool decoderSafe(std::span<const std::uint8_t> file);

/// `decoderSafe` over what `in` holds from its current position to its end.
[[nodiscard]] bool decoderSafe(std::streambuf& in);

/// `decoderSafe` over the file at `path`, read as `readFileBytes` reads it; a file that cannot
/// be opened holds no bytes and passes (the decoder then finds no image in it).
[[nodiscard]] bool decoderSafe(const std::filesystem::path& path);

} // namespace tovra::detail
