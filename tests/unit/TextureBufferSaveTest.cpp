// TextureBuffer::save: files of every kind it writes read back as the bytes saved, in the
// right row order; every refused save says why and leaves the place as it was.
#include <GL/glew.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "ImagesPattern.hpp"
#include "Throws.hpp"

namespace {

using tovra::TextureBuffer;
using tovra::test::flipRows;
using tovra::test::messageOf;
using tovra::test::pattern;
using tovra::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const TextureBuffer& buffer) {
    if (buffer.empty())
        return {};
    return Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every name in `directory`, below it too.
std::set<std::string> listing(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        names.insert(entry.path().lexically_relative(directory).string());
    return names;
}

GLenum formatOf(int channels) {
    const GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    return formats[channels - 1];
}

/// An odd size, so that rows of 1 to 3 bytes a pixel are not a multiple of 4 bytes long.
constexpr int width = 13;
constexpr int height = 7;

TextureBuffer patterned(int channels) {
    return TextureBuffer(width, height, formatOf(channels), pattern(width, height, channels));
}

TEST(TextureBufferSave, BytesConstructorTakesTheBytesAsGiven) {
    const Bytes bytes = pattern(3, 2, 4);
    const TextureBuffer buffer(3, 2, GL_RGBA, bytes);
    EXPECT_EQ(buffer.width(), 3u);
    EXPECT_EQ(buffer.height(), 2u);
    EXPECT_EQ(buffer.format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(bytesOf(buffer), bytes);
    // Not checked against the size, as the other constructor.
    EXPECT_EQ(TextureBuffer(100, 100, GL_RGB, Bytes{1, 2}).size(), 2u);
}

/// A kind of file and a channel count, and what loading the file back gives.
struct RoundTrip {
    const char* name;
    const char* extension;
    int channels;
    int loadedChannels;
    /// The bytes expected back from the saved bytes, for kinds that change them.
    Bytes (*expected)(const Bytes& saved);
};

std::ostream& operator<<(std::ostream& out, const RoundTrip& trip) {
    return out << trip.name;
}

Bytes same(const Bytes& saved) {
    return saved;
}

// BMP writes grey as three equal channels.
Bytes greyAsRGB(const Bytes& saved) {
    Bytes rgb;
    for (const std::uint8_t grey : saved)
        rgb.insert(rgb.end(), {grey, grey, grey});
    return rgb;
}

// And grey with alpha as the same, without the alpha.
Bytes greyAlphaAsRGB(const Bytes& saved) {
    Bytes grey;
    for (std::size_t i = 0; i < saved.size(); i += 2)
        grey.push_back(saved[i]);
    return greyAsRGB(grey);
}

const RoundTrip exactTrips[] = {
    {"png_grey", ".png", 1, 1, same},
    {"png_grey_alpha", ".png", 2, 2, same},
    {"png_rgb", ".png", 3, 3, same},
    {"png_rgba", ".png", 4, 4, same},
    {"tga_grey", ".tga", 1, 1, same},
    {"tga_grey_alpha", ".tga", 2, 2, same},
    {"bmp_grey_alpha", ".bmp", 2, 3, greyAlphaAsRGB},
    {"tga_rgb", ".tga", 3, 3, same},
    {"tga_rgba", ".tga", 4, 4, same},
    {"bmp_grey", ".bmp", 1, 3, greyAsRGB},
    {"bmp_rgb", ".bmp", 3, 3, same},
    {"bmp_rgba", ".bmp", 4, 4, same},
    {"upper_case_png", ".PNG", 3, 3, same},
    {"mixed_case_tga", ".Tga", 4, 4, same},
};

class SavedFile : public ::testing::TestWithParam<RoundTrip> {};

// Saved with the flip, the file shows the picture upright: the buffer's first row at the
// bottom. Loading it with the flip gives the buffer back; without it, the rows reversed.
TEST_P(SavedFile, ReadsBackAsSavedInBothRowOrders) {
    const RoundTrip& trip = GetParam();
    const TextureBuffer saved = patterned(trip.channels);
    const Bytes expected = trip.expected(bytesOf(saved));
    const TempDir dir;
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "not flipped");
        const auto file = dir / (std::string("image") + (flip ? "-flipped" : "") + trip.extension);
        saved.save(file, flip);

        TextureBuffer back;
        back.load(file, flip);
        EXPECT_EQ(back.width(), static_cast<std::uint32_t>(width));
        EXPECT_EQ(back.height(), static_cast<std::uint32_t>(height));
        EXPECT_EQ(back.format(), formatOf(trip.loadedChannels));
        EXPECT_EQ(bytesOf(back), expected);

        TextureBuffer other;
        other.load(file, !flip);
        EXPECT_EQ(bytesOf(other), flipRows(expected, width, height, trip.loadedChannels));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedFile, ::testing::ValuesIn(exactTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// The kind follows the extension whatever its case: each file starts with its kind's mark.
TEST(TextureBufferSave, ExtensionChoosesTheKindInAnyCase) {
    const struct {
        const char* file;
        std::string start;
    } kinds[] = {
        {"a.png", "\x89PNG"},
        {"b.PnG", "\x89PNG"},
        {"c.bmp", "BM"},
        {"d.BMP", "BM"},
        {"e.jpg", "\xFF\xD8\xFF"},
        {"f.JPEG", "\xFF\xD8\xFF"},
        {"g.jpeg", "\xFF\xD8\xFF"},
    };
    const TempDir dir;
    const TextureBuffer image = patterned(3);
    for (const auto& [file, start] : kinds) {
        SCOPED_TRACE(file);
        image.save(dir / file, false);
        EXPECT_EQ(slurp(dir / file).substr(0, start.size()), start);
    }
    // TGA has no mark at its start: its header's image type 2 is uncompressed RGB and 10 the
    // same run-length coded.
    image.save(dir / "h.TGA", false);
    const std::string tga = slurp(dir / "h.TGA");
    ASSERT_GT(tga.size(), 18u);
    EXPECT_TRUE(tga[2] == 2 || tga[2] == 10) << static_cast<int>(tga[2]);
}

// JPEG is lossy and keeps no alpha: a smooth picture comes back close, as three channels, and
// in the right row order (its top and bottom differ far more than the loss).
TEST(TextureBufferSave, JpegReadsBackCloseAsRGB) {
    constexpr int side = 64;
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Bytes bytes;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x * 4),
                                           static_cast<std::uint8_t>(y * 4), 128});
                if (channels == 4)
                    bytes.push_back(255);
            }
        const TempDir dir;
        TextureBuffer(side, side, formatOf(channels), bytes).save(dir / "smooth.jpg", true);
        TextureBuffer loaded;
        loaded.load(dir / "smooth.jpg", true);
        ASSERT_EQ(loaded.format(), static_cast<GLenum>(GL_RGB));
        ASSERT_EQ(loaded.size(), static_cast<std::size_t>(side) * side * 3);
        int worst = 0;
        for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(side) * side; ++pixel)
            for (std::size_t c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(loaded.data_ptr()[pixel * 3 + c] -
                                                 bytes[pixel * channels + c]));
        EXPECT_LE(worst, 8);
    }
}

