/*
 * Shows, for two stations and the path between them, the figures of a Moon echo link at the
 * instant, stations and model held in the application's context. The constructor builds the
 * widgets, fills the input boxes from the user's settings and only then connects them. From there
 * a changed box saves all inputs and calls Refresh, as does a one-second timer that runs while the
 * window is shown. Refresh hands the inputs to the calculator, and ShowFigures writes the result
 * into labels it finds by object name, so the row tables and ShowFigures must agree on those
 * names.
 */
#include "conditions/ConditionsWindow.h"

#include "common/Errors.h"
#include "common/UtcSeconds.h"
#include "platform/Clock.h"
#include "platform/UtcDateTime.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <exception>

const QString ConditionsWindow::SettingsGroup = QStringLiteral("Conditions");

namespace {

// QSettings cannot be copied; the object is constructed directly in the caller's variable. Each
// call opens the same per-user store, and what was set is written out at the latest when the
// object is destroyed.
QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

// Puts the group before the name, so "Beamwidth1" becomes "Conditions/Beamwidth1". Loading and
// saving both build their keys here.
QString Key(const char* name)
{
    return ConditionsWindow::SettingsGroup + QLatin1Char('/') + QLatin1String(name);
}

// Follows the default locale, so the decimal mark, and grouping of thousands where the locale has
// it, are the user's: 384400 with no decimals may read "384,400".
QString Fixed(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// One quantity of each station: its row label, unit and how it is shown.
struct StationRow {
    const char* name;  // objectName stem; the station's number is appended
    const char* label; // the row's text, also the accessible name's
};

// Rows appear in this order. With the station's number added, each name must match one that
// ShowFigures sets ("moonAzimuth1", "moonAzimuth2"); a row without a match would keep its initial
// dash.
const StationRow StationRows[] = {
    {"moonAzimuth", "Moon azimuth"},
    {"moonElevation", "Moon elevation"},
    {"moonDistance", "Moon distance"},
    {"echoDelay", "Echo delay"},
    {"dopplerEcho", "Doppler of own echo"},
    {"dopplerEchoRate", "Its rate"},
    {"spreadEcho", "Own echo spread"},
    {"parallactic", "Parallactic angle"},
    {"skyTemp", "Sky temperature"},
    {"moonFill", "Moon fill"},
    {"antennaTemp", "Antenna temperature"},
    {"coldTemp", "Coldest antenna temperature"},
    {"dgrd", "Degradation"},
};

// Here the name is the whole objectName, with no number added, since a path has one value for both
// stations.
const StationRow PathRows[] = {
    {"dopplerBetween", "Doppler between the stations"},
    {"dopplerBetweenRate", "Its rate"},
    {"spreadBetween", "Spread between the stations"},
    {"polOffset", "Polarisation offset"},
    {"mnr", "MNR"},
    {"moonSun", "Moon-Sun angle (geocentric)"},
};

// Makes an input box owned by parent; the caller keeps only a plain pointer. The object name is
// for lookup, the accessible name for screen readers.
QDoubleSpinBox* SpinBox(QWidget* parent, const QString& objectName, const QString& accessibleName, double low,
                        double high, int decimals, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    // setRange rounds its bounds to the decimals in force, two by default, so 0.05 survives. A
    // bound with more decimals would need setDecimals called before it.
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    // Each change prepares a new beam map: only on Enter, leaving the field or
    // the arrows, not at every key.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

ConditionsWindowSettings LoadConditionsSettings()
{
    const QSettings settings = UserSettings();
    ConditionsWindowSettings s;
    // Replaces a stored value that is out of range or not finite by the fallback. A frequency
    // stored as text that is no number converts to 0, which is below 1, and so reads as 144. The
    // limits here repeat the ranges of the input boxes and have to change together with them.
    auto within = [](double value, double low, double high, double fallback) {
        return std::isfinite(value) && value >= low && value <= high ? value : fallback;
    };
    s.FrequencyMHz = within(settings.value(Key("FrequencyMHz"), s.FrequencyMHz).toDouble(), 1, 300000, 144);
    s.BeamwidthDeg[0] = within(settings.value(Key("Beamwidth1"), 10).toDouble(), 0.05, 90, 10);
    s.BeamwidthDeg[1] = within(settings.value(Key("Beamwidth2"), 10).toDouble(), 0.05, 90, 10);
    s.ReceiverK[0] = within(settings.value(Key("Receiver1"), 50).toDouble(), 0, 100000, 50);
    s.ReceiverK[1] = within(settings.value(Key("Receiver2"), 50).toDouble(), 0, 100000, 50);
    return s;
}

// The keys count stations from 1 and the arrays from 0, as in LoadConditionsSettings; a key
// changed in one function but not the other loses the user's value.
void SaveConditionsSettings(const ConditionsWindowSettings& s)
{
    QSettings settings = UserSettings();
    settings.setValue(Key("FrequencyMHz"), s.FrequencyMHz);
    settings.setValue(Key("Beamwidth1"), s.BeamwidthDeg[0]);
    settings.setValue(Key("Beamwidth2"), s.BeamwidthDeg[1]);
    settings.setValue(Key("Receiver1"), s.ReceiverK[0]);
    settings.setValue(Key("Receiver2"), s.ReceiverK[1]);
}

QString DegradationText(double dgrdDb, QChar decimalPoint)
{
    // Sign, digits and rating word all come from this one whole number, so they cannot disagree
    // after rounding. The sign is taken separately because integer division would lose it: for -4
    // tenths, -4 / 10 is 0, whereas "-" with 4 / 10 and 4 % 10 gives "-0.4". Zero gets no sign.
    const long tenths = DegradationTenths(dgrdDb);
    const QString sign = tenths > 0 ? QStringLiteral("+") : tenths < 0 ? QStringLiteral("-") : QString();
    const long magnitude = std::labs(tenths);
    return sign + QString::number(magnitude / 10) + decimalPoint + QString::number(magnitude % 10)
           + QStringLiteral(" dB (") + QString::fromLatin1(RatingWord(RateDegradation(tenths))) + QStringLiteral(")");
}

ConditionsWindow::ConditionsWindow(QWidget* parent, AppContext& context)
    : TForm(parent, context)
{
    setObjectName(QStringLiteral("ConditionsWindow"));
    setWindowTitle(QStringLiteral("EME conditions"));
    // A failure here does not stop the window from opening: calculator_ stays empty, and Refresh
    // shows the kept error text in place of a calculation.
    try {
        calculator_ = std::make_unique<ConditionsCalculator>(TheSkyMap());
    } catch (const std::exception& error) {
        mapError_ = QString::fromUtf8(error.what());
    }

    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setAccessibleName(QStringLiteral("Instant and model"));
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(heading_);

    // What the user sets: the frequency, and per station beam and receiver.
    auto* setup = new QGroupBox(QStringLiteral("Frequency, beams and receivers"), this);
    auto* setupGrid = new QGridLayout(setup);
    auto* frequencyLabel = new QLabel(QStringLiteral("&Frequency"), setup);
    frequency_ =
        SpinBox(setup, QStringLiteral("frequency"), QStringLiteral("Frequency"), 1, 300000, 3, QStringLiteral(" MHz"));
    // The buddy link makes the letter after '&' in the label's text move the focus to the box.
    frequencyLabel->setBuddy(frequency_);
    setupGrid->addWidget(frequencyLabel, 0, 0);
    setupGrid->addWidget(frequency_, 0, 1);
    // Station i of the arrays is shown, and named in the objects, as i + 1.
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        auto* beamLabel = new QLabel(QStringLiteral("Station %1 &beamwidth (HPBW)").arg(n), setup);
        beamwidth_[i] = SpinBox(setup, QStringLiteral("beamwidth") + n, QStringLiteral("Station %1 beamwidth").arg(n),
                                0.05, 90, 2, QStringLiteral(" deg"));
        beamLabel->setBuddy(beamwidth_[i]);
        auto* receiverLabel = new QLabel(QStringLiteral("Station %1 &receiver temperature").arg(n), setup);
        receiver_[i] =
            SpinBox(setup, QStringLiteral("receiver") + n, QStringLiteral("Station %1 receiver temperature").arg(n), 0,
                    100000, 0, QStringLiteral(" K"));
        receiverLabel->setBuddy(receiver_[i]);
        setupGrid->addWidget(beamLabel, 1 + i, 0);
        setupGrid->addWidget(beamwidth_[i], 1 + i, 1);
        setupGrid->addWidget(receiverLabel, 1 + i, 2);
        setupGrid->addWidget(receiver_[i], 1 + i, 3);
    }
    setupGrid->setColumnStretch(4, 1);
    layout->addWidget(setup);

    const ConditionsWindowSettings saved = LoadConditionsSettings();
    // The boxes are filled before their signals are connected. Otherwise the first setValue would
    // run SettingsChanged, which would save the other boxes while they still hold their starting
    // values and call Refresh before message_ and the figure labels exist.
    frequency_->setValue(saved.FrequencyMHz);
    for (int i = 0; i < 2; ++i) {
        beamwidth_[i]->setValue(saved.BeamwidthDeg[i]);
        receiver_[i]->setValue(saved.ReceiverK[i]);
    }

    // The figures: one column per station, then those of the path.
    auto* figures = new QGroupBox(QStringLiteral("Each station"), this);
    auto* grid = new QGridLayout(figures);
    grid->addWidget(new QLabel(QStringLiteral("<b>Station 1</b>"), figures), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("<b>Station 2</b>"), figures), 0, 2, Qt::AlignRight);
    int row = 1;
    for (const StationRow& r : StationRows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), figures), row, 0);
        for (int i = 0; i < 2; ++i) {
            const QString n = QString::number(i + 1);
            // Both arguments go into one arg call, giving an accessible name such as "Station 1
            // moon azimuth", which tells apart two labels that look alike without their column
            // heading.
            QLabel* value = Figure(QString::fromLatin1(r.name) + n,
                                   QStringLiteral("Station %1 %2").arg(n, QString::fromLatin1(r.label).toLower()));
            grid->addWidget(value, row, 1 + i, Qt::AlignRight);
        }
        ++row;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 160);
    grid->setColumnMinimumWidth(2, 160);
    auto* path = new QGroupBox(QStringLiteral("The path"), this);
    auto* pathGrid = new QGridLayout(path);
    row = 0;
    for (const StationRow& r : PathRows) {
        pathGrid->addWidget(new QLabel(QString::fromLatin1(r.label), path), row, 0);
        pathGrid->addWidget(Figure(QString::fromLatin1(r.name), QString::fromLatin1(r.label)), row, 1, Qt::AlignRight);
        ++row;
    }
    pathGrid->setColumnStretch(0, 1);
    pathGrid->setColumnMinimumWidth(1, 160);
    auto* columns = new QHBoxLayout;
    columns->addWidget(figures, 3);
    columns->addWidget(path, 2, Qt::AlignTop);
    layout->addLayout(columns);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAccessibleName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    auto* note = new QLabel(QStringLiteral("Degradation against the Moon at perigee on the coldest sky at this "
                                           "frequency and beam; the Sun and the atmosphere are not counted."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    // Connected only now that the boxes hold the saved values and the labels Refresh writes to
    // have been made.
    for (QDoubleSpinBox* box : {frequency_, beamwidth_[0], beamwidth_[1], receiver_[0], receiver_[1]}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &ConditionsWindow::SettingsChanged);
    }
    // Set up but not started: showEvent starts it and hideEvent stops it.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &ConditionsWindow::Refresh);
    // Fills instant_, stations_, model_ and the labels before the window is first shown.
    Refresh();
}

