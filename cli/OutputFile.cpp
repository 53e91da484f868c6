#include "cli/OutputFile.h"

#include "cli/CliError.h"
#include "common/TextFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Cause(int error)
{
    return std::strerror(error);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int SystemRenameNoReplace(const char* from, const char* to)
{
#if defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#elif defined(SYS_renameat2)
    constexpr unsigned NoReplace = 1; // RENAME_NOREPLACE of <linux/fs.h>
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, NoReplace));
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

// The answers of a file system that lacks a way of publishing, as opposed to
// a failure of the publishing itself.
bool LinkUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

bool RenameNoReplaceUnsupported(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// The temporary file a signal handler removes. Only one OutputFile at a time
// arms the handler; the buffer is written while the signals are blocked and
// cleared only after the previous handlers are back.
constexpr int RemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char SignalTemporary[PATH_MAX];
struct sigaction PreviousActions[std::size(RemovingSignals)];
bool Installed[std::size(RemovingSignals)];
bool Armed = false;

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    ::unlink(SignalTemporary);
    // SA_RESETHAND gave the signal its default action back: raised again, it
    // ends the process as it would have ended without the handler.
    ::raise(signal);
}

// Blocks the removing signals for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : RemovingSignals) {
            sigaddset(&set, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Call with the signals blocked.
bool ArmSignals(const std::string& temporary)
{
    if (Armed || temporary.size() >= sizeof SignalTemporary) {
        return false;
    }
    std::memcpy(SignalTemporary, temporary.c_str(), temporary.size() + 1);
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(RemovingSignals); ++i) {
        struct sigaction previous {};
        ::sigaction(RemovingSignals[i], nullptr, &previous);
        // A signal the program was started to ignore (nohup) stays ignored.
        Installed[i] =
            previous.sa_handler != SIG_IGN && ::sigaction(RemovingSignals[i], &action, &PreviousActions[i]) == 0;
    }
    Armed = true;
    return true;
}

void DisarmSignals()
{
    for (std::size_t i = 0; i < std::size(RemovingSignals); ++i) {
        if (Installed[i]) {
            ::sigaction(RemovingSignals[i], &PreviousActions[i], nullptr);
            Installed[i] = false;
        }
    }
    SignalTemporary[0] = '\0';
    Armed = false;
}

} // namespace

PublishSteps PublishSteps::System()
{
    return {[](const char* from, const char* to) { return ::link(from, to); }, SystemRenameNoReplace};
}

OutputFile::OutputFile(const std::filesystem::path& path, bool replace, PublishSteps steps)
    : path_(path)
    , target_(path)
    , replace_(replace)
    , steps_(std::move(steps))
{
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0) {
        struct stat info = own;
        if (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &info) != 0) {
            throw WorkError("--output: " + path.string() + " is a link to a file that does not exist");
        }
        if (!S_ISREG(info.st_mode)) {
            throw WorkError("--output: " + path.string() + " exists and is not a regular file");
        }
        if (!replace) {
            throw WorkError("--output: " + path.string() + " exists (--force replaces it)");
        }
        if (S_ISLNK(own.st_mode)) {
            // Replace what the link leads to and keep the link, as the data
            // files do.
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved) == nullptr) {
                throw WorkError("--output: cannot follow " + path.string() + ": " + Cause(errno));
            }
            target_ = resolved;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw WorkError("--output: cannot create " + path.string() + ": " + Cause(errno));
    }

    // Temporaries of runs that were killed outright; one of a run still
    // writing is locked and stays.
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    RemoveStaleTemporaryFiles(directory.string(), {target_.filename().string()});

    std::string pattern = target_.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    {
        // A signal between the creation and the arming would leave the file.
        SignalsBlocked blocked;
        lock_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (lock_ < 0) {
            throw WorkError("--output: cannot create a file beside " + path.string() + ": " + Cause(errno));
        }
        temporary_ = name.data();
        removesOnSignal_ = ArmSignals(temporary_.string());
    }
    ::flock(lock_, LOCK_EX);
    if (::fchmod(lock_, mode) != 0) {
        const int error = errno;
        Release();
        ::unlink(temporary_.c_str());
        throw WorkError("--output: cannot create a file beside " + path.string() + ": " + Cause(error));
    }
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        ::unlink(temporary_.c_str());
        Release();
        throw WorkError("--output: cannot write " + temporary_.string());
    }
}

OutputFile::~OutputFile()
{
    if (!committed_) {
        stream_.close();
        ::unlink(temporary_.c_str());
        Release();
    }
}

void OutputFile::Release()
{
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
    if (removesOnSignal_) {
        DisarmSignals();
        removesOnSignal_ = false;
    }
}

void OutputFile::Commit()
{
    const std::string failure = "--output: cannot write " + path_.string();
    errno = 0;
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    int error = errno;
    stream_.close();
    if (!written || stream_.fail()) {
        throw WriteError(failure, error != 0 ? error : errno);
    }
    // By name: a writer that opened the file itself may have replaced it.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw WriteError(failure, error);
    }
    ::close(fd);
    Publish();
    committed_ = true;
    Release();
    // Make the new name durable; a directory that refuses fsync loses
    // nothing that was not already at risk.
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void OutputFile::Publish()
{
    if (replace_) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw WriteError("--output: cannot write " + path_.string(), errno);
        }
        return;
    }
    PublishWithoutReplacing();
}

void OutputFile::PublishWithoutReplacing()
{
    const std::string failure = "--output: cannot write " + path_.string();
    const std::string exists = "--output: " + path_.string() + " exists (--force replaces it)";
    // A link fails rather than replace a file that appeared meanwhile.
    if (steps_.Link(temporary_.c_str(), target_.c_str()) == 0) {
        ::unlink(temporary_.c_str());
        return;
    }
    int error = errno;
    if (error == EEXIST) {
        throw WorkError(exists);
    }
    if (!LinkUnsupported(error)) {
        throw WriteError(failure, error);
    }
    // No hard links here (FAT, exFAT, some network mounts).
    if (steps_.RenameNoReplace(temporary_.c_str(), target_.c_str()) == 0) {
        return;
    }
    error = errno;
    if (error == EEXIST) {
        throw WorkError(exists);
    }
    if (!RenameNoReplaceUnsupported(error)) {
        throw WriteError(failure, error);
    }
    // Last resort: create the file exclusively and copy the bytes over.
    const int out = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        error = errno;
        throw error == EEXIST ? WorkError(exists) : WriteError(failure, error);
    }
    const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    auto fail = [&](int cause) {
        if (in >= 0) {
            ::close(in);
        }
        ::close(out);
        ::unlink(target_.c_str());
        throw WriteError(failure, cause);
    };
    if (in < 0) {
        fail(errno);
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(errno);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                fail(put < 0 ? errno : EIO);
            }
            done += put;
        }
    }
    if (::fsync(out) != 0) {
        fail(errno);
    }
    ::close(in);
    if (::close(out) != 0) {
        error = errno;
        ::unlink(target_.c_str());
        throw WriteError(failure, error);
    }
    ::unlink(temporary_.c_str());
}
