// The --output file: permissions of new and replaced files, links, the
// temporaries of killed runs, and publishing where the file system lacks
// hard links.

#include "cli/CliError.h"
#include "cli/OutputFile.h"

#include "ScratchDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Names = std::set<std::string>;

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the process's umask for a scope.
class Umask {
public:
    explicit Umask(mode_t mask)
        : previous_(::umask(mask))
    {
    }
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

void WriteAndCommit(const std::string& path, bool replace, const std::string& bytes,
                    PublishSteps steps = PublishSteps::System())
{
    OutputFile file(path, replace, std::move(steps));
    file.Stream() << bytes;
    file.Commit();
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }
    ScratchDirectory dir;
};

TEST_F(OutputFileTest, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode)
{
    const struct {
        mode_t Umask;
        std::optional<mode_t> Existing; ///< mode of the file replaced, none for a new file
        mode_t Expected;
    } cases[] = {
        {022, std::nullopt, 0644}, {002, std::nullopt, 0664}, {077, std::nullopt, 0600},
        {022, 0600, 0600},         {022, 0640, 0640},         {077, 0664, 0664},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Umask) + " " + std::to_string(c.Existing.value_or(0)));
        const std::string path = dir.PathOf("moon.csv");
        ::unlink(path.c_str());
        Umask mask(c.Umask);
        if (c.Existing) {
            ASSERT_TRUE(dir.Write("moon.csv", "old"));
            ASSERT_EQ(::chmod(path.c_str(), *c.Existing), 0);
        }
        WriteAndCommit(path, c.Existing.has_value(), "new");
        EXPECT_EQ(ModeOf(path), c.Expected);
        EXPECT_EQ(dir.Read("moon.csv"), "new");
        EXPECT_EQ(dir.Entries(), Names{"moon.csv"});
    }
}

