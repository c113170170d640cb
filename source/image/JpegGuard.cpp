#include "image/JpegGuard.hpp"

#include <algorithm>
#include <utility>

namespace tovra::detail {

bool jpegTablesFit(Bytes& bytes) {
    constexpr int end = Bytes::end;
    int pending = end; // a marker the walk through entropy-coded data stopped at
    for (;;) {
        int marker = std::exchange(pending, end);
        if (marker == end) {
            int c = bytes.next();
            while (c != end && c != 0xFF)
                c = bytes.next();
            while (c == 0xFF)
                c = bytes.next();
            if (c == end)
                return true;
            marker = c;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;

        const int high = bytes.next();
        const int low = bytes.next();
        if (low == end)
            return true;
        long length = ((high << 8) | low) - 2;
        if (marker == 0xC4) {
            while (length > 0) {
                (void)bytes.next(); // table class and slot
                long codes = 0;
                for (int i = 0; i < 16; ++i)
                    codes += std::max(bytes.next(), 0);
                if (codes > 256)
                    return false;
                bytes.skip(codes);
                length -= 17 + codes;
            }
        } else if (marker == 0xDA) {
            // The scan header, then entropy-coded data up to the next marker: 0xFF 0x00 is a
            // stuffed 0xFF, 0xFF 0xD0 to 0xD7 a restart, other 0xFF pairs end the data.
            bytes.skip(length);
            while (pending == end) {
                int c = bytes.next();
                if (c == end)
                    return true;
                if (c != 0xFF)
                    continue;
                do
                    c = bytes.next();
                while (c == 0xFF);
                if (c == end)
                    return true;
                if (c != 0x00 && (c < 0xD0 || c > 0xD7))
                    pending = c;
            }
        } else {
            bytes.skip(length);
        }
    }
}

} // namespace tovra::detail
