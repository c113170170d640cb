#include "image/HdrGuard.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tovra::detail {

bool hdrPixelsComplete(Bytes& bytes) {
    constexpr int end = Bytes::end;
    // A header line as the decoder keeps it: up to the first zero byte, at most 1023
    // characters. False when the header runs into the end of the file: no pixels follow.
    const auto line = [&bytes](std::string& text) {
        text.clear();
        for (int c = bytes.next(); c != '\n'; c = bytes.next()) {
            if (c == end)
                return false;
            if (text.size() < 1023)
                text += static_cast<char>(c);
        }
        text.resize(std::strlen(text.c_str()));
        return true;
    };
    std::string text;
    do
        if (!line(text))
            return false;
    while (!text.empty());
    if (!line(text))
        return false;

    // "-Y height +X width", read as the decoder reads it; what it refuses passes here.
    const char* token = text.c_str();
    if (std::strncmp(token, "-Y ", 3) != 0)
        return true;
    char* rest = nullptr;
    const auto height = static_cast<int>(std::strtol(token + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return true;
    const auto width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24))
        return true;

    // Flat data must hold 4 bytes for each pixel still to come.
    const auto flat = [&bytes](std::uint64_t pixels) {
        for (std::uint64_t i = 0; i < pixels * 4; ++i)
            if (bytes.next() == end)
                return false;
        return true;
    };
    const auto pixels = std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height);
    if (width < 8 || width >= 32768)
        return flat(pixels);
    for (int row = 0; row < height; ++row) {
        const int c1 = std::max(bytes.next(), 0);
        const int c2 = std::max(bytes.next(), 0);
        const int high = std::max(bytes.next(), 0);
        if (c1 != 2 || c2 != 2 || (high & 0x80) != 0) {
            // Not run-length coded: these four bytes are the first pixel, and the decoder
            // reads all the others flat from here on.
            (void)bytes.next();
            return flat(pixels - 1);
        }
        if (((high << 8) | std::max(bytes.next(), 0)) != width)
            return true;
        for (int channel = 0; channel < 4; ++channel) {
            for (int x = 0; x < width;) {
                int count = bytes.next();
                if (count == end)
                    return false;
                if (count > 128) {
                    (void)bytes.next();
                    count -= 128;
                    if (count > width - x)
                        return true;
                } else {
                    if (count > width - x)
                        return true;
                    bytes.skip(count);
                }
                x += count;
            }
        }
    }
    return true;
}

} // namespace tovra::detail
