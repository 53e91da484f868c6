// The program's command line: options read into what to do and where the
// data files live, the user's data directory by the XDG rules, and entering
// the data directory on disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shell/CommandLine.h"

#include "QStringPrinter.h"

namespace {

using Action = CommandLine::Action;

// Handed to the parser as an argument, so the results do not depend on the home directory of
// whoever runs the tests.
const QString UserDir = QStringLiteral("/home/ham/.local/share/quelmar");

struct ParseCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    // Empty when the working directory is to be kept, and also for help, version and usage errors,
    // even if a directory was given on the command line.
    QString dataDirectory;
    QString errorPart; // must appear in the error text; empty when none is expected
};

TEST(CommandLineTest, ReadsTheOptions)
{
    // Some rows guard against lenient parsing: "--data" must not pass as a short form of
    // "--data-dir", and a repeated option is an error instead of the last one winning.
    const ParseCase cases[] = {
        {"no option keeps the working directory", {}, Action::Run, QString(), QString()},
        {"data dir as two words", {"--data-dir", "/srv/eme"}, Action::Run, "/srv/eme", QString()},
        {"data dir joined by =", {"--data-dir=/srv/eme"}, Action::Run, "/srv/eme", QString()},
        {"relative data dir kept as given", {"--data-dir", "stations"}, Action::Run, "stations", QString()},
        {"user data", {"--user-data"}, Action::Run, UserDir, QString()},
        {"help", {"--help"}, Action::Help, QString(), QString()},
        {"short help", {"-h"}, Action::Help, QString(), QString()},
        {"version", {"--version"}, Action::Version, QString(), QString()},
        {"short version", {"-v"}, Action::Version, QString(), QString()},
        {"help wins over a data dir", {"--data-dir", "/srv/eme", "--help"}, Action::Help, QString(), QString()},
        {"unknown option", {"--data"}, Action::UsageError, QString(), "'data'"},
        {"data dir without its value", {"--data-dir"}, Action::UsageError, QString(), "data-dir"},
        {"data dir with an empty value", {"--data-dir="}, Action::UsageError, QString(), "needs a directory"},
        {"both places", {"--user-data", "--data-dir", "/srv/eme"}, Action::UsageError, QString(), "exclude"},
        {"data dir twice", {"--data-dir", "/a", "--data-dir", "/b"}, Action::UsageError, QString(),
         "more than once"},
        {"stray argument", {"EMEData.Dat"}, Action::UsageError, QString(), "'EMEData.Dat'"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with the program's name, as a real argument list does, so the row's own
        // arguments begin at index 1.
        const CommandLine line = ParseCommandLine(QStringList{"quelmar"} + c.arguments, UserDir);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.dataDirectory, c.dataDirectory);
        // Any text contains the empty string, so without this branch an unexpected error would go
        // unnoticed in the rows that expect none.
        if (c.errorPart.isEmpty()) {
            EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
        } else {
            EXPECT_TRUE(line.error.contains(c.errorPart)) << line.error.toStdString();
        }
    }
}

TEST(CommandLineTest, UserDataWithoutAHomeIsRefused)
{
    // The empty second argument is what UserDataDirectory returns when it finds no usable home, as
    // its own test below shows.
    const CommandLine line = ParseCommandLine({"quelmar", "--user-data"}, QString());
    EXPECT_EQ(line.action, Action::UsageError);
    EXPECT_TRUE(line.error.contains("XDG_DATA_HOME")) << line.error.toStdString();
    EXPECT_TRUE(line.dataDirectory.isEmpty());
}

