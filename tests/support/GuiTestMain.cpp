// Entry point of every test that creates widgets: the offscreen platform is
// chosen before QApplication exists, so no test needs a display.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings and other per-user files go to Qt's test locations, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Test programs run side by side: each keeps its settings in a folder of its own.
    const QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
