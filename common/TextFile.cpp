#include "common/TextFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Errors.h"

namespace {

[[noreturn]] void Fail(const char* action, const std::string& path, const std::string& cause)
{
    throw InOutError(std::string("Cannot ") + action + " file " + path + ": " + cause);
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// What a name that is not a regular file is, in the user's words.
std::string NotARegularFile(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "Is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "it is a named pipe (FIFO), not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a regular file";
    }
    return "it is not a regular file";
}

constexpr const char* DanglingLink = "it is a link to a file that does not exist";

std::string LimitText(std::size_t limit)
{
    if (limit % 1024 == 0) {
        return std::to_string(limit / 1024) + " KiB";
    }
    return std::to_string(limit) + " bytes";
}

// Closes a descriptor when it goes out of scope unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::size_t TemporarySuffixLength = 6;

// Creates "<path>.XXXXXX" exclusively with the usual permissions (0666 less
// the umask), so that a new data file gets the same rights as any other.
int CreateTemporaryFile(const std::string& path, std::string& temporaryPath)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporaryPath = path + '.';
        for (std::size_t i = 0; i < TemporarySuffixLength; ++i) {
            temporaryPath += Alphabet[pick(random)];
        }
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            return fd;
        }
        error = errno;
    }
    errno = error;
    return -1;
}

// The file a write to path replaces: path itself, or for a link to a regular
// file the link's final target. Raises for anything that is not to be
// replaced.
std::string ReplacedPath(const std::string& path, struct stat& existing, bool& exists)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        if (errno != ENOENT) {
            Fail("create", path, ErrnoText(errno));
        }
        exists = false;
        return path;
    }
    if (S_ISLNK(own.st_mode)) {
        if (::stat(path.c_str(), &existing) != 0) {
            Fail("create", path, errno == ENOENT ? std::string(DanglingLink) : ErrnoText(errno));
        }
        if (!S_ISREG(existing.st_mode)) {
            Fail("create", path, "it is a link to something that is not a regular file");
        }
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            Fail("create", path, ErrnoText(errno));
        }
        exists = true;
        return resolved;
    }
    if (!S_ISREG(own.st_mode)) {
        Fail("create", path, NotARegularFile(own.st_mode));
    }
    existing = own;
    exists = true;
    return path;
}

} // namespace

std::optional<std::string> ReadTextFile(const std::string& path, std::size_t limit)
{
    // Look before opening: opening a device or a FIFO can block or act.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            struct stat own {};
            if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
                Fail("open", path, DanglingLink);
            }
            return std::nullopt;
        }
        Fail("open", path, ErrnoText(error));
    }
    if (!S_ISREG(before.st_mode)) {
        Fail("open", path, NotARegularFile(before.st_mode));
    }

    // O_NONBLOCK: should a FIFO take the name between the look and the open,
    // the open returns at once and the check below refuses it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return std::nullopt; // removed between the look and the open
        }
        Fail("open", path, ErrnoText(error));
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) {
        Fail("open", path, ErrnoText(errno));
    }
    if (!S_ISREG(opened.st_mode)) {
        Fail("open", path, NotARegularFile(opened.st_mode));
    }
    const std::string tooLarge = "it is larger than " + LimitText(limit) + ", too large for a data file";
    if (static_cast<std::size_t>(opened.st_size) > limit) {
        Fail("read", path, tooLarge);
    }

    // Read up to one byte past the limit: a file that grows meanwhile is
    // still refused rather than cut.
    std::string bytes(limit + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("read", path, ErrnoText(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) {
        Fail("read", path, tooLarge);
    }
    bytes.resize(filled);
    return bytes;
}

void WriteTextFile(const std::string& path, std::string_view bytes)
{
    struct stat existing {};
    bool exists = false;
    const std::string target = ReplacedPath(path, existing, exists);

    std::string temporaryPath;
    Descriptor file(CreateTemporaryFile(target, temporaryPath));
    if (file.get() < 0) {
        Fail("create", path, ErrnoText(errno));
    }
    // From here on every failure removes the temporary file.
    auto failWrite = [&](const std::string& cause) {
        ::close(file.release());
        ::unlink(temporaryPath.c_str());
        Fail("write", path, cause);
    };

    if (exists && ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
        failWrite(ErrnoText(errno));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWrite(ErrnoText(errno));
        }
        if (put == 0) {
            failWrite("Not all data could be written");
        }
        written += static_cast<std::size_t>(put);
    }
    if (::fsync(file.get()) != 0) {
        failWrite(ErrnoText(errno));
    }
    // A failing close can be the first report of a write the disk refused.
    if (::close(file.release()) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        Fail("write", path, ErrnoText(error));
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        Fail("write", path, ErrnoText(error));
    }
    // Make the rename itself durable; a directory that refuses fsync (some
    // file systems do) loses nothing that was not already at risk.
    Descriptor directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

bool IsTemporaryNameOf(std::string_view candidate, std::string_view name)
{
    if (candidate.size() != name.size() + 1 + TemporarySuffixLength || !candidate.starts_with(name)
        || candidate[name.size()] != '.') {
        return false;
    }
    for (char c : candidate.substr(name.size() + 1)) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> RemoveStaleTemporaryFiles(const std::string& directory,
                                                   const std::vector<std::string>& names)
{
    std::vector<std::string> removed;
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return removed;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        for (const std::string& name : names) {
            if (IsTemporaryNameOf(entryName, name)) {
                candidates.emplace_back(entryName);
                break;
            }
        }
    }
    ::closedir(listing);
    for (const std::string& candidate : candidates) {
        const std::string path = directory + '/' + candidate;
        struct stat own {};
        // Only regular files: a directory or a link of that name is not ours.
        if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode)) {
            continue;
        }
        // A writer that locks its temporary file is still at work.
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            continue;
        }
        if (::unlink(path.c_str()) == 0) {
            removed.push_back(candidate);
        }
    }
    return removed;
}
