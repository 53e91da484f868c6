// What the installed documentation tells a new user about the windows the
// AZ/EL window's context menu opens, its model choice and the settings file,
// against the program itself: `quelmar --help`, the man page, the AppStream
// description and the README.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "azel/AzElMenu.h"
#include "platform/AppContext.h"
#include "shell/CommandLine.h"
#include "shell/Startup.h"

#include "QStringPrinter.h"

namespace {

struct Document {
    const char* Name;
    QString Text;
};

QString FileText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    // The man page writes a hyphen as "\-".
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

std::vector<Document> Documents()
{
    return {
        {"quelmar --help", HelpText()},
        {"man quelmar", FileText(QUELMAR_MAN_PAGE_IN)},
        {"AppStream", FileText(QUELMAR_METAINFO_IN)},
        {"README", FileText(QUELMAR_README)},
    };
}

// A menu entry's words without the ellipsis that says it opens a window.
QString Words(QString menuText)
{
    return menuText.remove(QChar(0x2026)).trimmed();
}

TEST(Documentation, NamesTheWindowsOfTheContextMenu)
{
    AppContext context;
    RegisterWindows(context);
    ASSERT_FALSE(context.windows.empty());
    for (const Document& document : Documents()) {
        for (const WindowEntry& entry : context.windows) {
            EXPECT_TRUE(document.Text.contains(Words(entry.text)))
                << document.Name << " lacks " << entry.text.toStdString();
        }
        EXPECT_TRUE(document.Text.contains(QStringLiteral("right mouse button"))) << document.Name;
    }
}

TEST(Documentation, NamesTheModelChoice)
{
    for (const Document& document : Documents()) {
        if (std::string_view(document.Name) == "AppStream") {
            continue; // tells the choice in words, not by the menu's captions
        }
        for (const QString& caption : {AzElMenu::ClassicText, AzElMenu::PreciseText}) {
            EXPECT_TRUE(document.Text.contains(caption)) << document.Name << " lacks " << caption.toStdString();
        }
    }
}

TEST(Documentation, NamesTheSettingsFile)
{
    // A home of its own, so that no file of the user's is looked at.
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray userHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
            .fileName();
    ASSERT_TRUE(file.startsWith(QDir::homePath() + QLatin1Char('/'))) << file.toStdString();
    const QString shown = QStringLiteral("~") + file.mid(QDir::homePath().size());
    for (const Document& document : Documents()) {
        EXPECT_TRUE(document.Text.contains(shown)) << document.Name << " lacks " << shown.toStdString();
    }
    qputenv("HOME", userHome);
}

} // namespace
