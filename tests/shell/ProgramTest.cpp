// The built program started as a process: --help and --version answer with
// no display at all, mistakes end with a usage error, and --user-data puts
// the data files in the user's data directory, created on first start.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// An environment in which a QApplication cannot start: no display and a
// platform that needs one.
QProcessEnvironment Headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Offscreen windows; `runtimeDir` (mode 0700) keeps Qt from warning about a
// missing XDG_RUNTIME_DIR on standard error.
QProcessEnvironment Offscreen(const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

Outcome RunProgram(const QStringList& arguments, const QProcessEnvironment& env, const QString& workingDir)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(QUELMAR_PROGRAM), arguments);
    Outcome outcome;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        outcome.err = QStringLiteral("did not end within 30 s");
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    QTemporaryDir dir_;
};

TEST_F(ProgramTest, AnswersAndRefusesOnTheCommandLine)
{
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case {
        const char* name;
        QStringList arguments;
        QProcessEnvironment env;
        int exitCode;
        QString out;     // the whole standard output
        QString errPart; // must appear on standard error; empty: nothing there
    };
    const Case cases[] = {
        {"version without a display", {"--version"}, Headless(), 0, "quelmar " QUELMAR_EXPECTED_VERSION "\n",
         QString()},
        {"version after Qt's own options", {"-platform", "offscreen", "--version"}, Offscreen(dir_.path()), 0,
         "quelmar " QUELMAR_EXPECTED_VERSION "\n", QString()},
        {"unknown option", {"--bogus"}, Offscreen(dir_.path()), 2, QString(), "quelmar: Unknown option 'bogus'"},
        {"usage error points to the help", {"--data-dir"}, Offscreen(dir_.path()), 2, QString(), "quelmar --help"},
        {"stray argument", {"EMEData.Dat"}, Offscreen(dir_.path()), 2, QString(), "unexpected argument 'EMEData.Dat'"},
        {"data dir that is a file", {"--data-dir", Path("plain")}, Offscreen(dir_.path()), 1, QString(),
         "quelmar: " + Path("plain") + ": not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunProgram(c.arguments, c.env, dir_.path());
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, c.out);
        if (c.errPart.isEmpty()) {
            EXPECT_EQ(outcome.err, QString());
        } else {
            EXPECT_TRUE(outcome.err.contains(c.errPart)) << outcome.err.toStdString();
        }
    }
}

TEST_F(ProgramTest, HelpWithoutADisplayExplainsTheDataFiles)
{
    const Outcome outcome = RunProgram({"--help"}, Headless(), dir_.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.startsWith("Usage: quelmar")) << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains("--user-data"));
    EXPECT_TRUE(outcome.out.contains("--data-dir DIR"));
    EXPECT_EQ(outcome.err, QString());
}

// The desktop entry's way of starting: the directory appears below
// XDG_DATA_HOME while the windows are up, and nothing lands in the working
// directory.
TEST_F(ProgramTest, UserDataCreatesTheDirectoryOnFirstStart)
{
    ASSERT_TRUE(QDir().mkpath(Path("work")));
    QProcessEnvironment env = Offscreen(dir_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("xdg"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Path("work"));
    process.start(QStringLiteral(QUELMAR_PROGRAM), {QStringLiteral("--user-data")});
    ASSERT_TRUE(process.waitForStarted(10000));

    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo(Path("xdg/quelmar")).isDir() && waited.elapsed() < 30000 &&
           process.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    const bool created = QFileInfo(Path("xdg/quelmar")).isDir();
    // Still running: the windows came up in the new directory.
    QThread::msleep(500);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(10000);

    EXPECT_TRUE(created);
    EXPECT_TRUE(running) << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
    EXPECT_EQ(QDir(Path("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

} // namespace