// A picture loaded from a file, saved and loaded again is the same picture, the flip on
// throughout as the demo loads; and the saved file is upright, as the first one was.
TEST(TextureBufferSave, LoadSaveLoadKeepsThePicture) {
    const TempDir dir;
    const Bytes topFirst = pattern(width, height, 4);
    ASSERT_TRUE(tovra::test::writePng(dir / "first.png", width, height, 4, topFirst));
    TextureBuffer first;
    first.load(dir / "first.png", true);
    for (const char* name : {"again.png", "again.tga", "again.bmp"}) {
        SCOPED_TRACE(name);
        first.save(dir / name, true);
        TextureBuffer again;
        again.load(dir / name, true);
        EXPECT_EQ(again.format(), first.format());
        EXPECT_EQ(bytesOf(again), bytesOf(first));
        TextureBuffer upright;
        upright.load(dir / name, false);
        EXPECT_EQ(bytesOf(upright), topFirst);
    }
}

TEST(TextureBufferSave, ReplacesAnExistingFile) {
    const TempDir dir;
    tovra::test::writeFile(dir / "old.png", "not a picture");
    patterned(3).save(dir / "old.png", false);
    TextureBuffer loaded;
    loaded.load(dir / "old.png", false);
    EXPECT_EQ(bytesOf(loaded), bytesOf(patterned(3)));
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"old.png"});
}

TEST(TextureBufferSave, AReplacedFileKeepsItsPermissions) {
    const TempDir dir;
    for (const auto permissions :
         {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
          std::filesystem::perms::owner_all | std::filesystem::perms::group_read}) {
        tovra::test::writeFile(dir / "private.png", "not a picture");
        std::filesystem::permissions(dir / "private.png", permissions);
        patterned(4).save(dir / "private.png", false);
        EXPECT_EQ(std::filesystem::status(dir / "private.png").permissions(), permissions);
        EXPECT_EQ(slurp(dir / "private.png").substr(1, 3), "PNG");
    }
}

