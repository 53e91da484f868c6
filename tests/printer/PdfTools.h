/*
 * Runs pdfinfo and pdftoppm as child processes and turns what they write into a PdfInfo or a
 * QImage. ReadPdfInfo parses the text report and sets Ok last, so a caller checks Ok before it
 * uses the numbers; on failure Error says why. RenderPdfPage goes through a temporary PNG and
 * reports failure by a null image alone.
 */
#pragma once

// Reading back a PDF the printer wrote, with the poppler tools that the
// set-up script installs (pdfinfo, pdftoppm).

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct PdfInfo {
    bool Ok = false;
    QString Error;
    int Pages = 0;
    double WidthPt = 0;   ///< first page
    double HeightPt = 0;
};

inline PdfInfo ReadPdfInfo(const QString& path)
{
    PdfInfo info;
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // waitForFinished also returns false when the tool cannot be started, so a missing pdfinfo
    // ends here too. The exit code means something after a normal exit only.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        info.Error = QStringLiteral("pdfinfo failed on %1: %2 %3")
                         .arg(path, process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
        return info;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                           .match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    if (!pages.hasMatch() || !size.hasMatch()) {
        info.Error = QStringLiteral("unexpected pdfinfo output: ") + out;
        return info;
    }
    info.Ok = true;
    info.Pages = pages.captured(1).toInt();
    info.WidthPt = size.captured(1).toDouble();
    info.HeightPt = size.captured(2).toDouble();
    return info;
}

// Renders one page of path at dpi into an image (null on failure).
inline QImage RenderPdfPage(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    // With -singlefile pdftoppm adds just ".png" to this prefix and no page number, so the file
    // can be named below. The image is loaded before dir removes the directory.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                               QString::number(page), QStringLiteral("-singlefile"), path, prefix});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}