// Defined here, where the type that calculator_ points to is complete, as destroying it requires.
ConditionsWindow::~ConditionsWindow() = default;

// Makes a value label showing a dash until ShowFigures fills it. It starts as a child of the
// window; adding it to a group box's grid moves it under that box.
QLabel* ConditionsWindow::Figure(const QString& objectName, const QString& accessibleName)
{
    auto* label = new QLabel(QStringLiteral("–"), this);
    label->setObjectName(objectName);
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow setTextInteractionFlags, which sets a focus policy of its own. With TabFocus the
    // keyboard can reach each figure to select and copy it.
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

// Reads the boxes afresh at each call, so the calculator gets values already held within the
// boxes' ranges.
ConditionsSetup ConditionsWindow::Setup() const
{
    ConditionsSetup setup;
    setup.FrequencyMHz = frequency_->value();
    for (std::size_t i = 0; i < 2; ++i) {
        setup.Stations[i] = StationSetup{beamwidth_[i]->value(), receiver_[i]->value()};
    }
    return setup;
}

// Runs for a change in any one box but gathers all five, since they are saved as a set. Refreshing
// at once spares the user the wait for the next tick.
void ConditionsWindow::SettingsChanged()
{
    ConditionsWindowSettings s;
    s.FrequencyMHz = frequency_->value();
    for (std::size_t i = 0; i < 2; ++i) {
        s.BeamwidthDeg[i] = beamwidth_[i]->value();
        s.ReceiverK[i] = receiver_[i]->value();
    }
    SaveConditionsSettings(s);
    Refresh();
}

void ConditionsWindow::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // The timer stands still while the window is hidden, so the figures may be old; they are
    // renewed before the first tick, which comes a second later.
    Refresh();
    timer_->start();
}

