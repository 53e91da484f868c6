#include "cli/OutputFile.h"

#include "cli/CliError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Cause(int error)
{
    return std::strerror(error);
}

} // namespace

OutputFile::OutputFile(const std::filesystem::path& path, bool replace) : path_(path), replace_(replace)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            throw WorkError("--output: " + path.string() + " exists and is not a regular file");
        }
        if (!replace) {
            throw WorkError("--output: " + path.string() + " exists (--force replaces it)");
        }
    }
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw WorkError("--output: cannot create a file beside " + path.string() + ": " + Cause(errno));
    }
    ::fchmod(fd, 0644 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }());
    ::close(fd);
    temporary_ = name.data();
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        ::unlink(temporary_.c_str());
        throw WorkError("--output: cannot write " + temporary_.string());
    }
}

OutputFile::~OutputFile()
{
    if (!committed_) {
        stream_.close();
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::Commit()
{
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail()) {
        throw WorkError("--output: cannot write " + path_.string());
    }
    const int fd = ::open(temporary_.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw WorkError("--output: cannot write " + path_.string() + ": " + Cause(error));
    }
    ::close(fd);
    if (replace_) {
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            throw WorkError("--output: cannot write " + path_.string() + ": " + Cause(errno));
        }
    } else {
        // A link fails rather than replace a file that appeared meanwhile.
        if (::link(temporary_.c_str(), path_.c_str()) != 0) {
            const int error = errno;
            throw WorkError("--output: " + path_.string()
                            + (error == EEXIST ? " exists (--force replaces it)" : ": " + Cause(error)));
        }
        ::unlink(temporary_.c_str());
    }
    committed_ = true;
}
