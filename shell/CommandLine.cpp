/*
 * Decides from the arguments what the program does and which directory holds its data files.
 * ParseCommandLine only reads and checks: its result carries an action, a directory or the reason
 * for a refusal, and it touches no file. UserDataDirectory works out the path that --user-data
 * stands for and has to be called first, as the parser takes its result; EnterDataDirectory then
 * creates the chosen directory and makes it current.
 */
#include "shell/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

CommandLine Refused(const QString& why)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = why;
    return line;
}

} // namespace

// The checks run in a fixed order and the first that applies ends the parse: unknown options,
// stray arguments, help, version, then the directory options. So "--help --data-dir a --data-dir
// b" still shows the help, while "--help extra" is refused.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& userDataDirectory)
{
    QCommandLineParser parser;
    // "-platform" and its kind are Qt's; ours are all long, so a single dash
    // never splits into letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption userData(QStringLiteral("user-data"));
    parser.addOptions({help, version, dataDir, userData});

    // parse() only reports failure, where process() would print the message and exit by itself.
    if (!parser.parse(arguments)) {
        return Refused(parser.errorText());
    }
    const QStringList extra = parser.positionalArguments();
    if (!extra.isEmpty()) {
        return Refused(QStringLiteral("unexpected argument '%1'").arg(extra.constFirst()));
    }

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // values() keeps each occurrence, so a repeated option can be refused; value() would quietly
    // take the last one.
    const QStringList dirs = parser.values(dataDir);
    if (dirs.size() > 1) {
        return Refused(QStringLiteral("--data-dir is given more than once"));
    }
    if (!dirs.isEmpty() && parser.isSet(userData)) {
        return Refused(QStringLiteral("--data-dir and --user-data exclude each other"));
    }
    if (!dirs.isEmpty()) {
        // "--data-dir=" sets the option with an empty value. Passed on, it would mean "keep the
        // working directory", and the option would seem to be ignored.
        if (dirs.constFirst().isEmpty()) {
            return Refused(QStringLiteral("--data-dir needs a directory"));
        }
        line.dataDirectory = dirs.constFirst();
    } else if (parser.isSet(userData)) {
        // Checked only when --user-data is given, so a start without it works even with no known
        // home.
        if (userDataDirectory.isEmpty()) {
            return Refused(QStringLiteral("--user-data: the user's data directory is unknown "
                                          "(neither XDG_DATA_HOME nor HOME is an absolute directory)"));
        }
        line.dataDirectory = userDataDirectory;
    }
    return line;
}

QString UserDataDirectory(const QString& xdgDataHome, const QString& home)
{
    QString base;
    if (QDir::isAbsolutePath(xdgDataHome)) {
        base = xdgDataHome;
    } else if (QDir::isAbsolutePath(home)) {
        base = home + QStringLiteral("/.local/share");
    } else {
        return QString();
    }
    // cleanPath folds doubled slashes: an XDG_DATA_HOME of "/srv/data/" gives "/srv/data/quelmar".
    // A relative "data" with home "/home/u" gives "/home/u/.local/share/quelmar".
    return QDir::cleanPath(base + QStringLiteral("/quelmar"));
}

QString EnterDataDirectory(const QString& directory)
{
    const QFileInfo info(directory);
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("%1: not a directory").arg(directory);
    }
    if (!info.exists() && !QDir().mkpath(directory)) {
        return QStringLiteral("%1: cannot create the directory").arg(directory);
    }
    // The working directory belongs to the whole process, so relative paths opened after this call
    // resolve against the new one. Entering the same relative `directory` twice would therefore
    // nest: "a", then "a/a".
    if (!QDir::setCurrent(directory)) {
        return QStringLiteral("%1: cannot enter the directory").arg(directory);
    }
    return QString();
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: quelmar [--data-dir DIR | --user-data] [Qt options]\n"
        "\n"
        "Shows live where the Moon and the Sun stand for two stations of an\n"
        "Earth-Moon-Earth path, computes the link budget (S/N) of the path and\n"
        "prints tables of Moon positions.\n"
        "\n"
        "Options:\n"
        "  --data-dir DIR  keep the data files in DIR, created when missing\n"
        "  --user-data     keep the data files in the user's data directory,\n"
        "                  $XDG_DATA_HOME/quelmar (usually ~/.local/share/quelmar),\n"
        "                  created on first start; the desktop menu entry starts\n"
        "                  the program this way\n"
        "  -h, --help      show this help and exit\n"
        "  -v, --version   show the version and exit\n"
        "\n"
        "The right mouse button on the AZ/EL window opens its menu: the ephemeris\n"
        "model (Classic series or Precise (ERFA)), \"Rotator tracking...\" (the\n"
        "antenna rotator on the Moon through Hamlib's rotctld), \"Planner...\"\n"
        "(the common Moon windows of the two stations over up to seven days),\n"
        "\"EME conditions...\" (sky temperature, degradation, echo spread and\n"
        "polarisation offset of the path, live) and \"Radio Doppler...\" (the\n"
        "transceiver kept on frequency through Hamlib's rigctld).\n"
        "\n"
        "Data files: EMEData.Dat holds the two stations, SNData.Dat the link\n"
        "parameters of the S/N calculator. Without --data-dir or --user-data they\n"
        "are kept in the working directory the program is started from, so the\n"
        "files of earlier installations keep working.\n"
        "\n"
        "Settings file: ~/.config/Quelmar/Quelmar.conf (under $XDG_CONFIG_HOME when\n"
        "set) keeps what the windows remember: the AZ/EL window's model, the\n"
        "rotator tracking window's daemon and rules, the Radio Doppler window's rig\n"
        "and sked.\n");
}

QString VersionText()
{
    // The literals are joined at compile time, so QUELMAR_VERSION has to expand to a quoted
    // string.
    return QStringLiteral("quelmar " QUELMAR_VERSION "\n");
}