// A link is replaced by the file, whatever it points to; what it points to is left alone.
TEST(TextureBufferSave, ASymbolicLinkIsReplacedNotFollowed) {
    const TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    tovra::test::writeFile(dir / "target.png", "the old contents");
    std::filesystem::create_directory_symlink(dir / "folder", dir / "to-folder.png");
    std::filesystem::create_symlink(dir / "target.png", dir / "to-file.png");
    for (const char* link : {"to-folder.png", "to-file.png"}) {
        SCOPED_TRACE(link);
        patterned(3).save(dir / link, false);
        EXPECT_FALSE(std::filesystem::is_symlink(dir / link));
        TextureBuffer loaded;
        loaded.load(dir / link, false);
        EXPECT_EQ(bytesOf(loaded), bytesOf(patterned(3)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_EQ(slurp(dir / "target.png"), "the old contents");
}

// The temporary file beside it must fit the file system's name limit too.
TEST(TextureBufferSave, NamesUpToTheFileSystemsLimitAreWritten) {
    const TempDir dir;
    const std::string name = std::string(251, 'n') + ".png"; // 255 bytes
    patterned(1).save(dir / name, false);
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{name});
}

/// A save that must fail: the buffer, where it goes (inside a fresh directory that holds a
/// file "existing.png", a directory "folder" and a file "plain"), and the reason after the
/// path in the message.
struct BadSave {
    const char* name;
    TextureBuffer (*buffer)();
    const char* path;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const BadSave& bad) {
    return out << bad.name;
}

TextureBuffer rgb() {
    return patterned(3);
}

const BadSave badSaves[] = {
    {"unknown_extension", rgb, "existing.gif",
     "unknown extension \".gif\" (it writes .png, .bmp, .tga, .jpg and .jpeg)"},
    {"no_extension", rgb, "existing", "no extension (it writes .png, .bmp, .tga, .jpg and .jpeg)"},
    {"hdr_is_not_written", rgb, "existing.hdr",
     "unknown extension \".hdr\" (it writes .png, .bmp, .tga, .jpg and .jpeg)"},
    {"empty_buffer", [] { return TextureBuffer(); }, "existing.png", "the buffer is empty"},
    {"freed_buffer",
     [] {
         TextureBuffer freed = patterned(4);
         freed.free();
         return freed;
     },
     "existing.png", "the buffer is empty"},
    {"too_few_bytes", [] { return TextureBuffer(4, 4, GL_RGB, Bytes(47)); }, "existing.png",
     "it holds 47 bytes, where 4 x 4 x 3 are needed"},
    {"too_many_bytes", [] { return TextureBuffer(4, 4, GL_RED, Bytes(17)); }, "existing.bmp",
     "it holds 17 bytes, where 4 x 4 x 1 are needed"},
    // The four-argument constructor copies one byte a pixel, whatever the format.
    {"one_byte_a_pixel",
     [] {
         const Bytes bytes = pattern(4, 4, 4);
         return TextureBuffer(4, 4, bytes.data(), GL_RGBA);
     },
     "existing.tga", "it holds 16 bytes, where 4 x 4 x 4 are needed"},
    {"bytes_without_size", [] { return TextureBuffer(0, 0, GL_RGB, Bytes(3)); }, "existing.png",
     "it holds 3 bytes, where 0 x 0 x 3 are needed"},
    {"other_format", [] { return TextureBuffer(2, 2, GL_BGR, Bytes(12)); }, "existing.png",
     "format 0x80E0 is not GL_RED, GL_RG, GL_RGB or GL_RGBA"},
    {"depth_format", [] { return TextureBuffer(2, 2, GL_DEPTH_COMPONENT, Bytes(4)); },
     "existing.png", "format 0x1902 is not GL_RED, GL_RG, GL_RGB or GL_RGBA"},
    {"tga_too_wide", [] { return TextureBuffer(65536, 1, GL_RED, Bytes(65536)); }, "existing.tga",
     "65536 x 1 pixels are more than the TGA encoder takes"},
    {"jpeg_too_tall", [] { return TextureBuffer(1, 70000, GL_RED, Bytes(70000)); }, "existing.jpg",
     "1 x 70000 pixels are more than the JPEG encoder takes"},
    {"a_directory", rgb, "folder", "no extension (it writes .png, .bmp, .tga, .jpg and .jpeg)"},
    {"a_directory_named_as_a_picture", rgb, "folder.png", "it is a directory"},
    {"missing_directory", rgb, "missing/picture.png",
     "cannot create a file beside it (No such file or directory)"},
    {"beneath_a_file", rgb, "plain/picture.png",
     "cannot create a file beside it (Not a directory)"},
    // Not replaced by a picture: what reads the pipe or the device would lose it.
    {"a_named_pipe", rgb, "pipe.png", "it is not a regular file"},
    {"a_device_node", rgb, "device.png", "it is not a regular file"},
};

/// A character device node like /dev/null at `path`; where this process may not make one
/// (no CAP_MKNOD), a Unix socket, which is not a regular file either.
void makeDevice(const std::filesystem::path& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

class RefusedSave : public ::testing::TestWithParam<BadSave> {};

// The message names the path as written and the reason; nothing is made or changed.
TEST_P(RefusedSave, SaysWhyAndChangesNothing) {
    const BadSave& bad = GetParam();
    const TempDir dir;
    tovra::test::writeFile(dir / "existing.png", "the old contents");
    tovra::test::writeFile(dir / "existing.bmp", "the old contents");
    tovra::test::writeFile(dir / "existing.tga", "the old contents");
    tovra::test::writeFile(dir / "existing.jpg", "the old contents");
    tovra::test::writeFile(dir / "existing", "the old contents");
    tovra::test::writeFile(dir / "plain", "a file");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory(dir / "folder.png");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    makeDevice(dir / "device.png");
    const std::set<std::string> before = listing(dir.path());

    const TextureBuffer image = bad.buffer();
    const std::filesystem::path path = dir / bad.path;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { image.save(path, true); }),
              "Cannot save file \"" + path.string() + "\": " + bad.reason + ".");
    EXPECT_EQ(listing(dir.path()), before);
    for (const char* name :
         {"existing.png", "existing.bmp", "existing.tga", "existing.jpg", "existing"})
        EXPECT_EQ(slurp(dir / name), "the old contents") << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSave, ::testing::ValuesIn(badSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// The path is shown as the caller wrote it: a relative one stays relative.
TEST(TextureBufferSave, MessageShowsTheRelativePath) {
    EXPECT_EQ(messageOf<std::runtime_error>([] { rgb().save("no/such/dir/x.png", false); }),
              "Cannot save file \"no/such/dir/x.png\": cannot create a file beside it (No such "
              "file or directory).");
}

/// Limits the size of any file this process writes, for its lifetime; writes past it fail
/// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// A write that fails half way (here: past a file size limit) leaves the old file as it was
// and no part of the new one.
TEST(TextureBufferSave, FailedWriteLeavesTheOldFileAndNoPart) {
    const TempDir dir;
    tovra::test::writeFile(dir / "old.bmp", "the old contents");
    const auto path = dir / "old.bmp";
    const TextureBuffer big(256, 256, GL_RGB, pattern(256, 256, 3));
    std::string message;
    {
        const FileSizeLimit limit(4096);
        try {
            big.save(path, false);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(message,
              "Cannot save file \"" + path.string() + "\": cannot write it (File too large).");
    EXPECT_EQ(slurp(path), "the old contents");
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"old.bmp"});
}

/// What `save(path, false)` of `image` throws ("" when it returns) in a child process that runs
/// as the unprivileged user "nobody" when this one runs as root, as itself otherwise: root may
/// write any file, so the permission cases need another user.
std::string saveAsUser(const TextureBuffer& image, const std::filesystem::path& path) {
    int channel[2] = {-1, -1};
    if (::pipe(channel) != 0)
        return "no pipe";
    const ::pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string message;
        constexpr ::uid_t nobody = 65534;
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            message = "cannot become nobody";
        } else {
            try {
                image.save(path, false);
            } catch (const std::exception& error) {
                message = error.what();
            }
        }
        const auto wrote = ::write(channel[1], message.data(), message.size());
        ::_exit(wrote == static_cast<::ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    char piece[256];
    for (::ssize_t got = 0; (got = ::read(channel[0], piece, sizeof(piece))) > 0;)
        message.append(piece, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? message : "the child failed";
}

// A file the user may not write is refused as opening it would be, even where a file could be
// made beside it and renamed over it; a file they may write in a folder where they can make
// none is written in place.
TEST(TextureBufferSave, PermissionsOfTheFileAndTheFolderAreKept) {
    const TempDir dir;
    const TextureBuffer image = rgb();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);

    const auto locked = dir / "locked.png";
    tovra::test::writeFile(locked, "the old contents");
    std::filesystem::permissions(locked, std::filesystem::perms(0444));
    EXPECT_EQ(saveAsUser(image, locked),
              "Cannot save file \"" + locked.string() + "\": cannot write it (Permission denied).");
    EXPECT_EQ(slurp(locked), "the old contents");

    const auto folder = dir / "closed";
    std::filesystem::create_directory(folder);
    const auto open = folder / "open.png";
    tovra::test::writeFile(open, "the old contents");
    std::filesystem::permissions(open, std::filesystem::perms(0666));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    EXPECT_EQ(saveAsUser(image, open), "");
    EXPECT_EQ(listing(folder), std::set<std::string>{"open.png"});
    TextureBuffer loaded;
    loaded.load(open, false);
    EXPECT_EQ(bytesOf(loaded), bytesOf(image));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

} // namespace
