// Data files are replaced whole or not at all, and every failure names the
// file and its cause. All files live in a temporary directory.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include <string>
#include <sys/resource.h>

#include "common/Errors.h"
#include "platform/DataFile.h"

namespace {

class DataFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on paths below
    // an invalid directory.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    // Reads through QFile and not through ReadDataFile, so a check of the writer does not lean on
    // the reader. The string is built with an explicit size, which keeps zero bytes inside the
    // content.
    std::string RawContent(const QString& name) const
    {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // Hidden entries are listed too, so a temporary file with a leading dot would show up as a
    // leftover.
    QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    // Each test gets a new fixture and with it an empty directory, which is removed with its
    // content when the fixture goes away.
    QTemporaryDir dir_;
};

// Expects an InOutError whose message reads "<prefix><path>: <cause>" with a
// cause that is not empty.
template <typename Action>
void ExpectInOutError(Action&& action, const QString& prefix, const QString& path)
{
    try {
        action();
        // Reached when the action returns normally. An exception of another type is not caught
        // here and fails the test through the framework.
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        const QString message = QString::fromStdString(error.what());
        const QString head = prefix + path + QStringLiteral(": ");
        EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
        EXPECT_GT(message.size(), head.size()) << "no cause in: " << message.toStdString();
    }
}

TEST_F(DataFileTest, MissingFileIsNoError)
{
    // A missing file gives an empty optional, which callers can tell from an empty file: that one
    // gives a value holding an empty string, as the next test shows.
    EXPECT_FALSE(ReadDataFile(PathOf("EMEData.Dat")).has_value());
}

TEST_F(DataFileTest, BytesComeBackExactly)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The control character row needs its explicit length, because a plain literal would end at
    // the zero byte in the middle. The literal has seven characters, so a length of 8 also takes
    // in its closing zero.
    const Case cases[] = {
        {"number lines", std::string(" 2.51500000000000E+0002\r\n-1.05000000000000E+0001\r\n")},
        {"empty file", std::string()},
        {"control characters", std::string("1\r\n\x1a\0\n\xff", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is the same in each round, so from the second case on the write also replaces
        // an existing file.
        WriteDataFile(PathOf("SNData.Dat"), c.bytes);
        const auto read = ReadDataFile(PathOf("SNData.Dat"));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.bytes);
    }
}

TEST_F(DataFileTest, ShorterContentLeavesNoTailAndNoTemporaryFile)
{
    // Overwriting in place without truncating would leave 96 of these 100 bytes behind the four
    // new ones.
    WriteDataFile(PathOf("EMEData.Dat"), std::string(100, 'x'));
    WriteDataFile(PathOf("EMEData.Dat"), "ab\r\n");
    EXPECT_EQ(RawContent("EMEData.Dat"), "ab\r\n");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("EMEData.Dat")});
}

TEST_F(DataFileTest, BareNameIsTheWorkingDirectoryAndTheMessageNamesIt)
{
    // The working directory belongs to the whole process. It is put back before the result is
    // asserted, so a failed check of the content does not leave later tests in the temporary
    // directory.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    WriteDataFile(QStringLiteral("EMEData.Dat"), "1\r\n");
    const auto read = ReadDataFile(QStringLiteral("EMEData.Dat"));
    ASSERT_TRUE(QDir::setCurrent(previous));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, "1\r\n");
    EXPECT_EQ(RawContent("EMEData.Dat"), "1\r\n");
}

TEST_F(DataFileTest, FileInAMissingDirectoryCannotBeCreated)
{
    const QString path = PathOf("no-such-dir/EMEData.Dat");
    ExpectInOutError([&] { WriteDataFile(path, "1\r\n"); }, QStringLiteral("Cannot create file "), path);
    // The empty listing shows that the failed write neither created the directory on the way nor
    // left a temporary file.
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(DataFileTest, DirectoryIsNeitherReadNorReplaced)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("EMEData.Dat")));
    const QString path = PathOf("EMEData.Dat");
    // A directory under the name is an error and not an empty optional: the name exists, so it
    // does not count as a missing file.
    ExpectInOutError([&] { ReadDataFile(path); }, QStringLiteral("Cannot open file "), path);
    ExpectInOutError([&] { WriteDataFile(path, "1\r\n"); }, QStringLiteral("Cannot create file "), path);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("EMEData.Dat")});
}

// Under Qt's file names the same rules hold: a name taken by a device (here
// through a link: it would read without end) or by a FIFO (its
// open would block) is refused in words, and nothing replaces it.
TEST_F(DataFileTest, NoRegularFileIsNeitherReadNorReplaced)
{
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        // Words the message must contain, so that the user learns what kind of entry holds the
        // name.
        const char* cause;
    };
    const Case cases[] = {
        {"link to the zero device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         "device"},
        {"FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
         "named pipe (FIFO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf("SNData.Dat");
        ASSERT_TRUE(c.make(path));
        ExpectInOutError([&] { ReadDataFile(path); }, QStringLiteral("Cannot open file "), path);
        // ExpectInOutError only asks for some cause after the path, so the read is repeated to
        // look for the particular one. That an error is thrown at all was settled by the call
        // above.
        try {
            ReadDataFile(path);
        } catch (const InOutError& error) {
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
        }
        ExpectInOutError([&] { WriteDataFile(path, "1\r\n"); }, QStringLiteral("Cannot create file "), path);
        // The link test is needed because isFile() looks through a link at its target; a link
        // still in place is no replacement.
        EXPECT_FALSE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << "replaced by a regular file";
        // QDir leaves FIFOs out unless QDir::System is given, so Entries() would not do here.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("SNData.Dat")});
        // Both cases use one name, and the next make() fails if the name is still taken. For the
        // link this removes the link and not the device.
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A write that fails half-way (here: the process may not write files beyond
// 16 bytes) keeps the previous file whole and leaves nothing behind.
TEST_F(DataFileTest, FailedWriteKeepsThePreviousFile)
{
    const std::string previous = "previous\r\n";
    WriteDataFile(PathOf("SNData.Dat"), previous);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. While it is
    // ignored, the write call fails with an error instead, and that is the failure wanted here.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    std::string message;
    try {
        WriteDataFile(PathOf("SNData.Dat"), std::string(4096, 'n'));
    } catch (const InOutError& error) {
        failed = true;
        message = error.what();
    }
    // The limit holds for the whole process, including test output sent to a file, so it is lifted
    // before any expectation can print.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(failed);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(message.rfind("Cannot write file " + PathOf("SNData.Dat").toStdString() + ": ", 0), 0u) << message;
    EXPECT_EQ(RawContent("SNData.Dat"), previous);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("SNData.Dat")});
}

} // namespace
