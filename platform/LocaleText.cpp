#include "platform/LocaleText.h"

#include <QLocale>

#include "common/Calendar.h"
#include "common/DisplayPattern.h"
#include "common/RealText.h"

char LocaleDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() > 32 && point.at(0).unicode() < 127) {
        return point.at(0).toLatin1();
    }
    return '.';
}

double StrToFloat(const QString& text)
{
    return ParseReal(text.toStdString(), LocaleDecimalSeparator());
}

QString FormatFloat(std::string_view pattern, double value)
{
    return QString::fromStdString(FormatPattern(pattern, value, LocaleDecimalSeparator()));
}

QString FloatToStr(double value)
{
    return QString::fromStdString(FormatGeneral(value, LocaleDecimalSeparator()));
}

double StrToDate(const QString& text)
{
    return ParseDate(text.toStdString());
}

QString DateToStr(double dayNumber)
{
    return QString::fromStdString(FormatDate(dayNumber));
}

QString DateToStrWithMonthName(double dayNumber)
{
    const CivilDate date = CivilFromDayNumber(dayNumber);
    // The standalone form: a month named on its own, not inside a date
    // phrase, is the short form a reader of dd.mmm.yyyy expects ("Mär",
    // "Sep" under de_DE where the in-phrase forms read "März", "Sept.").
    // Some locales end their abbreviations with a dot of their own; the
    // pattern already puts one there.
    QString month = QLocale().standaloneMonthName(date.Month, QLocale::ShortFormat);
    if (month.endsWith(QLatin1Char('.'))) {
        month.chop(1);
    }
    return QStringLiteral("%1.%2.%3")
        .arg(date.Day, 2, 10, QLatin1Char('0'))
        .arg(month)
        .arg(date.Year, 4, 10, QLatin1Char('0'));
}

double StrToTime(const QString& text)
{
    return ParseTimeOfDay(text.toStdString());
}

QString TimeToStr(double fractionOfDay)
{
    return QString::fromStdString(FormatTimeOfDay(fractionOfDay));
}
