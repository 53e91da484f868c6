// Data files are read only when they are regular files of a sane size,
// replaced whole or not at all, and every failure names the file and its
// cause. All files live in a scratch directory.
#include "common/TextFile.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "ScratchDirectory.h"
#include "common/Errors.h"

namespace {

using Names = std::set<std::string>;

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }
    std::string PathOf(const std::string& name) const { return dir.PathOf(name); }

    ScratchDirectory dir;
};

// The message of the InOutError action raises, or "" with a failure when it
// raises none.
template <typename Action>
std::string InOutMessage(Action&& action)
{
    try {
        action();
    } catch (const InOutError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no InOutError";
    return {};
}

// Expects "<head><path>: <cause>" where the cause holds expectedCause.
void ExpectMessage(const std::string& message, const std::string& head, const std::string& path,
                   const std::string& expectedCause)
{
    const std::string start = head + path + ": ";
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    EXPECT_NE(message.find(expectedCause, start.size()), std::string::npos) << message;
}

TEST_F(TextFileTest, MissingFileIsNoError)
{
    EXPECT_FALSE(ReadTextFile(PathOf("EMEData.Dat")).has_value());
}

TEST_F(TextFileTest, BytesComeBackExactly)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"number lines", std::string(" 2.51500000000000E+0002\r\n-1.05000000000000E+0001\r\n")},
        {"empty file", std::string()},
        {"control characters", std::string("1\r\n\x1a\0\n\xff", 8)},
        {"exactly at the limit", std::string(TextFileSizeLimit, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTextFile(PathOf("SNData.Dat"), c.bytes);
        const auto read = ReadTextFile(PathOf("SNData.Dat"));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.bytes);
        EXPECT_EQ(dir.Entries(), Names{"SNData.Dat"});
    }
}

TEST_F(TextFileTest, ShorterContentLeavesNoTail)
{
    WriteTextFile(PathOf("EMEData.Dat"), std::string(100, 'x'));
    WriteTextFile(PathOf("EMEData.Dat"), "ab\r\n");
    EXPECT_EQ(dir.Read("EMEData.Dat"), "ab\r\n");
    EXPECT_EQ(dir.Entries(), Names{"EMEData.Dat"});
}

TEST_F(TextFileTest, FileBeyondTheLimitIsRefused)
{
    const std::string path = PathOf("EMEData.Dat");
    ASSERT_TRUE(dir.Write("EMEData.Dat", std::string(101, '1')));
    ExpectMessage(InOutMessage([&] { ReadTextFile(path, 100); }), "Cannot read file ", path, "larger than 100 bytes");
    ExpectMessage(InOutMessage([&] { ReadTextFile(path, 64); }), "Cannot read file ", path, "larger than 64 bytes");
    ASSERT_TRUE(dir.Write("EMEData.Dat", std::string(TextFileSizeLimit + 1, '1')));
    ExpectMessage(InOutMessage([&] { ReadTextFile(path); }), "Cannot read file ", path, "larger than 64 KiB");
    EXPECT_EQ(ReadTextFile(path, TextFileSizeLimit + 1).value_or("").size(), TextFileSizeLimit + 1);
}

