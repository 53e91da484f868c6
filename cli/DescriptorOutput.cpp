/*
 * Collects stream output in a 64 KiB buffer and passes it to a file descriptor with write(2).
 * Single characters come in through overflow and blocks through xsputn, and both end in Drain and
 * WriteAll. The first failure is kept in error_, and from then on WriteAll refuses without
 * touching the descriptor.
 */
#include "cli/DescriptorOutput.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr std::size_t BufferSize = 1 << 16;

} // namespace

DescriptorOutput::DescriptorOutput(int fd)
    : fd_(fd)
    , buffer_(BufferSize)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput()
{
    // Sends what is still buffered. The result has nowhere to go here, so a caller who wants to
    // know of a failure must flush and ask Error() before destruction.
    Drain();
}

bool DescriptorOutput::WriteAll(const char* bytes, std::size_t count)
{
    if (error_ != 0) {
        return false;
    }
    while (count > 0) {
        const ssize_t put = ::write(fd_, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in for it and error_ cannot stay
            // 0 after a failure.
            error_ = put < 0 ? errno : EIO;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool DescriptorOutput::Drain()
{
    const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The buffer is emptied even when the write failed, so its bytes are dropped and not tried
    // again.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c)
{
    if (!Drain()) {
        return traits_type::eof();
    }
    // An eof argument asks for a flush without a character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count)
{
    const std::size_t size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), bytes, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // Larger than the room left: what is buffered, then the bytes directly.
    if (!Drain() || !WriteAll(bytes, size)) {
        return 0;
    }
    return count;
}

int DescriptorOutput::sync()
{
    return Drain() ? 0 : -1;
}
