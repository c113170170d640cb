// Image files are read whole into memory once: every byte, whatever size the file reports.
#include "image/FileBytes.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Files.hpp"

namespace {

using tovra::detail::readFileBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes read(const std::filesystem::path& file) {
    const auto content = readFileBytes(file);
    return {content.begin(), content.end()};
}

/// `size` bytes that differ from place to place, so that a piece read twice or skipped shows.
std::string counting(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 255);
    return bytes;
}

TEST(FileBytes, RegularFilesWholeAtEverySize) {
    const tovra::test::TempDir dir;
    // Empty, one byte, either side of the 64 KiB piece, and several pieces.
    for (const std::size_t size : {0UL, 1UL, 65535UL, 65536UL, 65537UL, 200001UL}) {
        SCOPED_TRACE(size);
        const std::string bytes = counting(size);
        tovra::test::writeFile(dir / "file", bytes);
        EXPECT_EQ(read(dir / "file"), Bytes(bytes.begin(), bytes.end()));
    }
}

// Files of the proc file system report a size of 0 but have content.
TEST(FileBytes, AFileReportingSizeZeroIsReadToItsEnd) {
    const std::filesystem::path status = "/proc/self/stat";
    ASSERT_EQ(std::filesystem::file_size(status), 0U);
    const Bytes bytes = read(status);
    ASSERT_FALSE(bytes.empty());
    // Its first field is the process number, the same on every read.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, text.find(' ')), std::to_string(::getpid()));
    EXPECT_EQ(text.back(), '\n');
}

TEST(FileBytes, ANamedPipeIsReadToItsEnd) {
    const tovra::test::TempDir dir;
    const auto pipe = dir / "bytes.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string bytes = counting(300000); // more than a pipe holds at once
    std::thread writer([&pipe, &bytes] {
        std::ofstream out(pipe, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    const Bytes got = read(pipe);
    writer.join();
    EXPECT_EQ(got, Bytes(bytes.begin(), bytes.end()));
}

TEST(FileBytes, WhatCannotBeOpenedOrReadGivesNothing) {
    const tovra::test::TempDir dir;
    EXPECT_TRUE(readFileBytes(dir / "missing").empty());
    EXPECT_TRUE(readFileBytes(dir.path()).empty());
}

} // namespace
