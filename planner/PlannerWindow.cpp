#include "planner/PlannerWindow.h"


#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QScreen>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>
#include <functional>
#include <string_view>

#include "common/Calendar.h"
#include "common/Constants.h"
#include "common/Errors.h"
#include "ephemeris/Ephemeris.h"
#include "planner/core/WindowsFormat.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/ModelChoice.h"
#include "platform/UtcDateTime.h"

// The chart view that reports where on the time axis the mouse hovers or clicks.
class PlannerChartView : public QChartView {
    Q_OBJECT
public:
    // Built with its chart: a view made without one makes a default chart
    // that a later setChart() gives up without deleting.
    PlannerChartView(QChart* chart, QWidget* parent)
        : QChartView(chart, parent)
    {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }

signals:
    void TimePointed(double hours);

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        Point(event->position());
        QChartView::mouseMoveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        Point(event->position());
        QChartView::mousePressEvent(event);
    }

private:
    void Point(const QPointF& at)
    {
        if (chart() == nullptr || chart()->series().isEmpty() || !chart()->plotArea().contains(at)) {
            return;
        }
        emit TimePointed(chart()->mapToValue(at, chart()->series().first()).x());
    }
};

// A line of text that keeps its height whatever it shows and never asks for
// more width: what does not fit is cut with an ellipsis, the whole text in its
// tool tip. The chart above it stays where it is.
class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    OneLineLabel()
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height() + 2 * margin() + 4);
    }
    void SetLine(const QString& text)
    {
        setText(text);
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The Planner's date field: the calendar pop-up and the arrow keys of a date
// edit, but a typed date is taken as typed. The stock field edits section by
// section and corrects what it cannot place (a year typed over the selected
// text keeps the old one, 31 February becomes 3 February), which would plan
// for a date the user never chose. Text is free within the shape YYYY-MM-DD;
// Enter or leaving the field takes it when it is a date within range, and
// otherwise says why in Refused and keeps the date in force.
class PlannerDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit PlannerDateEdit(const QDate& date)
        : QDateEdit(date)
    {
        // Only a finished date asks for a plan, not every one passed on the way.
        setKeyboardTracking(false);
        // The date edit snaps the cursor to its sections and takes back a
        // half-typed text whenever the cursor enters another one.
        QObject::disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this, nullptr);
    }

    static constexpr const char* Format = "yyyy-MM-dd";

    // Why text is no date this field takes, or nothing when it is one.
    std::optional<QString> Problem(const QString& text) const;

signals:
    void Refused(const QString& message);

protected:
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& /*text*/) const override {}
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab leaves the field, as from any text: the text is no longer cut in sections.
    bool focusNextPrevChild(bool next) override { return QAbstractSpinBox::focusNextPrevChild(next); }
};

const QString PlannerWindow::SettingsGroup = QStringLiteral("Planner");

namespace {

const QString DaysKey = QStringLiteral("Planner/Days");
const QString MinElevationKeys[2] = {QStringLiteral("Planner/MinElevation1"), QStringLiteral("Planner/MinElevation2")};
const QString FrequencyKey = QStringLiteral("Planner/Frequency");
const QString BeamwidthKeys[2] = {QStringLiteral("Planner/Beamwidth1"), QStringLiteral("Planner/Beamwidth2")};
const QString ReceiverKeys[2] = {QStringLiteral("Planner/ReceiverTemp1"), QStringLiteral("Planner/ReceiverTemp2")};
const QString ChartExtraKey = QStringLiteral("Planner/ChartShows");
const QString ChartWidthKey = QStringLiteral("Planner/ChartWidth");
const QString ChartHeightKey = QStringLiteral("Planner/ChartHeight");

QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

// A stored number, or fallback where none (or no number) is stored.
double StoredNumber(const QSettings& settings, const QString& key, double fallback)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

const QString CutMark = QStringLiteral(" (cut)");

const QString ReadoutPrompt = QStringLiteral("Point at the chart to read both stations' Moon there.");

const QColor StationColors[2] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x39, 0x2b)};
// The path conditions' curves: the stations' colours lighter, and two of their own.
const QColor DegradationColors[2] = {QColor(0x6f, 0xa8, 0xf0), QColor(0xf0, 0x8a, 0x6f)};
const QColor OffsetColor(0x2e, 0x8b, 0x57);
const QColor MnrColor(0x8e, 0x44, 0xad);

QDateTime DateTimeOfSecond(long long utcSecond)
{
    return DateTimeOfUtcSecond(utcSecond);
}

long long SecondOfDateTime(const QDateTime& at)
{
    return UtcSecondOfDateTime(at);
}

