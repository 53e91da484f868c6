#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // Directory that holds EMEData.Dat and SNData.Dat; empty keeps the
    // working directory, as in every earlier version.
    QString dataDirectory;
    // Why the arguments were refused (UsageError only), for people.
    QString error;
};

// Reads the program's arguments; the first is the program's own name. Qt's
// options (-platform, -style, ...) must have been taken out before, as
// QApplication does. `userDataDirectory` is where --user-data leads (see
// UserDataDirectory); empty when it is unknown.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& userDataDirectory);

// The user's data directory of the program: $XDG_DATA_HOME/quelmar, or
// `home`/.local/share/quelmar when XDG_DATA_HOME is unset, empty or relative
// (relative values are ignored by the XDG base directory rules). Empty when
// neither gives an absolute directory.
QString UserDataDirectory(const QString& xdgDataHome, const QString& home);

// Creates `directory` and its parents when missing and makes it the working
// directory, where the windows read and write their data files. Returns an
// empty string on success, otherwise why it failed.
QString EnterDataDirectory(const QString& directory);

// Texts of --help and --version, each ending in a line break.
QString HelpText();
QString VersionText();