TEST_F(OutputFileTest, ALinkToARegularFileHasItsTargetReplaced)
{
    ASSERT_TRUE(dir.Write("target.csv", "old"));
    ASSERT_EQ(::chmod(dir.PathOf("target.csv").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("target.csv", dir.PathOf("moon.csv").c_str()), 0);

    EXPECT_THROW(WriteAndCommit(dir.PathOf("moon.csv"), false, "new"), WorkError);
    EXPECT_EQ(dir.Read("target.csv"), "old");

    WriteAndCommit(dir.PathOf("moon.csv"), true, "new");
    struct stat link {};
    ASSERT_EQ(::lstat(dir.PathOf("moon.csv").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(dir.Read("target.csv"), "new");
    EXPECT_EQ(ModeOf(dir.PathOf("target.csv")), 0600u);
    EXPECT_EQ(dir.Entries(), (Names{"moon.csv", "target.csv"}));
}

TEST_F(OutputFileTest, LinksThatLeadNowhereOrToNoRegularFileAreRefused)
{
    ASSERT_EQ(::symlink("missing.csv", dir.PathOf("dangling.csv").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("folder", dir.PathOf("folder.csv").c_str()), 0);
    const struct {
        const char* Name;
        std::string Message;
    } cases[] = {
        {"dangling.csv", "--output: " + dir.PathOf("dangling.csv") + " is a link to a file that does not exist"},
        {"folder.csv", "--output: " + dir.PathOf("folder.csv") + " exists and is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            OutputFile file(dir.PathOf(c.Name), true);
            ADD_FAILURE() << "accepted";
        } catch (const WorkError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
    EXPECT_EQ(dir.Entries(), (Names{"dangling.csv", "folder", "folder.csv"}));
}

// A run killed outright leaves its temporary file; the next run for the same
// name removes it, but not one that a run still writing holds locked, nor
// files of other names.
TEST_F(OutputFileTest, TemporariesOfKilledRunsAreRemovedByTheNextRun)
{
    const Names stale{"moon.csv.a1B2c3", "moon.csv.XyZ789"};
    const Names others{"moon.csv.bak", "moon.csv.abcdefg", "sun.csv.a1B2c3"};
    for (const std::string& name : stale) {
        ASSERT_TRUE(dir.Write(name, "partial"));
    }
    for (const std::string& name : others) {
        ASSERT_TRUE(dir.Write(name, "keep"));
    }
    ASSERT_TRUE(dir.Write("moon.csv.Busy12", "being written"));
    const int writer = ::open(dir.PathOf("moon.csv.Busy12").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    WriteAndCommit(dir.PathOf("moon.csv"), false, "rows");
    ::close(writer);

    Names expected = others;
    expected.insert({"moon.csv", "moon.csv.Busy12"});
    EXPECT_EQ(dir.Entries(), expected);
    EXPECT_EQ(dir.Read("moon.csv"), "rows");
}

// While a file is written, its temporary file is locked, so that a second run
// for the same name does not take it for a stale one.
TEST_F(OutputFileTest, ATemporaryBeingWrittenIsLocked)
{
    OutputFile file(dir.PathOf("moon.csv"), false);
    const int other = ::open(file.TemporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(other);
}

int Refuse(int error)
{
    errno = error;
    return -1;
}

// Where hard links are not supported the file is renamed into place, and
// where that cannot refuse an existing name it is created exclusively; each
// way publishes the bytes whole, leaves no temporary and never replaces a
// file that appeared meanwhile.
TEST_F(OutputFileTest, PublishingFallsBackWhereHardLinksAreNotSupported)
{
    int renames = 0;
    auto system = PublishSteps::System();
    auto countedRename = [&](const char* from, const char* to) {
        ++renames;
        return system.RenameNoReplace(from, to);
    };
    const struct {
        const char* Name;
        PublishSteps Steps;
        int Renames; ///< calls of the rename step
    } cases[] = {
        {"hard links", PublishSteps::System(), 0},
        {"no hard links (EPERM)", {[](const char*, const char*) { return Refuse(EPERM); }, countedRename}, 1},
        {"no hard links (EOPNOTSUPP)", {[](const char*, const char*) { return Refuse(EOPNOTSUPP); }, countedRename}, 1},
        {"neither links nor a rename that refuses",
         {[](const char*, const char*) { return Refuse(EPERM); },
          [&](const char*, const char*) {
              ++renames;
              return Refuse(EINVAL);
          }},
         1},
    };
    const std::string rows(200000, 'r'); // more than one copy buffer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.PathOf("moon.csv");
        ::unlink(path.c_str());
        renames = 0;
        {
            Umask mask(027);
            WriteAndCommit(path, false, rows, c.Steps);
        }
        EXPECT_EQ(renames, c.Renames);
        EXPECT_EQ(dir.Read("moon.csv"), rows);
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(dir.Entries(), Names{"moon.csv"});

        // A file that appears while the rows are written is never replaced.
        ::unlink(path.c_str());
        {
            OutputFile file(path, false, c.Steps);
            file.Stream() << rows;
            ASSERT_TRUE(dir.Write("moon.csv", "theirs"));
            try {
                file.Commit();
                ADD_FAILURE() << "replaced";
            } catch (const WorkError& error) {
                EXPECT_EQ(error.what(), "--output: " + path + " exists (--force replaces it)");
            }
        }
        EXPECT_EQ(dir.Read("moon.csv"), "theirs");
        EXPECT_EQ(dir.Entries(), Names{"moon.csv"});
    }
}

TEST_F(OutputFileTest, APublishingStepThatFailsOtherwiseNamesTheCause)
{
    const PublishSteps steps{[](const char*, const char*) { return Refuse(EPERM); },
                             [](const char*, const char*) { return Refuse(EIO); }};
    try {
        WriteAndCommit(dir.PathOf("moon.csv"), false, "rows", steps);
        ADD_FAILURE() << "published";
    } catch (const WorkError& error) {
        EXPECT_EQ(error.what(), "--output: cannot write " + dir.PathOf("moon.csv") + ": Input/output error");
    }
    EXPECT_EQ(dir.Entries(), Names{});
}

} // namespace