QString TableTime(long long utcSecond)
{
    return DateTimeOfSecond(utcSecond).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString StationText(const Station& s)
{
    // Longitudes are kept west positive.
    return QStringLiteral("%1° %2, %3° %4")
        .arg(std::abs(s.Latitude), 0, 'f', 4)
        .arg(s.Latitude < 0 ? QStringLiteral("S") : QStringLiteral("N"))
        .arg(std::abs(s.Longitude), 0, 'f', 4)
        .arg(s.Longitude > 0 ? QStringLiteral("W") : QStringLiteral("E"));
}

QString SignedHz(double hz)
{
    return QStringLiteral("%1%2 Hz").arg(hz > 0 ? QStringLiteral("+") : QString()).arg(hz, 0, 'f', 0);
}

// A table cell that sorts by its number rather than by its text.
class NumberItem : public QTableWidgetItem {
public:
    NumberItem(double value, int decimals)
        : QTableWidgetItem(QString::number(value, 'f', decimals))
    {
        setData(Qt::UserRole, value);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

PlannerResult Compute(const PlanRequest& request, const ConditionsSetup& setup,
                      const std::shared_ptr<std::optional<ConditionsCalculator>>& calculator)
{
    PlannerResult result;
    result.Request = request;
    result.Setup = setup;
    try {
        if (!calculator->has_value()) {
            calculator->emplace(TheSkyMap());
        }
        const PreparedSetup prepared = (*calculator)->Prepare(setup);
        result.Content = ComputePlan(request, PlannerWindow::PlotStepSeconds, &prepared);
    } catch (const std::exception& error) {
        result.Error = QString::fromStdString(error.what());
    }
    return result;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// Hours from the start of the span, labelled with the time of day over one
// day, day and time over two, the day beyond.
QCategoryAxis* MakeTimeAxis(const PlanRequest& request)
{
    auto* axis = new QCategoryAxis;
    axis->setTitleText(QStringLiteral("Time (UTC)"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(0);
    const double spanHours = static_cast<double>(request.SpanSeconds) / 3600;
    const int days = static_cast<int>(request.SpanSeconds / SecondsPerDay);
    const int stepHours = days <= 1 ? 3 : days == 2 ? 6 : 24;
    for (int h = 0; h <= spanHours + 1e-9; h += stepHours) {
        const QDateTime at = DateTimeOfSecond(request.StartSecond + h * 3600LL);
        QString label = days <= 1   ? (h == 24 ? QStringLiteral("24:00") : at.toString(QStringLiteral("hh:mm")))
                        : days == 2 ? at.toString(QStringLiteral("d MMM hh:mm"))
                                    : at.toString(QStringLiteral("d MMM"));
        // A category needs a width: the first label sits a hair after zero.
        axis->append(label, h == 0 ? 1e-6 : h);
    }
    axis->setRange(0, spanHours);
    return axis;
}

QValueAxis* MakeElevationAxis()
{
    auto* axis = new QValueAxis;
    axis->setTitleText(QStringLiteral("Moon elevation (°)"));
    axis->setRange(-90, 90);
    axis->setTickCount(7);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

QString SpanText(const PlanRequest& request)
{
    return QStringLiteral("%1 to %2 UTC")
        .arg(TableTime(request.StartSecond).left(16), TableTime(request.StartSecond + request.SpanSeconds).left(16));
}

// Hours from the span's first second, as the time axis counts.
double HoursOf(const PlanRequest& request, long long utcSecond)
{
    return static_cast<double>(utcSecond - request.StartSecond) / 3600;
}

// Adds series to chart on its time axis and valueAxis, the elevation axis
// when none is given.
void Plot(QChart* chart, QAbstractSeries* series, QAbstractAxis* valueAxis = nullptr)
{
    chart->addSeries(series);
    for (QAbstractAxis* axis : chart->axes()) {
        const bool value = axis->orientation() == Qt::Vertical;
        if (!value || axis == valueAxis || (valueAxis == nullptr && axis->alignment() == Qt::AlignLeft)) {
            series->attachAxis(axis);
        }
    }
}

void HideFromLegend(QChart* chart, QAbstractSeries* series)
{
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        marker->setVisible(false);
    }
}

// Each common window shaded over the whole height, one legend entry for all.
void AddCommonWindows(QChart* chart, const PlannerResult& result)
{
    bool first = true;
    for (const CommonWindow& w : result.Content.Windows) {
        // An area series does not own its bounding lines: they are made its
        // children, so that they go with it when the chart is refilled.
        auto* area = new QAreaSeries;
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        upper->append(HoursOf(result.Request, w.StartSecond), 90);
        upper->append(HoursOf(result.Request, w.EndSecond), 90);
        lower->append(HoursOf(result.Request, w.StartSecond), -90);
        lower->append(HoursOf(result.Request, w.EndSecond), -90);
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setName(QStringLiteral("Common window"));
        area->setColor(QColor(90, 190, 90, 70));
        area->setBorderColor(QColor(90, 190, 90, 140));
        Plot(chart, area);
        for (QLegendMarker* marker : chart->legend()->markers(area)) {
            marker->setShape(QLegend::MarkerShapeRectangle);
        }
        if (!first) {
            HideFromLegend(chart, area);
        }
        first = false;
    }
}

// Each station's minimum as a dashed line in the station's colour; the legend
// draws it dashed as well and names it a minimum.
void AddMinimumLines(QChart* chart, const PlannerResult& result)
{
    const PlanRequest& request = result.Request;
    for (std::size_t i = 0; i < 2; ++i) {
        auto* minimum = new QLineSeries;
        minimum->setObjectName(QStringLiteral("minimum%1").arg(i + 1));
        minimum->setName(QStringLiteral("Minimum %1: %2°").arg(i + 1).arg(request.MinElevation[i], 0, 'f', 1));
        minimum->append(0, request.MinElevation[i]);
        minimum->append(HoursOf(request, request.StartSecond + request.SpanSeconds), request.MinElevation[i]);
        minimum->setPen(QPen(StationColors[i], 1.5, Qt::DashLine));
        Plot(chart, minimum);
    }
}

// A curve of one figure of the plotted samples, drawn with a point per pixel
// column when columns > 0, else with every sample. Further curves of the
// samples are further calls.
QLineSeries* AddSampleCurve(QChart* chart, const PlannerResult& result, int columns,
                            const std::function<double(const PlotSample&)>& figure, QAbstractAxis* valueAxis = nullptr)
{
    const std::vector<PlotSample>& samples = result.Content.Samples;
    QList<QPointF> points;
    const std::vector<std::size_t> drawn = DrawnSamples(samples.size(), columns);
    points.reserve(static_cast<qsizetype>(drawn.size()));
    for (std::size_t i : drawn) {
        points.append(QPointF(HoursOf(result.Request, samples[i].Second), figure(samples[i])));
    }
    auto* series = new QLineSeries;
    series->replace(points);
    Plot(chart, series, valueAxis);
    return series;
}

// A value axis on the right for curves of the path conditions.
QValueAxis* AddRightAxis(QChart* chart, const QString& title, double low, double high, int ticks)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->setTickCount(ticks);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setGridLineVisible(false);
    chart->addAxis(axis, Qt::AlignRight);
    return axis;
}

// Both stations' degradation, on an axis of whole dB around their range.
QValueAxis* AddDegradationAxis(QChart* chart, const PlannerResult& result)
{
    double low = 0;
    double high = 0;
    for (const PlotSample& s : result.Content.Samples) {
        for (double d : s.Conditions.DgrdDb) {
            low = std::min(low, d);
            high = std::max(high, d);
        }
    }
    QValueAxis* axis =
        AddRightAxis(chart, QStringLiteral("Degradation (dB)"), std::floor(low - 0.5), std::ceil(high + 0.5), 7);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.1f"));
    return axis;
}

void AddDegradationCurves(QChart* chart, const PlannerResult& result, int columns, QAbstractAxis* axis)
{
    for (std::size_t i = 0; i < 2; ++i) {
        QLineSeries* series = AddSampleCurve(
            chart, result, columns, [i](const PlotSample& s) { return s.Conditions.DgrdDb[i]; }, axis);
        series->setObjectName(QStringLiteral("dgrd%1").arg(i + 1));
        series->setName(QStringLiteral("Dgrd %1").arg(i + 1));
        series->setPen(QPen(DegradationColors[i], 1.5));
    }
}

// The polarisation offset on its own axis (its whole range) and the MNR on another.
void AddPolarisationCurves(QChart* chart, const PlannerResult& result, int columns, QAbstractAxis* offsetAxis,
                           QAbstractAxis* mnrAxis)
{
    QLineSeries* offset = AddSampleCurve(
        chart, result, columns, [](const PlotSample& s) { return s.Conditions.PolOffsetDeg; }, offsetAxis);
    offset->setObjectName(QStringLiteral("polOffset"));
    offset->setName(QStringLiteral("Pol. offset"));
    offset->setPen(QPen(OffsetColor, 1.5));
    QLineSeries* mnr = AddSampleCurve(
        chart, result, columns, [](const PlotSample& s) { return s.Conditions.MnrDb; }, mnrAxis);
    mnr->setObjectName(QStringLiteral("mnr"));
    mnr->setName(QStringLiteral("MNR"));
    mnr->setPen(QPen(MnrColor, 1.5));
}

void AddElevationCurves(QChart* chart, const PlannerResult& result, int columns)
{
    for (std::size_t i = 0; i < 2; ++i) {
        QLineSeries* series =
            AddSampleCurve(chart, result, columns, [i](const PlotSample& s) { return s.Elevation[i]; });
        series->setObjectName(QStringLiteral("elevation%1").arg(i + 1));
        series->setName(QStringLiteral("Moon at station %1").arg(i + 1));
        series->setPen(QPen(StationColors[i], 2));
    }
}

// Empties chart and fills it with the plan of result: the axes, the common
// windows under everything else, the minima, the curves. With columns > 0 the
// curves are drawn with a point per pixel column. The window and the saved
// chart both draw what this adds: a further series is one more call here.
void FillPlanChart(QChart* chart, const PlannerResult& result, int columns, PlannerChartExtra extra)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // The legend draws a line's marker as a piece of the line: dashed minima,
    // solid curves, a block for the shaded windows.
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->addAxis(MakeTimeAxis(result.Request), Qt::AlignBottom);
    chart->addAxis(MakeElevationAxis(), Qt::AlignLeft);
    // Every axis before the first series: the time axis keeps its labels
    // where the plot area ends up.
    std::array<QAbstractAxis*, 2> right{};
    if (extra == PlannerChartExtra::Degradation) {
        right[0] = AddDegradationAxis(chart, result);
    } else if (extra == PlannerChartExtra::Polarisation) {
        right[0] = AddRightAxis(chart, QStringLiteral("Pol. offset (°)"), -90, 90, 7);
        right[1] = AddRightAxis(chart, QStringLiteral("MNR (dB)"), 0, 25, 6);
    }
    AddCommonWindows(chart, result);
    AddMinimumLines(chart, result);
    AddElevationCurves(chart, result, columns);
    if (extra == PlannerChartExtra::Degradation) {
        AddDegradationCurves(chart, result, columns, right[0]);
    } else if (extra == PlannerChartExtra::Polarisation) {
        AddPolarisationCurves(chart, result, columns, right[0], right[1]);
    }
}

} // namespace

std::optional<QString> PlannerDateEdit::Problem(const QString& text) const
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        return QStringLiteral("“%1” is not a date: type it as YYYY-MM-DD.").arg(text);
    }
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    if (month < 1 || month > 12) {
        return QStringLiteral("“%1” is not a date: there is no month %2.").arg(text).arg(month);
    }
    if (day < 1 || day > DaysInMonth(year, month)) {
        return QStringLiteral("“%1” is not a date: %2 %3 has %4 days.")
            .arg(text, QLocale::c().monthName(month))
            .arg(year)
            .arg(DaysInMonth(year, month));
    }
    const QDate date(year, month, day);
    if (date < minimumDate() || date > maximumDate()) {
        return QStringLiteral("%1 is outside the dates the Planner covers, %2 to %3.")
            .arg(date.toString(QString::fromLatin1(Format)), minimumDate().toString(QString::fromLatin1(Format)),
                 maximumDate().toString(QString::fromLatin1(Format)));
    }
    return std::nullopt;
}

QValidator::State PlannerDateEdit::validate(QString& text, int& /*position*/) const
{
    // Digits and dashes on the way to the shape are let through; what they
    // mean is judged when the date is taken.
    static const QRegularExpression partial(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$"));
    if (!partial.match(text).hasMatch()) {
        return QValidator::Invalid;
    }
    return Problem(text) ? QValidator::Intermediate : QValidator::Acceptable;
}

QDateTime PlannerDateEdit::dateTimeFromText(const QString& text) const
{
    const QStringList parts = text.split(QLatin1Char('-'));
    return QDate(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()).startOfDay();
}

void PlannerDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const std::optional<QString> problem = Problem(text())) {
            event->accept();
            emit Refused(*problem);
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typed text goes into the text as it is: past the date edit's own
    // handling, which takes a dash for a jump to the next section.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
                       && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (typed || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void PlannerDateEdit::focusOutEvent(QFocusEvent* event)
{
    // Leaving the field takes a typed date; one that cannot be taken is
    // reported before the field shows the date in force again.
    if (const std::optional<QString> problem = Problem(text())) {
        emit Refused(*problem);
    }
    QDateEdit::focusOutEvent(event);
}

PlannerWindow::PlannerWindow(QWidget* parent, AppContext& context)
    : TForm(parent, context)
{
    BuildDesign();
    // Before the controls are connected: what is read is no change to store.
    ReadSettings();
    ConnectControls();
    Recompute();
}

PlannerWindow::~PlannerWindow()
{
    // The computation holds no reference to the window; wait so that its
    // result is not delivered to a destroyed watcher.
    watcher_.disconnect();
    watcher_.waitForFinished();
}

void PlannerWindow::BuildDesign()
{
    setObjectName(QStringLiteral("PlannerWindow"));
    setWindowTitle(QStringLiteral("Planner"));
    BuildControls();
    BuildLabels();
    BuildChartView();
    BuildTable();
    LayOut();

    nowTimer_ = new QTimer(this);
    nowTimer_->setInterval(30 * 1000);
    nowTimer_->start();

    UpdateStationsLabel();
}

// The fields of the request and the save buttons.
void PlannerWindow::BuildControls()
{
    dateEdit_ = new PlannerDateEdit(Context().CurrentClock().UtcNow().date());
    dateEdit_->setObjectName(QStringLiteral("dateEdit"));
    dateEdit_->setDisplayFormat(QString::fromLatin1(PlannerDateEdit::Format));
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDateRange(QDate(1901, 1, 1), QDate(2099, 12, 31));

    daysSpin_ = new QSpinBox;
    daysSpin_->setObjectName(QStringLiteral("daysSpin"));
    daysSpin_->setRange(1, 7);
    daysSpin_->setValue(1);

    for (int i = 0; i < 2; ++i) {
        auto* spin = new QDoubleSpinBox;
        spin->setObjectName(QStringLiteral("minElevation%1").arg(i + 1));
        spin->setRange(-5, 90);
        spin->setDecimals(1);
        spin->setSingleStep(1);
        spin->setSuffix(QStringLiteral("°"));
        minElevation_[static_cast<std::size_t>(i)] = spin;
    }

    modelBox_ = new QComboBox;
    modelBox_->setObjectName(QStringLiteral("modelBox"));
    modelBox_->addItem(QStringLiteral("Series"), static_cast<int>(EphemerisModel::Series));
    modelBox_->addItem(QStringLiteral("Precise"), static_cast<int>(EphemerisModel::Precise));

    frequencySpin_ = new QDoubleSpinBox;
    frequencySpin_->setObjectName(QStringLiteral("frequencySpin"));
    frequencySpin_->setRange(1, 250000);
    frequencySpin_->setDecimals(3);
    frequencySpin_->setValue(1296);
    frequencySpin_->setSuffix(QStringLiteral(" MHz"));
    frequencySpin_->setToolTip(QStringLiteral("For the Doppler shifts and the path conditions"));

    for (std::size_t i = 0; i < 2; ++i) {
        auto* beam = new QDoubleSpinBox;
        beam->setObjectName(QStringLiteral("beamwidth%1").arg(i + 1));
        beam->setRange(0.1, 90);
        beam->setDecimals(1);
        beam->setValue(10);
        beam->setSuffix(QStringLiteral("°"));
        beam->setAccessibleName(QStringLiteral("Beamwidth of station %1 (half power)").arg(i + 1));
        beamwidth_[i] = beam;
        auto* tr = new QDoubleSpinBox;
        tr->setObjectName(QStringLiteral("receiver%1").arg(i + 1));
        tr->setRange(0, 5000);
        tr->setDecimals(0);
        tr->setValue(50);
        tr->setSuffix(QStringLiteral(" K"));
        tr->setAccessibleName(QStringLiteral("Receiver noise temperature of station %1").arg(i + 1));
        tr->setToolTip(QStringLiteral("System noise without the sky: receiver, feed line, ground pickup"));
        receiver_[i] = tr;
    }

    chartExtraBox_ = new QComboBox;
    chartExtraBox_->setObjectName(QStringLiteral("chartExtraBox"));
    chartExtraBox_->setAccessibleName(QStringLiteral("Chart also shows"));
    chartExtraBox_->addItem(QStringLiteral("Elevation only"), static_cast<int>(PlannerChartExtra::None));
    chartExtraBox_->addItem(QStringLiteral("Degradation"), static_cast<int>(PlannerChartExtra::Degradation));
    chartExtraBox_->addItem(QStringLiteral("Pol. offset and MNR"), static_cast<int>(PlannerChartExtra::Polarisation));

    saveChartButton_ = new QPushButton(QStringLiteral("Save chart…"));
    saveChartButton_->setObjectName(QStringLiteral("saveChartButton"));
    saveListButton_ = new QPushButton(QStringLiteral("Save list…"));
    saveListButton_->setObjectName(QStringLiteral("saveListButton"));
}

void PlannerWindow::BuildLabels()
{
    stationsLabel_ = new QLabel;
    stationsLabel_->setObjectName(QStringLiteral("stationsLabel"));
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setWordWrap(true);
    readoutLabel_ = new OneLineLabel;
    readoutLabel_->setObjectName(QStringLiteral("readoutLabel"));
    readoutLabel_->SetLine(ReadoutPrompt);
}

void PlannerWindow::BuildChartView()
{
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 24, 4));
    chartView_ = new PlannerChartView(chart, this);
    chartView_->setObjectName(QStringLiteral("chartView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(260);
}

// The list of common windows, sorted by the number in a cell.
void PlannerWindow::BuildTable()
{
    table_ = new QTableWidget(0, 11);
    table_->setObjectName(QStringLiteral("windowsTable"));
    table_->setAccessibleName(QStringLiteral("Common windows"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"), QStringLiteral("Minutes"),
         QStringLiteral("Max el. 1 (°)"), QStringLiteral("Max el. 2 (°)"), QStringLiteral("Distance (km)"),
         QStringLiteral("Extra loss (dB)"), QStringLiteral("Moon–Sun (°)"), QStringLiteral("Best Dgrd 1 (dB)"),
         QStringLiteral("Best Dgrd 2 (dB)"), QStringLiteral("MNR mid (dB)")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
}

// The request's fields in a row, the stations and the buttons in the next,
// then the chart, its readout, the status and the list.
void PlannerWindow::LayOut()
{
    auto* controls = new QHBoxLayout;
    controls->addWidget(BuddyLabel(QStringLiteral("Date (UTC):"), dateEdit_));
    controls->addWidget(dateEdit_);
    controls->addWidget(BuddyLabel(QStringLiteral("Days:"), daysSpin_));
    controls->addWidget(daysSpin_);
    controls->addWidget(BuddyLabel(QStringLiteral("Min. elevation 1:"), minElevation_[0]));
    controls->addWidget(minElevation_[0]);
    controls->addWidget(BuddyLabel(QStringLiteral("Min. elevation 2:"), minElevation_[1]));
    controls->addWidget(minElevation_[1]);
    controls->addWidget(BuddyLabel(QStringLiteral("Model:"), modelBox_));
    controls->addWidget(modelBox_);
    controls->addWidget(BuddyLabel(QStringLiteral("Frequency:"), frequencySpin_));
    controls->addWidget(frequencySpin_);
    controls->addStretch(1);

    auto* conditions = new QHBoxLayout;
    for (std::size_t i = 0; i < 2; ++i) {
        conditions->addWidget(BuddyLabel(QStringLiteral("Beam %1:").arg(i + 1), beamwidth_[i]));
        conditions->addWidget(beamwidth_[i]);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        conditions->addWidget(BuddyLabel(QStringLiteral("Receiver %1:").arg(i + 1), receiver_[i]));
        conditions->addWidget(receiver_[i]);
    }
    conditions->addWidget(BuddyLabel(QStringLiteral("Chart shows:"), chartExtraBox_));
    conditions->addWidget(chartExtraBox_);
    conditions->addStretch(1);

    auto* second = new QHBoxLayout;
    second->addWidget(stationsLabel_, 1);
    second->addWidget(saveChartButton_);
    second->addWidget(saveListButton_);

    auto* plan = new QWidget;
    auto* layout = new QVBoxLayout(plan);
    layout->addLayout(controls);
    layout->addLayout(conditions);
    layout->addLayout(second);
    layout->addWidget(chartView_, 3);
    layout->addWidget(readoutLabel_);
    layout->addWidget(statusLabel_);
    layout->addWidget(table_, 2);
    planPage_ = plan;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(plan);
}

void PlannerWindow::AddPage(QWidget* page, const QString& title)
{
    if (tabs_ == nullptr) {
        tabs_ = new QTabWidget(this);
        tabs_->setObjectName(QStringLiteral("plannerTabs"));
        // The item that held the plan page is ours to delete.
        delete layout()->replaceWidget(planPage_, tabs_);
        tabs_->addTab(planPage_, tr("Plan"));
        connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { emit PageShown(tabs_->widget(index)); });
    }
    tabs_->addTab(page, title);
}

double PlannerWindow::OwnMinElevation() const
{
    return minElevation_[0]->value();
}

EphemerisModel PlannerWindow::ModelShown() const
{
    return static_cast<EphemerisModel>(modelBox_->currentData().toInt());
}

void PlannerWindow::ShowStation2From(const Station& station, double minElevation, long long startSecond)
{
    RunGuarded([&] {
        minElevation_[1]->setValue(minElevation);
        dateEdit_->setDate(
            QDate::fromString(QString::fromStdString(FormatUtcSecond(startSecond).substr(0, 10)), Qt::ISODate));
        SetStations({stations_[0], station});
        if (tabs_ != nullptr) {
            tabs_->setCurrentWidget(planPage_);
        }
    });
}

void PlannerWindow::ReadSettings()
{
    // The spin boxes keep what is stored within their ranges.
    const QSettings settings = UserSettings();
    daysSpin_->setValue(static_cast<int>(StoredNumber(settings, DaysKey, daysSpin_->value())));
    for (std::size_t i = 0; i < 2; ++i) {
        minElevation_[i]->setValue(StoredNumber(settings, MinElevationKeys[i], minElevation_[i]->value()));
    }
    frequencySpin_->setValue(StoredNumber(settings, FrequencyKey, frequencySpin_->value()));
    for (std::size_t i = 0; i < 2; ++i) {
        beamwidth_[i]->setValue(StoredNumber(settings, BeamwidthKeys[i], beamwidth_[i]->value()));
        receiver_[i]->setValue(StoredNumber(settings, ReceiverKeys[i], receiver_[i]->value()));
    }
    const int extra = chartExtraBox_->findData(static_cast<int>(StoredNumber(settings, ChartExtraKey, 0)));
    chartExtraBox_->setCurrentIndex(std::max(0, extra));
    FollowModel();
}

void PlannerWindow::SaveSettings() const
{
    {
        QSettings settings = UserSettings();
        settings.setValue(DaysKey, daysSpin_->value());
        for (std::size_t i = 0; i < 2; ++i) {
            settings.setValue(MinElevationKeys[i], minElevation_[i]->value());
        }
        settings.setValue(FrequencyKey, frequencySpin_->value());
        for (std::size_t i = 0; i < 2; ++i) {
            settings.setValue(BeamwidthKeys[i], beamwidth_[i]->value());
            settings.setValue(ReceiverKeys[i], receiver_[i]->value());
        }
        settings.setValue(ChartExtraKey, chartExtraBox_->currentData().toInt());
    }
    RememberModel(SettingsGroup, static_cast<EphemerisModel>(modelBox_->currentData().toInt()), Context().model);
}

void PlannerWindow::FollowModel()
{
    modelBox_->setCurrentIndex(modelBox_->findData(static_cast<int>(OpeningModel(SettingsGroup, Context().model))));
}

void PlannerWindow::ConnectControls()
{
    connect(dateEdit_, &QDateEdit::dateChanged, this, [this] {
        dateRefusal_.clear();
        Recompute();
    });
    connect(dateEdit_, &PlannerDateEdit::Refused, this, &PlannerWindow::RefuseDate);
    connect(daysSpin_, &QSpinBox::valueChanged, this, &PlannerWindow::Recompute);
    for (QDoubleSpinBox* spin : minElevation_) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, &PlannerWindow::Recompute);
    }
    connect(modelBox_, &QComboBox::currentIndexChanged, this, &PlannerWindow::Recompute);
    // The frequency sets the Doppler of the readout, at once, and the path
    // conditions of a new plan.
    connect(frequencySpin_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (readoutSecond_) {
            ShowReadoutAt(*readoutSecond_);
        }
    });
    connect(frequencySpin_, &QDoubleSpinBox::valueChanged, this, &PlannerWindow::Recompute);
    for (std::size_t i = 0; i < 2; ++i) {
        connect(beamwidth_[i], &QDoubleSpinBox::valueChanged, this, &PlannerWindow::Recompute);
        connect(receiver_[i], &QDoubleSpinBox::valueChanged, this, &PlannerWindow::Recompute);
        connect(beamwidth_[i], &QDoubleSpinBox::valueChanged, this, &PlannerWindow::SaveSettings);
        connect(receiver_[i], &QDoubleSpinBox::valueChanged, this, &PlannerWindow::SaveSettings);
    }
    // Every sample has its conditions: another choice only redraws the chart.
    connect(chartExtraBox_, &QComboBox::currentIndexChanged, this, [this] {
        const std::optional<long long> readout = readoutSecond_;
        FillChart();
        if (readout) {
            ShowReadoutAt(*readout);
        }
    });
    connect(chartExtraBox_, &QComboBox::currentIndexChanged, this, &PlannerWindow::SaveSettings);
    connect(&watcher_, &QFutureWatcher<PlannerResult>::finished, this, &PlannerWindow::ComputationFinished);
    connect(chartView_, &PlannerChartView::TimePointed, this,
            [this](double hours) { ShowReadoutAt(AxisSecond(hours)); });
    connect(saveChartButton_, &QPushButton::clicked, this, &PlannerWindow::SaveChartClick);
    connect(saveListButton_, &QPushButton::clicked, this, &PlannerWindow::SaveListClick);
    connect(nowTimer_, &QTimer::timeout, this, &PlannerWindow::UpdateNowLine);

    // What the user sets is there again in the next Planner.
    connect(daysSpin_, &QSpinBox::valueChanged, this, &PlannerWindow::SaveSettings);
    for (QDoubleSpinBox* spin : minElevation_) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, &PlannerWindow::SaveSettings);
    }
    connect(modelBox_, &QComboBox::currentIndexChanged, this, &PlannerWindow::SaveSettings);
    connect(frequencySpin_, &QDoubleSpinBox::valueChanged, this, &PlannerWindow::SaveSettings);
}

