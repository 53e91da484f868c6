#pragma once

#include <streambuf>
#include <vector>

// A stream buffer onto a file descriptor (the program's stdout) that keeps
// the cause of a failed write: a stream only says that it failed, and errno
// is long overwritten by the time the failure is reported.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int fd);
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // errno of the first write that failed; 0 while none has.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool WriteAll(const char* bytes, std::size_t count);
    bool Drain();

    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
};