TEST(CommandLineTest, UserDataDirectoryFollowsTheXdgRules)
{
    // An empty QString stands for an unset variable. Only absolute paths count: a relative
    // XDG_DATA_HOME falls back to HOME, and a relative HOME leaves no directory at all, so the
    // result is empty.
    struct Case {
        const char* name;
        QString xdgDataHome;
        QString home;
        QString expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", "/data/ham", "/home/ham", "/data/ham/quelmar"},
        {"XDG_DATA_HOME with a trailing slash", "/data/ham/", "/home/ham", "/data/ham/quelmar"},
        {"XDG_DATA_HOME unset", QString(), "/home/ham", "/home/ham/.local/share/quelmar"},
        {"relative XDG_DATA_HOME is ignored", "data", "/home/ham", "/home/ham/.local/share/quelmar"},
        {"HOME with a trailing slash", QString(), "/home/ham/", "/home/ham/.local/share/quelmar"},
        {"neither set", QString(), QString(), QString()},
        {"only a relative HOME", QString(), "ham", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserDataDirectory(c.xdgDataHome, c.home), c.expected);
    }
}

TEST(CommandLineTest, HelpExplainsWhereTheDataFilesLive)
{
    const QString help = HelpText();
    // Only these key parts are looked for, so the wording around them may change freely.
    for (const char* part : {"--data-dir DIR", "--user-data", "$XDG_DATA_HOME/quelmar", "working directory",
                             "EMEData.Dat", "SNData.Dat", "--version"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(help.contains(QLatin1String(part)));
    }
    EXPECT_TRUE(VersionText().startsWith("quelmar ")) << VersionText().toStdString();
    EXPECT_TRUE(VersionText().endsWith('\n'));
}

// Each test starts and ends in the directory the test program was started in.
class EnterDataDirectoryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one gets an empty temporary
    // directory of its own.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
    }
    // The working directory belongs to the whole process. Going back here, before dir_ is
    // destroyed, also means that the temporary directory is not in use when it is removed.
    void TearDown() override { QDir::setCurrent(previousDir_); }

    QString Path(const QString& relative) const { return dir_.filePath(relative); }

    QTemporaryDir dir_;
    QString previousDir_;
};

TEST_F(EnterDataDirectoryTest, CreatesMissingParentsAndEntersTheDirectory)
{
    // None of the three levels exists yet.
    const QString target = Path("xdg/quelmar/stations");
    // An empty text means success; otherwise the returned text is the error.
    EXPECT_EQ(EnterDataDirectory(target), QString());
    // The temporary path may run through a symbolic link, while the current path can come back
    // resolved, so the canonical form is compared.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(target).canonicalFilePath());
}

TEST_F(EnterDataDirectoryTest, KeepsTheFilesOfAnExistingDirectory)
{
    ASSERT_TRUE(QDir().mkpath(Path("eme")));
    QFile file(Path("eme/EMEData.Dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four characters plus CR and LF make 6 bytes; the file is not opened in text mode, so line
    // ends are written as they stand.
    ASSERT_EQ(file.write("52.5\r\n"), 6);
    // Closing flushes the bytes to disk before the file is opened a second time.
    file.close();

    EXPECT_EQ(EnterDataDirectory(Path("eme")), QString());
    // The bare name is found only if the working directory really changed, so this checks the move
    // and the untouched content together.
    QFile again(QStringLiteral("EMEData.Dat"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("52.5\r\n"));
}

TEST_F(EnterDataDirectoryTest, RefusesWhatIsNoDirectory)
{
    QFile file(Path("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char* name;
        QString target;
        QString errorPart;
    };
    // The second target cannot be made because its parent is a plain file, so the failure comes
    // from creating the directory and has a different message.
    const Case cases[] = {
        {"a file", Path("plain"), "not a directory"},
        {"below a file", Path("plain/quelmar"), "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = EnterDataDirectory(c.target);
        EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
        // The error opens with the path as it was given, so the user sees which directory is
        // meant.
        EXPECT_TRUE(error.startsWith(c.target)) << error.toStdString();
        // A refused call must leave the working directory alone, which also gives the next row the
        // same starting point.
        EXPECT_EQ(QDir::currentPath(), previousDir_);
    }
}

} // namespace