void PlannerWindow::FormActivate()
{
    const EphemerisState& state = Context().ephemeris;
    SetStations(StationsOf(state));
}

void PlannerWindow::SetStations(const std::array<Station, 2>& stations)
{
    bool same = true;
    for (std::size_t i = 0; i < 2; ++i) {
        same = same && stations[i].Latitude == stations_[i].Latitude && stations[i].Longitude == stations_[i].Longitude
               && stations[i].Height == stations_[i].Height;
    }
    if (same) {
        return;
    }
    stations_ = stations;
    UpdateStationsLabel();
    Recompute();
}

bool PlannerWindow::Busy() const
{
    return running_ || pending_;
}

QChart* PlannerWindow::Chart() const
{
    return chartView_->chart();
}

ConditionsSetup PlannerWindow::SetupFromControls() const
{
    ConditionsSetup setup;
    setup.FrequencyMHz = frequencySpin_->value();
    for (std::size_t i = 0; i < 2; ++i) {
        setup.Stations[i] = StationSetup{beamwidth_[i]->value(), receiver_[i]->value()};
    }
    return setup;
}

PlannerChartExtra PlannerWindow::ChartExtra() const
{
    return static_cast<PlannerChartExtra>(chartExtraBox_->currentData().toInt());
}

PlanRequest PlannerWindow::RequestFromControls() const
{
    PlanRequest request;
    request.Options.Model = static_cast<EphemerisModel>(modelBox_->currentData().toInt());
    request.Stations = stations_;
    request.MinElevation = {minElevation_[0]->value(), minElevation_[1]->value()};
    const QDate date = dateEdit_->date();
    request.StartSecond = SecondOfDay(DayNumberFromCivil(date.year(), date.month(), date.day()));
    request.SpanSeconds = daysSpin_->value() * SecondsPerDay;
    request.StepSeconds = PlotStepSeconds;
    return request;
}

