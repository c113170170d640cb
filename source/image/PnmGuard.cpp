/*
 * Walks the three decimal fields of a binary PNM header, passing whitespace and # comments before
 * each, and stops at the first above INT_MAX.
 */
#include "image/PnmGuard.hpp"

#include <climits>

namespace tovra::detail {

bool pnmNumbersFit(Bytes& bytes) {
    const auto space = [](int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    int c = bytes.next();
    for (int field = 0; field < 3; ++field) {
        for (;;) {
            while (space(c))
                c = bytes.next();
            if (c != '#')
                break;
            while (c != Bytes::end && c != '\n' && c != '\r')
                c = bytes.next();
        }
        long long value = 0;
        while (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Tested after each digit, so value never exceeds ten times INT_MAX plus 9, well
            // within a long long.
            if (value > INT_MAX)
                return false;
            c = bytes.next();
        }
    }
    return true;
}

} // namespace tovra::detail