void ConditionsWindow::hideEvent(QHideEvent* event)
{
    // Spares the calculation each second while nobody can see its result.
    timer_->stop();
    TForm::hideEvent(event);
}

// Takes instant, stations and model from the context anew each time, so changes made elsewhere
// appear at the next tick. After it, shown_ holds the figures of a successful calculation and is
// empty otherwise. Exceptions from the calculation end here as a message, and the next call tries
// again.
void ConditionsWindow::Refresh()
{
    AppContext& context = Context();
    const EphemerisState& state = context.ephemeris;
    // The AZ/EL window's instant; before its first reading, the clock's.
    if (state.ClockDate > 0) {
        instant_ = {state.ClockDate, state.ClockTime};
    } else {
        // Passing through a whole UTC second leaves no part of a second in the fraction.
        const DayAndFraction now = DayAndFractionOf(UtcSecondOfDateTime(context.CurrentClock().UtcNow()));
        instant_ = {now.DayNumber, now.Fraction};
    }
    stations_ = StationsOf(state);
    model_ = context.model;

    // UtcSecondOf rounds to the nearest second. 18:30:00 is the fraction 66600 / 86400 =
    // 0.770833..., which as a double may multiply back to just under 66600; cutting it off could
    // show 18:29:59.
    const QString when = DateTimeOfUtcSecond(UtcSecondOf(instant_.DayNumber, instant_.TimeOfDay))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    heading_->setText(QStringLiteral("%1 UTC, %2, the AZ/EL window's stations")
                          .arg(when, model_ == EphemerisModel::Precise ? QStringLiteral("precise model (ERFA)")
                                                                       : QStringLiteral("classic series")));
    // The heading above is kept up to date even without a calculator.
    if (!calculator_) {
        shown_.reset();
        message_->setText(QStringLiteral("No figures: %1").arg(mapError_));
        return;
    }
    try {
        ModelOptions options;
        options.Model = model_;
        shown_ = calculator_->Compute(options, instant_, stations_, Setup());
        // Removes the message a failed earlier call may have left.
        message_->clear();
        ShowFigures(*shown_);
    } catch (const std::exception& error) {
        shown_.reset();
        message_->setText(QStringLiteral("No figures: %1").arg(QString::fromUtf8(error.what())));
    }
}