void PlannerWindow::Recompute()
{
    // One computation at a time; a change meanwhile asks for one more.
    if (running_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    running_ = true;
    statusLabel_->setText(QStringLiteral("Computing…"));
    if (!calculator_) {
        calculator_ = std::make_shared<std::optional<ConditionsCalculator>>();
    }
    watcher_.setFuture(QtConcurrent::run(Compute, RequestFromControls(), SetupFromControls(), calculator_));
}

void PlannerWindow::ComputationFinished()
{
    running_ = false;
    if (pending_) {
        Recompute();
        return;
    }
    shown_ = watcher_.result();
    ShowResult();
}

void PlannerWindow::ShowResult()
{
    FillChart();
    FillTable();
    readoutSecond_.reset();
    readoutLabel_->SetLine(ReadoutPrompt);
    ShowStatus();
    emit PlanShown();
}

void PlannerWindow::ShowStatus()
{
    QString text;
    if (!shown_.Error.isEmpty()) {
        text = QStringLiteral("Cannot compute the Moon's path: %1.").arg(shown_.Error);
    } else {
        const qsizetype n = shown_.Content.Windows.size();
        text = n == 0 ? QStringLiteral("No common window in the chosen days.")
                      : QStringLiteral("%1 common window%2 in the chosen days.")
                            .arg(n)
                            .arg(n == 1 ? QString() : QStringLiteral("s"));
    }
    statusLabel_->setText(dateRefusal_.isEmpty() ? text : dateRefusal_ + QLatin1Char(' ') + text);
}

void PlannerWindow::RefuseDate(const QString& problem)
{
    dateRefusal_ = QStringLiteral("%1 The plan stays for %2.")
                       .arg(problem, dateEdit_->date().toString(QString::fromLatin1(PlannerDateEdit::Format)));
    if (!running_) {
        ShowStatus();
    }
}

double PlannerWindow::AxisHours(long long utcSecond) const
{
    return HoursOf(shown_.Request, utcSecond);
}

long long PlannerWindow::AxisSecond(double hours) const
{
    return shown_.Request.StartSecond + std::llround(hours * 3600);
}

void PlannerWindow::FillChart()
{
    QChart* chart = Chart();
    chart->setTitle(QStringLiteral("Moon elevation, %1").arg(SpanText(shown_.Request)));
    // The view paints the title itself: a screen reader names it by the same text.
    chartView_->setAccessibleName(chart->title());
    nowLine_ = nullptr;
    cursorLine_ = nullptr;
    FillPlanChart(chart, shown_, 0, ChartExtra());
    AddNowLine();
    AddCursorLine();
    DescribeChart();
}

void PlannerWindow::AddNowLine()
{
    nowLine_ = new QLineSeries;
    nowLine_->setName(QStringLiteral("Now"));
    nowLine_->setPen(QPen(QColor(40, 40, 40), 1.5, Qt::DotLine));
    Plot(Chart(), nowLine_);
    UpdateNowLine();
}

// The time the readout shows, a thin line over the whole height; no legend
// entry: the readout names its time.
void PlannerWindow::AddCursorLine()
{
    cursorLine_ = new QLineSeries;
    cursorLine_->setObjectName(QStringLiteral("cursor"));
    cursorLine_->setName(QStringLiteral("Readout"));
    cursorLine_->setPen(QPen(QColor(90, 90, 90), 1));
    Plot(Chart(), cursorLine_);
    HideFromLegend(Chart(), cursorLine_);
    cursorLine_->setVisible(false);
}

// What a screen reader says of the chart: the windows in words.
void PlannerWindow::DescribeChart()
{
    QStringList parts;
    for (const CommonWindow& w : shown_.Content.Windows) {
        parts << QStringLiteral("%1 to %2 UTC, %3 minutes, highest Moon %4° and %5°, best Dgrd %6 dB and %7 dB, "
                                "MNR %8 dB at the middle")
                     .arg(TableTime(w.StartSecond), TableTime(w.EndSecond))
                     .arg(w.DurationMinutes(), 0, 'f', 0)
                     .arg(w.MaxMoonElevation[0], 0, 'f', 1)
                     .arg(w.MaxMoonElevation[1], 0, 'f', 1)
                     .arg(w.BestDgrdDb[0], 0, 'f', 1)
                     .arg(w.BestDgrdDb[1], 0, 'f', 1)
                     .arg(w.MnrMidDb, 0, 'f', 1);
    }
    chartView_->setAccessibleDescription(
        parts.isEmpty() ? QStringLiteral("Moon elevation at both stations; no common window in the chosen days.")
                        : QStringLiteral("Moon elevation at both stations; common windows: %1.")
                              .arg(parts.join(QStringLiteral("; "))));
}

void PlannerWindow::FillTable()
{
    table_->setSortingEnabled(false);
    table_->setRowCount(0);
    const std::vector<CommonWindow>& windows = shown_.Content.Windows;
    table_->setRowCount(static_cast<int>(windows.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const CommonWindow& w = windows[static_cast<std::size_t>(row)];
        // A window cut by the span says so after its time; the text still sorts by time.
        table_->setItem(row, 0, new QTableWidgetItem(TableTime(w.StartSecond) + (w.CutAtStart ? CutMark : QString())));
        table_->setItem(row, 1, new QTableWidgetItem(TableTime(w.EndSecond) + (w.CutAtEnd ? CutMark : QString())));
        table_->setItem(row, 2, new NumberItem(w.DurationMinutes(), 1));
        table_->setItem(row, 3, new NumberItem(w.MaxMoonElevation[0], 1));
        table_->setItem(row, 4, new NumberItem(w.MaxMoonElevation[1], 1));
        table_->setItem(row, 5, new NumberItem(w.DistanceKm, 0));
        table_->setItem(row, 6, new NumberItem(w.ExtraPathLossDb, 2));
        table_->setItem(row, 7, new NumberItem(w.MinSeparation, 1));
        table_->setItem(row, 8, new NumberItem(w.BestDgrdDb[0], 1));
        table_->setItem(row, 9, new NumberItem(w.BestDgrdDb[1], 1));
        table_->setItem(row, 10, new NumberItem(w.MnrMidDb, 1));
    }
    table_->setSortingEnabled(true);
}

void PlannerWindow::UpdateNowLine()
{
    if (nowLine_ == nullptr) {
        return;
    }
    const long long now = SecondOfDateTime(Context().CurrentClock().UtcNow());
    const PlanRequest& request = shown_.Request;
    const bool inside =
        shown_.Error.isEmpty() && now >= request.StartSecond && now <= request.StartSecond + request.SpanSeconds;
    nowLine_->clear();
    if (inside) {
        nowLine_->append(AxisHours(now), -90);
        nowLine_->append(AxisHours(now), 90);
    }
    nowLine_->setVisible(inside);
    for (QLegendMarker* marker : Chart()->legend()->markers(nowLine_)) {
        marker->setVisible(inside);
    }
}

void PlannerWindow::UpdateStationsLabel()
{
    stationsLabel_->setText(
        QStringLiteral("Station 1: %1    Station 2: %2").arg(StationText(stations_[0]), StationText(stations_[1])));
}

void PlannerWindow::ShowReadoutAt(long long utcSecond)
{
    const std::vector<PlotSample>& samples = shown_.Content.Samples;
    if (samples.empty()) {
        return;
    }
    // The nearest plotted sample: the readout shows what the chart plots.
    const long long first = samples.front().Second;
    const long long index =
        std::clamp<long long>(std::llround(static_cast<double>(utcSecond - first) / PlotStepSeconds), 0,
                              static_cast<long long>(samples.size()) - 1);
    const PlotSample& s = samples[static_cast<std::size_t>(index)];
    readoutSecond_ = s.Second;

    // One line at the window's smallest width, a precise Doppler included.
    QString text = QStringLiteral("%1 UTC  Station 1: az %2°, el %3°  Station 2: az %4°, el %5°")
                       .arg(TableTime(s.Second).left(16))
                       .arg(s.Azimuth[0], 0, 'f', 1)
                       .arg(s.Elevation[0], 0, 'f', 1)
                       .arg(s.Azimuth[1], 0, 'f', 1)
                       .arg(s.Elevation[1], 0, 'f', 1);
    // The Doppler shifts are the precise model's.
    if (shown_.Request.Options.Model == EphemerisModel::Precise) {
        const double f = frequencySpin_->value();
        text += QStringLiteral("  Doppler %1 MHz: echo 1 %2, echo 2 %3, 1→2 %4")
                    .arg(QLocale::c().toString(f, 'f', QLocale::FloatingPointShortest))
                    .arg(SignedHz(DopplerEchoHz(f, s.RangeRateKmS[0])), SignedHz(DopplerEchoHz(f, s.RangeRateKmS[1])),
                         SignedHz(DopplerBetweenHz(f, s.RangeRateKmS[0], s.RangeRateKmS[1])));
    }
    // The chart's further curves, as they are drawn.
    const InstantConditions& c = s.Conditions;
    if (ChartExtra() == PlannerChartExtra::Degradation) {
        text += QStringLiteral("  Dgrd 1 %1 dB, 2 %2 dB").arg(c.DgrdDb[0], 0, 'f', 1).arg(c.DgrdDb[1], 0, 'f', 1);
    } else if (ChartExtra() == PlannerChartExtra::Polarisation) {
        text += QStringLiteral("  Pol. offset %1°, MNR %2 dB").arg(c.PolOffsetDeg, 0, 'f', 0).arg(c.MnrDb, 0, 'f', 1);
    }
    readoutLabel_->SetLine(text);
    if (cursorLine_ != nullptr) {
        cursorLine_->replace({QPointF(AxisHours(s.Second), -90), QPointF(AxisHours(s.Second), 90)});
        cursorLine_->setVisible(true);
        HideFromLegend(Chart(), cursorLine_); // a series shown again shows its marker again
    }
}

void PlannerWindow::SaveChart(const QString& path, QSize size) const
{
    if (size.isEmpty()) {
        size = chartView_->size();
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QStringLiteral("png")                                       ? "PNG"
                         : suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg") ? "JPEG"
                         : suffix == QStringLiteral("svg")                                     ? "SVG"
                                                                                               : nullptr;
    if (format == nullptr) {
        throw InOutError("Cannot write " + path.toStdString() + ": a chart is saved as .png, .jpg, .jpeg or .svg");
    }

    // The chart drawn afresh at the size chosen, on a scene of its own: the
    // window's chart stays as it is. The curves get a point per pixel column:
    // a week of minutes would make an SVG of megabytes and look no different.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setMargins(Chart()->margins());
    chart->setTitle(QStringLiteral("Moon elevation, %1<br>Station 1: %2 — Station 2: %3")
                        .arg(SpanText(shown_.Request), StationText(shown_.Request.Stations[0]),
                             StationText(shown_.Request.Stations[1])));
    FillPlanChart(chart, shown_, size.width(), ChartExtra());
    // The chart draws a solid line a segment at a time, which an SVG keeps as
    // an element per segment: the curves are taken out here and drawn below,
    // each as one line. Their series stay, empty, for the legend.
    struct Curve {
        QLineSeries* series;
        QList<QPointF> points;
    };
    std::vector<Curve> curves;
    for (QAbstractSeries* series : chart->series()) {
        auto* line = qobject_cast<QLineSeries*>(series);
        if (line != nullptr && line->count() > 2 && line->pen().style() == Qt::SolidLine) {
            curves.push_back({line, line->points()});
            line->clear();
        }
    }
    const QRectF area(QPointF(0, 0), QSizeF(size));
    chart->setGeometry(area);
    chart->layout()->activate();
    const auto draw = [&](QPainter& painter) {
        scene.render(&painter, area, area);
        painter.setClipRect(chart->plotArea());
        for (const Curve& curve : curves) {
            QPolygonF line;
            line.reserve(curve.points.size());
            for (const QPointF& p : curve.points) {
                line.append(chart->mapToPosition(p, curve.series));
            }
            painter.setPen(curve.series->pen());
            painter.drawPolyline(line);
        }
    };

    const auto cannotWrite = [&path] { return InOutError("Cannot write " + path.toStdString()); };
    if (std::string_view(format) == "SVG") {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setResolution(96); // a CSS pixel: the drawing shows at its size in pixels
        svg.setSize(size);
        svg.setViewBox(area);
        svg.setTitle(QStringLiteral("Moon elevation"));
        svg.setDescription(chartView_->accessibleDescription());
        QPainter painter;
        if (!painter.begin(&svg)) {
            throw cannotWrite();
        }
        draw(painter);
        painter.end();
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
            throw cannotWrite();
        }
        return;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    if (!image.save(path, format)) {
        throw cannotWrite();
    }
}

void PlannerWindow::SaveList(const QString& path) const
{
    QSaveFile file(path);
    const std::string csv = FormatWindowsCsv(shown_.Content.Windows);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())
        || !file.commit()) {
        throw InOutError("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
}

void PlannerWindow::SaveChartClick()
{
    RunGuarded([&] {
        QString filter;
        QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save chart"), QStringLiteral("moon-chart.png"),
            QStringLiteral("PNG image (*.png);;JPEG image (*.jpg *.jpeg);;SVG drawing (*.svg)"), &filter);
        if (path.isEmpty()) {
            return;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += filter.startsWith(QStringLiteral("SVG"))    ? QStringLiteral(".svg")
                    : filter.startsWith(QStringLiteral("JPEG")) ? QStringLiteral(".jpg")
                                                                : QStringLiteral(".png");
        }
        const std::optional<QSize> size = AskChartSize();
        if (size) {
            SaveChart(path, *size);
        }
    });
}

// The size of the chart to save, pixels: the last one chosen, at first the
// chart's on screen.
std::optional<QSize> PlannerWindow::AskChartSize()
{
    QSettings settings = UserSettings();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("chartSizeDialog"));
    dialog.setWindowTitle(QStringLiteral("Chart size"));
    const QSize shown = chartView_->size();
    QSpinBox* spins[2] = {new QSpinBox, new QSpinBox};
    const struct {
        const char* name;
        QString label;
        QString key;
        int value;
    } fields[2] = {
        {"chartWidth", QStringLiteral("Width:"), ChartWidthKey, shown.width()},
        {"chartHeight", QStringLiteral("Height:"), ChartHeightKey, shown.height()},
    };
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < 2; ++i) {
        spins[i]->setObjectName(QString::fromLatin1(fields[i].name));
        spins[i]->setRange(200, 8000);
        spins[i]->setSuffix(QStringLiteral(" px"));
        spins[i]->setValue(static_cast<int>(StoredNumber(settings, fields[i].key, fields[i].value)));
        spins[i]->setAccessibleName(QStringLiteral("Chart %1 in pixels").arg(i == 0 ? "width" : "height"));
        form->addRow(BuddyLabel(fields[i].label, spins[i]), spins[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    settings.setValue(ChartWidthKey, spins[0]->value());
    settings.setValue(ChartHeightKey, spins[1]->value());
    return QSize(spins[0]->value(), spins[1]->value());
}

void PlannerWindow::SaveListClick()
{
    RunGuarded([&] {
        QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save list"), QStringLiteral("moon-windows.csv"), QStringLiteral("CSV file (*.csv)"));
        if (path.isEmpty()) {
            return;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".csv");
        }
        SaveList(path);
    });
}

PlannerWindow* ShowPlannerWindow(QWidget* parent, AppContext& context,
                                 const std::function<void(PlannerWindow&)>& created)
{
    // The one Planner of parent is its child, and goes with it.
    auto* window = parent->findChild<PlannerWindow*>(QStringLiteral("PlannerWindow"), Qt::FindDirectChildrenOnly);
    if (window != nullptr && !window->isVisible()) {
        // Opened again: the AZ/EL window's model may have changed meanwhile.
        window->FollowModel();
    }
    if (window == nullptr) {
        window = new PlannerWindow(parent, context);
        window->setWindowFlag(Qt::Window);
        const QRect screen = window->screen()->availableGeometry();
        window->resize(std::min(1400, screen.width() - 40), std::min(900, screen.height() - 60));
        if (created) {
            created(*window);
        }
    }
    // Read the stations now as well: some window managers activate late.
    window->FormActivate();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

#include "PlannerWindow.moc"
