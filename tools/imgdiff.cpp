// tovra-imgdiff: compares two image files with a per-channel tolerance and a largest share of
// differing pixels, the rule golden-image tests and render farms use.
//
//   tovra-imgdiff A.png B.png [--tolerance T] [--max-share S] [--out diff.png]
//
// T is 0 to 255 (default 0), S a fraction of the pixels, 0 to 1 (default 0). Prints one line
// of counts. Exit status: 0 the images match the rule, 1 they differ (images of different
// sizes too), 2 a file cannot be read, the difference cannot be written or the arguments are
// wrong.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/ImageComparison.hpp>
#include <tovra/TextureBuffer.hpp>

namespace {

// The split follows diff and cmp: 1 is a verdict on two readable images, 2 means no trustworthy
// verdict was reached, so a script can tell a changed picture from a broken run.
constexpr int same = 0;
constexpr int differs = 1;
constexpr int trouble = 2;

// Writes to stderr, which leaves stdout to the result line alone, and returns the exit status so
// that main can leave with `return usage(...)`.
int usage(const std::string& why) {
    std::fprintf(stderr,
                 "tovra-imgdiff: %s\n"
                 "usage: tovra-imgdiff A B [--tolerance T] [--max-share S] [--out DIFF.png]\n"
                 "  T: 0 to 255 per channel (default 0); S: share of pixels, 0 to 1 (default 0)\n",
                 why.c_str());
    return trouble;
}

// from_chars takes no leading space or plus sign and reports overflow as an error. Comparing `end`
// with the end of the text refuses trailing characters: "12" gives 12, while "12x", "+5" and ""
// give nothing. "-5" does parse, so the caller checks the range.
std::optional<int> integer(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// strtod stops at the first character it cannot use, so "0.5%" ends early and is refused. It also
// accepts "nan" and "inf", which the caller's range check has to catch.
std::optional<double> fraction(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> files;
    int tolerance = 0;
    double maxShare = 0.0;
    std::string out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--tolerance" || argument == "--max-share" || argument == "--out") {
            if (i + 1 == arguments.size())
                return usage(argument + " needs a value");
            // Moving `i` on here consumes the value, so the next turn does not take it for a file
            // or an option. Whatever follows is the value, even if it begins with "--"; a repeated
            // option keeps its last value.
            const std::string& value = arguments[++i];
            if (argument == "--out") {
                out = value;
            } else if (argument == "--tolerance") {
                const auto parsed = integer(value);
                if (!parsed || *parsed < 0 || *parsed > 255)
                    return usage("--tolerance " + value + " is not a whole number from 0 to 255");
                tolerance = *parsed;
            } else {
                const auto parsed = fraction(value);
                // Written as a negated "inside the range" because every comparison with NaN is
                // false: `*parsed < 0.0 || *parsed > 1.0` would let "nan" through.
                if (!parsed || !(*parsed >= 0.0 && *parsed <= 1.0))
                    return usage("--max-share " + value + " is not a fraction from 0 to 1");
                maxShare = *parsed;
            }
        } else if (argument.rfind("--", 0) == 0) {
            return usage("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    // Checked after the loop, so options may stand before, between or after the two files.
    if (files.size() != 2)
        return usage("two image files are needed, " + std::to_string(files.size()) + " given");

    tovra::TextureBuffer images[2];
    for (int i = 0; i < 2; ++i) {
        try {
            images[i].load(files[static_cast<std::size_t>(i)], false);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tovra-imgdiff: %s\n", error.what());
            return trouble;
        }
    }
    // Returns before the comparison, so with images of different sizes no difference image is
    // written, even with --out.
    if (images[0].width() != images[1].width() || images[0].height() != images[1].height()) {
        std::printf("differs: %u x %u against %u x %u pixels\n", images[0].width(),
                    images[0].height(), images[1].width(), images[1].height());
        return differs;
    }

    const tovra::ImageComparison result =
        tovra::compareImages(images[0], images[1], tolerance, maxShare);
    std::printf("%s: %llu of %llu pixels differ by more than %d (share %.6f, at most %.6f), "
                "largest difference %d\n",
                result.within ? "same" : "differs",
                static_cast<unsigned long long>(result.differingPixels),
                static_cast<unsigned long long>(result.pixels), tolerance, result.share, maxShare,
                result.largestDifference);
    // The counts are already printed, so a failed save still leaves them on stdout while the
    // status becomes 2. The difference is saved for matching images too.
    if (!out.empty()) {
        try {
            result.difference.save(out, false);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tovra-imgdiff: %s\n", error.what());
            return trouble;
        }
    }
    return result.within ? same : differs;
}