void ConditionsWindow::ShowFigures(const PathConditions& c)
{
    // Finds the label at any depth below the window, which is needed because the labels sit inside
    // the group boxes. A name without a label is passed over silently.
    auto set = [this](const QString& name, const QString& text) {
        if (auto* label = findChild<QLabel*>(name)) {
            label->setText(text);
        }
    };
    // The same locale Fixed uses, so the degradation, put together from whole numbers, gets the
    // same decimal mark as the other figures.
    const QChar point = QLocale().decimalPoint().at(0);
    // Units are added here, and the decimals differ by quantity. MoonFill is a ratio shown in
    // percent: 0.25 becomes 100 * 0.25 = 25.0 %.
    for (std::size_t i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        const StationConditions& s = c.Stations[i];
        set(QStringLiteral("moonAzimuth") + n, Fixed(s.Moon.Azimuth, 2) + QStringLiteral(" deg"));
        set(QStringLiteral("moonElevation") + n, Fixed(s.Moon.Elevation, 2) + QStringLiteral(" deg"));
        set(QStringLiteral("moonDistance") + n, Fixed(s.Moon.DistanceKm, 0) + QStringLiteral(" km"));
        set(QStringLiteral("echoDelay") + n, Fixed(s.EchoDelayS, 4) + QStringLiteral(" s"));
        set(QStringLiteral("dopplerEcho") + n, Fixed(s.DopplerEchoHz, 0) + QStringLiteral(" Hz"));
        set(QStringLiteral("dopplerEchoRate") + n, Fixed(s.DopplerEchoRateHzMin, 2) + QStringLiteral(" Hz/min"));
        set(QStringLiteral("spreadEcho") + n, Fixed(s.SpreadEchoHz, 1) + QStringLiteral(" Hz"));
        set(QStringLiteral("parallactic") + n, Fixed(s.ParallacticDeg, 1) + QStringLiteral(" deg"));
        set(QStringLiteral("skyTemp") + n, Fixed(s.SkyK, 1) + QStringLiteral(" K"));
        set(QStringLiteral("moonFill") + n, Fixed(100 * s.MoonFill, 1) + QStringLiteral(" %"));
        set(QStringLiteral("antennaTemp") + n, Fixed(s.AntennaK, 1) + QStringLiteral(" K"));
        set(QStringLiteral("coldTemp") + n, Fixed(s.ColdK, 1) + QStringLiteral(" K"));
        set(QStringLiteral("dgrd") + n, DegradationText(s.DgrdDb, point));
    }
    set(QStringLiteral("dopplerBetween"), Fixed(c.DopplerBetweenHz, 0) + QStringLiteral(" Hz"));
    set(QStringLiteral("dopplerBetweenRate"), Fixed(c.DopplerBetweenRateHzMin, 2) + QStringLiteral(" Hz/min"));
    set(QStringLiteral("spreadBetween"), Fixed(c.SpreadBetweenHz, 1) + QStringLiteral(" Hz"));
    set(QStringLiteral("polOffset"), Fixed(c.PolOffsetDeg, 1) + QStringLiteral(" deg"));
    set(QStringLiteral("mnr"), Fixed(c.MnrDb, 1) + QStringLiteral(" dB"));
    set(QStringLiteral("moonSun"), Fixed(c.MoonSunDeg, 1) + QStringLiteral(" deg"));
}

ConditionsWindow* ShowConditionsWindow(QWidget* parent, AppContext& context)
{
    // Looks for a window made by an earlier call, by the object name the constructor sets, so that
    // repeated calls bring the same one forward rather than open another. parent must not be null.
    auto* window = parent->findChild<ConditionsWindow*>(QStringLiteral("ConditionsWindow"), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        window = new ConditionsWindow(parent, context);
        // Makes it a window of its own although it has a parent, which still owns it. Changing
        // window flags hides a widget, so this comes before show().
        window->setWindowFlag(Qt::Window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
