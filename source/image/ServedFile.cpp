/*
 * Serves a file's bytes to two kinds of caller: read, skip and eof, which get the object as a void
 * pointer, and the stream buffer Reader. Both draw on take, which copies from one shared buffer
 * and refills it through fetch, and both move the same position, at. The buffer holds length bytes
 * of the file from offset start. Reader also takes bytes ahead into its own area, so at can lie
 * beyond what its caller has consumed.
 */
#include "image/ServedFile.hpp"

#include <algorithm>
#include <cstring>

namespace tovra::detail {

ServedFile::ServedFile(const std::filesystem::path& path)
    : buffer(bufferSize) {
    // Unbuffered: the buffer here is the only one, and long reads bypass it.
    file.pubsetbuf(nullptr, 0);
    if (file.open(path, std::ios::binary | std::ios::in) == nullptr)
        return;
    const auto last = file.pubseekoff(0, std::ios::end, std::ios::in);
    // A failed seek and an end position of 0 both count as unknown size, so a pipe and an empty
    // file take the loop below.
    if (last > 0 && file.pubseekpos(0, std::ios::in) == 0) {
        size = static_cast<std::uint64_t>(std::streamoff(last));
        return;
    }
    // Of unknown size: the whole content, from wherever the file is now, into the buffer.
    length = 0;
    for (;;) {
        // Growing a full buffer first keeps the request above zero, so a result of 0 means the
        // content has ended, not that room ran out.
        if (length == buffer.size())
            buffer.resize(buffer.size() * 2);
        const auto got = file.sgetn(buffer.data() + length,
                                    static_cast<std::streamsize>(buffer.size() - length));
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    size = length;
}

int ServedFile::read(void* user, char* data, int size) {
    return static_cast<int>(
        static_cast<ServedFile*>(user)->take(data, static_cast<std::size_t>(std::max(size, 0))));
}

void ServedFile::skip(void* user, int count) {
    auto& served = *static_cast<ServedFile*>(user);
    // Both directions stop at the file's bounds: from at 10, a count of -30 leads to 0, and a
    // count past the end leads to size, where eof reports 1.
    if (count < 0)
        served.at -= std::min(served.at, static_cast<std::uint64_t>(-static_cast<long>(count)));
    else
        served.at = std::min(served.at + static_cast<std::uint64_t>(count), served.size);
}

int ServedFile::eof(void* user) {
    const auto& served = *static_cast<const ServedFile*>(user);
    return served.at >= served.size ? 1 : 0;
}

void ServedFile::rewind() {
    at = 0;
    reader.discard();
}

std::size_t ServedFile::take(char* data, std::size_t count) {
    std::size_t taken = 0;
    while (count > 0 && at < size) {
        if (at >= start && at < start + length) {
            const auto offset = static_cast<std::size_t>(at - start);
            const std::size_t part = std::min(count, length - offset);
            std::memcpy(data, buffer.data() + offset, part);
            at += part;
            data += part;
            count -= part;
            taken += part;
            continue;
        }
        // Past what the buffer holds; only a file of known size gets here.
        const bool direct = count >= buffer.size();
        const std::uint64_t wanted =
            std::min<std::uint64_t>(direct ? count : buffer.size(), size - at);
        const std::size_t got = fetch(direct ? data : buffer.data(), wanted);
        if (got == 0) {
            size = at; // the file has become shorter since it was opened
            break;
        }
        if (direct) {
            at += got;
            data += got;
            count -= got;
            taken += got;
        } else {
            start = at;
            length = got;
        }
    }
    return taken;
}

std::size_t ServedFile::fetch(char* into, std::uint64_t count) {
    // Sequential reads need no seek; filePosition differs from at only after a move or after bytes
    // served from the buffer.
    if (at != filePosition) {
        if (file.pubseekpos(static_cast<std::streamoff>(at), std::ios::in) == -1)
            return 0;
        filePosition = at;
    }
    const auto got = file.sgetn(into, static_cast<std::streamsize>(count));
    if (got <= 0)
        return 0;
    filePosition += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

ServedFile::Reader::int_type ServedFile::Reader::underflow() {
    const std::size_t got = file.take(area.data(), area.size());
    if (got == 0)
        return traits_type::eof();
    setg(area.data(), area.data(), area.data() + got);
    return traits_type::to_int_type(area[0]);
}

std::streamsize ServedFile::Reader::xsgetn(char* data, std::streamsize count) {
    const auto buffered = std::min<std::streamsize>(count, egptr() - gptr());
    std::memcpy(data, gptr(), static_cast<std::size_t>(buffered));
    setg(eback(), gptr() + buffered, egptr());
    if (buffered == count)
        return count;
    // The rest straight from the file's buffer, or from the file for a long read.
    return buffered + static_cast<std::streamsize>(
                          file.take(data + buffered, static_cast<std::size_t>(count - buffered)));
}

ServedFile::Reader::pos_type ServedFile::Reader::seekoff(off_type offset, std::ios::seekdir from,
                                                         std::ios::openmode mode) {
    // The area's unread bytes are already counted in at: with at 4096 and 1000 of them left, the
    // caller stands at 3096.
    const auto here = static_cast<off_type>(file.at) - (egptr() - gptr());
    const off_type base = from == std::ios::beg   ? 0
                          : from == std::ios::cur ? here
                                                  : static_cast<off_type>(file.size);
    // A mere position query returns here because seekpos would discard the unread bytes.
    if (from == std::ios::cur && offset == 0)
        return {here};
    return seekpos(pos_type(base + offset), mode);
}

ServedFile::Reader::pos_type ServedFile::Reader::seekpos(pos_type position, std::ios::openmode) {
    const auto to = static_cast<off_type>(position);
    // A refused position changes nothing; size itself is accepted, as the end.
    if (to < 0 || static_cast<std::uint64_t>(to) > file.size)
        return {off_type(-1)};
    file.at = static_cast<std::uint64_t>(to);
    discard();
    return position;
}

} // namespace tovra::detail