// Whatever takes a data file's name without being a regular file is neither
// read (a device would feed bytes for ever, a FIFO would block) nor replaced.
TEST_F(TextFileTest, NameTakenByWhatIsNoRegularFile)
{
    struct Case {
        const char* name;
        bool (*make)(const std::string& path);
        const char* readCause;
        const char* writeCause;
        mode_t type; // what stays at the name (after lstat)
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, "Is a directory",
         "Is a directory", S_IFDIR},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "named pipe (FIFO)",
         "named pipe (FIFO)", S_IFIFO},
        {"link to a device", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }, "device",
         "link to something that is not a regular file", S_IFLNK},
        {"link to a directory", [](const std::string& p) { return ::symlink("/", p.c_str()) == 0; },
         "Is a directory", "link to something that is not a regular file", S_IFLNK},
        {"dangling link", [](const std::string& p) { return ::symlink((p + "-gone").c_str(), p.c_str()) == 0; },
         "link to a file that does not exist", "link to a file that does not exist", S_IFLNK},
        {"socket",
         [](const std::string& p) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (p.size() >= sizeof address.sun_path) {
                 return false;
             }
             p.copy(address.sun_path, p.size());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "socket", "socket", S_IFSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("EMEData.Dat");
        ASSERT_TRUE(c.make(path));
        ExpectMessage(InOutMessage([&] { ReadTextFile(path); }), "Cannot open file ", path, c.readCause);
        ExpectMessage(InOutMessage([&] { WriteTextFile(path, "1\r\n"); }), "Cannot create file ", path, c.writeCause);
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.type);
        EXPECT_EQ(dir.Entries(), Names{"EMEData.Dat"}) << "nothing created beside it";
        std::filesystem::remove_all(path);
    }
}

