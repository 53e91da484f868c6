// A whole job through the real printer layer into a PDF file, and the
// window's texts against the room their controls give them.
//
// Set QUELMAR_KEEP_TEST_OUTPUT to keep the working directory (the PDF and a
// picture of the window) for a look by eye; its path is printed.
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>

#include "common/Calendar.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/MaskEdit.h"
#include "platform/printer/Printer.h"
#include "print/EMEPrint.h"

#include "FakeClock.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"

namespace {

class PdfJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(workDir_.isValid());
        if (qEnvironmentVariableIsSet("QUELMAR_KEEP_TEST_OUTPUT")) {
            workDir_.setAutoRemove(false);
            std::cout << "output kept in " << workDir_.path().toStdString() << std::endl;
        }
        QDir::setCurrent(workDir_.path());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        saved_.Context().clock = &clock_;
        saved_.Context().errorReporter = [this](const QString& m) { errors << m; };
        saved_.Context().printNoticeReporter = [this](const QString& m) { notices << m; };
        // Longyearbyen (78.22 N, 15.65 E) and Arecibo (18.34 N, 66.75 W).
        saved_.Context().ephemeris.Latitude1 = 78.22;
        saved_.Context().ephemeris.Longitude1 = -15.65;
        saved_.Context().ephemeris.Latitude2 = 18.34;
        saved_.Context().ephemeris.Longitude2 = 66.75;
        saved_.Context().printer = std::make_unique<TPrinter>();
        form = std::make_unique<TForm7>(nullptr, saved_.Context());
    }

    void TearDown() override
    {
        form.reset();
    }

    ScopedAppState saved_;
    std::unique_ptr<TForm7> form;
    QStringList errors;
    QStringList notices;

private:
    QTemporaryDir workDir_;
    FakeClock clock_{QDateTime(QDate(2025, 1, 10), QTime(18, 0), QTimeZone::utc()),
                     QDateTime(QDate(2025, 1, 10), QTime(19, 0))};
};

// pdfinfo's answer for one field, e.g. "Pages" or "Page size".
QString PdfInfo(const QString& file, const QString& field)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {file});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0)
        return {};
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLocal8Bit(pdfinfo.readAllStandardOutput())).captured(1).trimmed();
}

TEST_F(PdfJobTest, ADayAtFiveMinutesFillsEightA4PortraitPages)
{
    // On 11 January 2025 the Moon stays above Longyearbyen's horizon all day,
    // so every one of the 290 rows (00:00 to 24:05) prints a data line. A
    // page holds its date line and 37 rows: seven full pages take rows 0 to
    // 258, the eighth rows 259 to 289 with the midnight date line among them.
    for (int minutes = 0; minutes <= 24 * 60 + 5; minutes += 5) {
        EphemerisState probe = saved_.Context().ephemeris;
        probe.DayCount = DayNumberFromCivil(2025, 1, 11) - 36526.5;
        probe.TimeOfDay = minutes / 1440.0;
        ComputeStationsAndBodies(probe);
        ASSERT_GE(probe.MoonElevation1, 0) << "precondition: the Moon is up at minute " << minutes;
    }
    TPrinter* printer = saved_.Context().Printer();
    const int pdf = printer->Printers().indexOf(TPrinter::PdfPrinterName());
    ASSERT_GE(pdf, 0);
    printer->SetPrinterIndex(pdf);

    form->MaskEdit1->SetText(QStringLiteral("11.01.2025"));
    form->MaskEdit2->SetText(QStringLiteral("00:00"));
    form->MaskEdit3->SetText(QStringLiteral("24"));
    form->MaskEdit4->SetText(QStringLiteral("05"));
    form->SpeedButton1Click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    for (int tick = 0; tick < 1000 && form->JobRunning(); ++tick)
        form->Timer1Timer();
    ASSERT_FALSE(form->JobRunning());
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString file = printer->LastOutputFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir::current().absolutePath());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(QDir::toNativeSeparators(file)));

    EXPECT_EQ(PdfInfo(file, QStringLiteral("Pages")), "8");
    const QString size = PdfInfo(file, QStringLiteral("Page size"));
    const QRegularExpressionMatch points = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(size);
    ASSERT_TRUE(points.hasMatch()) << size.toStdString();
    // A4 portrait: 595.28 x 841.89 points.
    EXPECT_NEAR(points.captured(1).toDouble(), 595.28, 1.0);
    EXPECT_NEAR(points.captured(2).toDouble(), 841.89, 1.0);
}

TEST_F(PdfJobTest, EveryTextFitsItsControl)
{
    form->show();
    struct Cell {
        QWidget* Widget;
        QString Text;
    };
    // The longest texts each control shows: captions, a running job's
    // values, and the entries.
    const Cell cells[] = {
        {form->Label5, form->Label5->text()},
        {form->Label6, form->Label6->text()},
        {form->Label7, form->Label7->text()},
        {form->Label8, form->Label8->text()},
        {form->SpeedButton1, form->SpeedButton1->text()},
        {form->SpeedButton2, form->SpeedButton2->text()},
        {form->Label1, QStringLiteral("28.12.2025")},
        {form->Label2, QStringLiteral("23:55")},
        {form->Label3, QStringLiteral("99")},
        {form->MaskEdit1, QStringLiteral("28.12.2025")},
        {form->MaskEdit2, QStringLiteral("23:55")},
        {form->MaskEdit4, QStringLiteral("99")},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.Widget->objectName().toStdString() + " " + cell.Text.toStdString());
        const QFontMetrics metrics(cell.Widget->font());
        EXPECT_LE(metrics.horizontalAdvance(cell.Text) + 4, cell.Widget->width());
        EXPECT_LE(metrics.height(), cell.Widget->height());
    }
    if (qEnvironmentVariableIsSet("QUELMAR_KEEP_TEST_OUTPUT")) {
        form->grab().save(QStringLiteral("entry.png"));
        form->MaskEdit3->SetText(QStringLiteral("05"));
        form->MaskEdit4->SetText(QStringLiteral("10"));
        form->SpeedButton1Click();
        form->Timer1Timer();
        form->grab().save(QStringLiteral("running.png"));
        form->SpeedButton2Click();
    }
}

} // namespace