// A link to a regular file is read through, and a save replaces the file it
// leads to and keeps the link.
TEST_F(TextFileTest, LinkToARegularFileIsFollowedAndKept)
{
    ASSERT_EQ(::mkdir(PathOf("data").c_str(), 0755), 0);
    ASSERT_TRUE(dir.Write("data/stations", "old\r\n"));
    ASSERT_EQ(::symlink("data/stations", PathOf("EMEData.Dat").c_str()), 0);

    EXPECT_EQ(ReadTextFile(PathOf("EMEData.Dat")), "old\r\n");
    WriteTextFile(PathOf("EMEData.Dat"), "new\r\n");

    struct stat link {};
    ASSERT_EQ(::lstat(PathOf("EMEData.Dat").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(dir.Read("data/stations"), "new\r\n");
    EXPECT_EQ(dir.Entries(), (Names{"EMEData.Dat", "data"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("data")), std::filesystem::directory_iterator()), 1)
        << "no temporary file left beside the target";
}

TEST_F(TextFileTest, FileInAMissingDirectoryCannotBeCreated)
{
    const std::string path = PathOf("no-such-dir/EMEData.Dat");
    ExpectMessage(InOutMessage([&] { WriteTextFile(path, "1\r\n"); }), "Cannot create file ", path,
                  "No such file or directory");
    EXPECT_TRUE(dir.Entries().empty());
}

// A write the system refuses half-way (here: no file of this process may
// grow beyond 16 bytes, as on a full disk) names the cause, keeps the
// previous file byte for byte and leaves no temporary file.
TEST_F(TextFileTest, FailedWriteKeepsThePreviousFile)
{
    const std::string previous = "previous\r\n";
    WriteTextFile(PathOf("SNData.Dat"), previous);
    std::string message;
    {
        FileSizeLimit limit(16);
        message = InOutMessage([&] { WriteTextFile(PathOf("SNData.Dat"), std::string(4096, 'n')); });
    }
    ExpectMessage(message, "Cannot write file ", PathOf("SNData.Dat"), "File too large");
    EXPECT_EQ(dir.Read("SNData.Dat"), previous);
    EXPECT_EQ(dir.Entries(), Names{"SNData.Dat"});
}

// A replaced file keeps its permissions; a new one gets the usual ones (the
// temporary file's private mode must not leak into the data file).
TEST_F(TextFileTest, PermissionsAreThoseOfAnOrdinaryFile)
{
    const mode_t mask = ::umask(022);
    WriteTextFile(PathOf("new.Dat"), "1\r\n");
    ASSERT_TRUE(dir.Write("kept.Dat", "1\r\n"));
    ASSERT_EQ(::chmod(PathOf("kept.Dat").c_str(), 0640), 0);
    WriteTextFile(PathOf("kept.Dat"), "2\r\n");
    ::umask(mask);

    struct stat created {};
    struct stat kept {};
    ASSERT_EQ(::stat(PathOf("new.Dat").c_str(), &created), 0);
    ASSERT_EQ(::stat(PathOf("kept.Dat").c_str(), &kept), 0);
    EXPECT_EQ(created.st_mode & 07777, 0644u);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
}

TEST(TemporaryName, OnlyOurOwnNaming)
{
    struct Case {
        const char* candidate;
        bool ours;
    };
    const Case cases[] = {
        {"EMEData.Dat.a1B2c3", true},  {"EMEData.Dat.ZZZZZZ", true},  {"EMEData.Dat.abcde", false},
        {"EMEData.Dat.abcdefg", false}, {"EMEData.Dat.ab-de_", false}, {"EMEData.Dat_abcdef", false},
        {"EMEData.Dat", false},        {"XEMEData.Dat.abcdef", false}, {"EMEData.Da.abcdef", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(IsTemporaryNameOf(c.candidate, "EMEData.Dat"), c.ours);
    }
}

// A save killed after its temporary file exists (here by the signal for a
// file beyond the size limit, whose default action ends the process) leaves
// a file the start-up clean-up recognises and removes.
TEST_F(TextFileTest, SaveKilledHalfWayLeavesWhatTheCleanUpRemoves)
{
    ASSERT_TRUE(dir.Write("SNData.Dat", "previous\r\n"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit none{};
        ::getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            WriteTextFile(PathOf("SNData.Dat"), "new\r\n");
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    const Names left = dir.Entries();
    ASSERT_EQ(left.size(), 2u);
    const std::string temporary = *std::next(left.begin()); // "SNData.Dat" sorts first
    EXPECT_TRUE(IsTemporaryNameOf(temporary, "SNData.Dat")) << temporary;
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path(), {"EMEData.Dat", "SNData.Dat"}), std::vector<std::string>{temporary});
    EXPECT_EQ(dir.Entries(), Names{"SNData.Dat"});
    EXPECT_EQ(dir.Read("SNData.Dat"), "previous\r\n");
}

TEST_F(TextFileTest, StaleTemporaryFilesOfOurNamingAreRemoved)
{
    const Names stale{"EMEData.Dat.a1B2c3", "SNData.Dat.XyZ123"};
    const Names kept{"EMEData.Dat", "SNData.Dat", "EMEData.Dat.abc", "EMEData.Dat.abcdefg",
                     "Other.Dat.abcdef", "SNData.Dat.ab-cde", "notes.txt"};
    for (const std::string& name : stale) {
        ASSERT_TRUE(dir.Write(name, "1\r\n"));
    }
    for (const std::string& name : kept) {
        ASSERT_TRUE(dir.Write(name, "1\r\n"));
    }
    // A directory and a link of our naming are not our temporary files.
    ASSERT_EQ(::mkdir(PathOf("SNData.Dat.dir123").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("notes.txt", PathOf("EMEData.Dat.link12").c_str()), 0);
    // A temporary file its writer holds locked is a write in progress.
    ASSERT_TRUE(dir.Write("SNData.Dat.Lock12", "1\r\n"));
    const int writer = ::open(PathOf("SNData.Dat.Lock12").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    const std::vector<std::string> removed = RemoveStaleTemporaryFiles(dir.Path(), {"EMEData.Dat", "SNData.Dat"});
    ::close(writer);

    EXPECT_EQ(Names(removed.begin(), removed.end()), stale);
    Names remaining = kept;
    remaining.insert({"SNData.Dat.dir123", "EMEData.Dat.link12", "SNData.Dat.Lock12"});
    EXPECT_EQ(dir.Entries(), remaining);
    EXPECT_EQ(dir.Read("notes.txt"), "1\r\n");
}

TEST(StaleTemporaryFiles, MissingDirectoryRemovesNothing)
{
    EXPECT_TRUE(RemoveStaleTemporaryFiles("/nonexistent-quelmar-directory", {"EMEData.Dat"}).empty());
}

} // namespace
