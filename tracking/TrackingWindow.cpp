/*
 * Lets the user start, steer and stop a session that points a rotator at the Moon, and shows its
 * state. Start checks and saves the fields, then hands copies to a worker thread that runs the
 * session, while widgets are touched on the user-interface thread alone. News comes back through
 * the mailbox as queued calls, the last being Finished, which joins the worker and makes the
 * window idle. Stop and manual moves go the other way, through a shared stop signal and request
 * list. A joinable worker counts as running, from Start until Finished.
 */
#include "tracking/TrackingWindow.h"

#include "common/UtcSeconds.h"
#include "ephemeris/Ephemeris.h"
#include "platform/ModelChoice.h"
#include "tracking/core/MoonSource.h"
#include "tracking/core/TrackedStation.h"
#include "tracking/core/TrackingSession.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

QSettings UserSettings()
{
    // A QSettings can be neither copied nor moved: it has to be returned as this unnamed value,
    // built straight in the caller's variable. Loading and saving both come through here, so they
    // meet the same store.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

// The keys are the stored format: under a changed key the value a user saved is no longer found
// and the default comes back.
const QString HostKey = QStringLiteral("Tracking/Host");
const QString PortKey = QStringLiteral("Tracking/Port");
const QString StationKey = QStringLiteral("Tracking/Station");
const QString ModelKey = QStringLiteral("Tracking/Model");
const QString DeadbandKey = QStringLiteral("Tracking/Deadband");
const QString MinElevationKey = QStringLiteral("Tracking/MinElevation");
const QString ParkKey = QStringLiteral("Tracking/Park");
const QString ParkOnStopKey = QStringLiteral("Tracking/ParkOnStop");
// The window's own model choice (see OpeningModel).
const QString SettingsGroup = QStringLiteral("Tracking");
// How far ahead the next moonrise is looked for, days.
constexpr int MoonriseSearchDays = 30;
// Lines kept for a message of the state, so that one that wraps moves nothing.
constexpr int MessageLines = 3;

QString Degrees(const AzEl& position)
{
    return QStringLiteral("az %1° el %2°")
        .arg(QString::fromStdString(FormatDegrees(position.Azimuth)),
             QString::fromStdString(FormatDegrees(position.Elevation)));
}

// "52.8120° N, 6.3960° E, locator JO32et" (longitudes are kept west positive).
QString StationText(const Station& station)
{
    // A zero latitude reads N and a zero longitude E, since only a value below 0 gives S and only
    // one above 0 gives W.
    return QStringLiteral("%1° %2, %3° %4, locator %5")
        .arg(std::abs(station.Latitude), 0, 'f', 4)
        .arg(station.Latitude < 0 ? QStringLiteral("S") : QStringLiteral("N"))
        .arg(std::abs(station.Longitude), 0, 'f', 4)
        .arg(station.Longitude > 0 ? QStringLiteral("W") : QStringLiteral("E"))
        .arg(QString::fromStdString(LocatorOf(station)));
}

// "2026-12-17 04:12 UTC".
QString MinuteText(long long utcSecond)
{
    QString text = QString::fromStdString(IsoUtcText(utcSecond, false));
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    text.chop(1); // the Z
    return text + QStringLiteral(" UTC");
}

long long NowSecond()
{
    // Rounded down to the whole second: at 04:12:00.9 this is 04:12:00, so a moonrise counts as
    // reached only once its second has begun.
    return UtcSecondOf(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// A label of the live state whose text assistive technology reads too.
QLabel* StateLabel(const QString& objectName, const QString& text, const QString& accessibleName = {})
{
    // Made without a parent: the form layout it is added to hands it to the group box, which then
    // owns it.
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    if (!accessibleName.isEmpty())
        label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

TrackingWindowSettings LoadTrackingSettings()
{
    const QSettings settings = UserSettings();
    TrackingWindowSettings s;
    s.Host = settings.value(HostKey, s.Host).toString();
    // Stored values may have been edited by hand, so each number is brought into the range its
    // field accepts. Text that is no number converts to 0, which the clamp turns into port 1; a
    // port of 70000 becomes 65535.
    s.Port = std::clamp(settings.value(PortKey, s.Port).toInt(), 1, 65535);
    // Anything but 2 means station 1, which keeps the index that ReadSettings derives from it at 0
    // or 1.
    s.Station = settings.value(StationKey, s.Station).toInt() == 2 ? 2 : 1;
    // Only the exact word "series" selects the classic series; a missing or unknown word gives the
    // precise model.
    s.Precise = settings.value(ModelKey, QStringLiteral("precise")).toString() != QStringLiteral("series");
    s.DeadbandDeg = std::clamp(settings.value(DeadbandKey, s.DeadbandDeg).toDouble(), 0.0, 45.0);
    s.MinElevationDeg = std::clamp(settings.value(MinElevationKey, s.MinElevationDeg).toDouble(), -90.0, 90.0);
    s.Park = settings.value(ParkKey, s.Park).toString();
    s.ParkOnStop = settings.value(ParkOnStopKey, s.ParkOnStop).toBool();
    return s;
}

void SaveTrackingSettings(const TrackingWindowSettings& s)
{
    QSettings settings = UserSettings();
    settings.setValue(HostKey, s.Host);
    settings.setValue(PortKey, s.Port);
    settings.setValue(StationKey, s.Station);
    settings.setValue(ModelKey, s.Precise ? QStringLiteral("precise") : QStringLiteral("series"));
    settings.setValue(DeadbandKey, s.DeadbandDeg);
    settings.setValue(MinElevationKey, s.MinElevationDeg);
    settings.setValue(ParkKey, s.Park);
    settings.setValue(ParkOnStopKey, s.ParkOnStop);
}

std::optional<AzEl> ParsePark(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Two separate refusals follow: "north" fails to read as a pair, while "800,0" reads well but
    // lies outside the range. Start shows the text of either exception to the user as it stands.
    const std::optional<AzEl> park = ReadParkPosition(trimmed.toStdString());
    if (!park)
        throw std::invalid_argument("the park position \"" + trimmed.toStdString() +
                                    "\" is not azimuth,elevation (for example 180,0)");
    if (!ParkPositionInRange(*park))
        throw std::invalid_argument("the park position \"" + trimmed.toStdString() +
                                    "\" is outside azimuth -360 to 720, elevation -90 to 180");
    return park;
}

void TrackingWindow::Mailbox::Post(std::function<void(TrackingWindow&)> call)
{
    // Called on the worker thread. The lock is held until the call is queued, so the destructor,
    // which clears Window under the same mutex, cannot run on between the test and the use of the
    // pointer. A call still queued when the window is destroyed is dropped by Qt, because the
    // window is its context object.
    std::lock_guard lock(Mutex);
    if (Window)
        QMetaObject::invokeMethod(
            Window, [window = Window, call = std::move(call)] { call(*window); }, Qt::QueuedConnection);
}

TrackingWindow::TrackingWindow(QWidget* parent, StationsSource stations, EphemerisModel azelModel)
    : QWidget(parent, Qt::Window)
    , stations_(std::move(stations))
    , azelModel_(azelModel)
{
    setObjectName(QStringLiteral("TrackingWindow"));
    setWindowTitle(tr("Rotator tracking"));
    setAccessibleName(windowTitle());
    // Wide enough that the state reads in whole lines.
    setMinimumWidth(440);
    // The three Build methods add their group to this layout, so it has to exist first; they in
    // turn make the widgets that ReadSettings and ShowIdle fill in.
    new QVBoxLayout(this);
    BuildFields();
    BuildManual();
    BuildState();
    ReadSettings();
    ShowIdle();
    connect(startStop_, &QPushButton::clicked, this, &TrackingWindow::StartOrStop);
    connect(goTo_, &QPushButton::clicked, this, &TrackingWindow::GoToClick);
    connect(parkNow_, &QPushButton::clicked, this, &TrackingWindow::ParkNowClick);
    // A request without a position sends the rotator back to the Moon; Go to and Park now send one
    // that carries a position.
    connect(follow_, &QPushButton::clicked, this, [this] { Request(ManualRequest{}); });
}

TrackingWindow::~TrackingWindow()
{
    // Finished has already joined the worker, or none was started. Otherwise the thread must be
    // detached below, since destroying a joinable std::thread ends the program.
    if (!worker_.joinable())
        return;
    // The worker stops the rotator on its own time: closing never waits for
    // the network. It holds what it needs; the window it no longer reaches.
    {
        // Waits at most for a Post under way, which only queues a call. Once the pointer is
        // cleared, whatever the worker still posts goes nowhere.
        std::lock_guard lock(mailbox_->Mutex);
        mailbox_->Window = nullptr;
    }
    stop_->Request();
    // The detached worker goes on with its own shared references to the mailbox, the stop signal
    // and the requests, so none of them dies with the window.
    worker_.detach();
}

void TrackingWindow::BuildFields()
{
    auto* group = new QGroupBox(tr("Rotator"));
    auto* form = new QFormLayout(group);
    // Each label has to end in a colon, its translations too, because the last character is cut
    // off for the accessible name: "Host:" gives "Host".
    auto add = [&](const QString& label, QWidget* field, const QString& objectName) {
        field->setObjectName(objectName);
        QString name = label;
        name.chop(1); // the colon
        field->setAccessibleName(name);
        form->addRow(label, field);
    };

    host_ = new QLineEdit;
    add(tr("Host:"), host_, QStringLiteral("host"));
    port_ = new QSpinBox;
    port_->setRange(1, 65535);
    add(tr("Port:"), port_, QStringLiteral("port"));
    station_ = new QComboBox;
    // The order counts: ReadSettings and CurrentSettings take the index as the station number less
    // 1.
    station_->addItems({tr("Station 1"), tr("Station 2")});
    add(tr("Station:"), station_, QStringLiteral("station"));
    model_ = new QComboBox;
    // Index 0 is the precise model wherever this box is read or set, so the two entries cannot
    // change places on their own.
    model_->addItems({tr("precise"), tr("classic series")});
    add(tr("Model:"), model_, QStringLiteral("model"));
    deadband_ = new QDoubleSpinBox;
    deadband_->setRange(0, 45);
    // The box rounds to its decimals, so a stored deadband of 0.123 shows as 0.12, and 0.12 is
    // what the next Start uses and saves.
    deadband_->setDecimals(2);
    deadband_->setSingleStep(0.1);
    deadband_->setSuffix(QStringLiteral("°"));
    add(tr("Deadband:"), deadband_, QStringLiteral("deadband"));
    minElevation_ = new QDoubleSpinBox;
    minElevation_->setRange(-90, 90);
    minElevation_->setDecimals(1);
    minElevation_->setSuffix(QStringLiteral("°"));
    add(tr("Minimum elevation:"), minElevation_, QStringLiteral("minElevation"));
    park_ = new QLineEdit;
    park_->setPlaceholderText(tr("hold (or az,el such as 180,0)"));
    add(tr("Park position:"), park_, QStringLiteral("park"));
    parkOnStop_ = new QCheckBox(tr("Park on Stop"));
    parkOnStop_->setObjectName(QStringLiteral("parkOnStop"));
    parkOnStop_->setAccessibleName(parkOnStop_->text());
    form->addRow(QString(), parkOnStop_);

    startStop_ = new QPushButton;
    startStop_->setObjectName(QStringLiteral("startStop"));
    form->addRow(startStop_);
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(group);
}

// Moves of the user's own while tracking runs: the rotator stays there until
// it is sent back to the Moon.
void TrackingWindow::BuildManual()
{
    auto* group = new QGroupBox(tr("Manual"));
    auto* rows = new QVBoxLayout(group);
    auto* goToRow = new QHBoxLayout;
    // The ranges passed in are narrower than those of a park position: a manual move stays within
    // azimuth 0 to 360 and elevation 0 to 90, whereas ParsePark also takes values such as 450,0.
    auto angle = [](const QString& objectName, const QString& name, double minimum, double maximum) {
        auto* spin = new QDoubleSpinBox;
        spin->setObjectName(objectName);
        spin->setAccessibleName(name);
        spin->setRange(minimum, maximum);
        spin->setDecimals(1);
        spin->setSuffix(QStringLiteral("°"));
        return spin;
    };
    goToAzimuth_ = angle(QStringLiteral("goToAzimuth"), tr("Go to azimuth"), 0, 360);
    goToElevation_ = angle(QStringLiteral("goToElevation"), tr("Go to elevation"), 0, 90);
    auto button = [](const QString& text, const QString& objectName) {
        auto* b = new QPushButton(text);
        b->setObjectName(objectName);
        b->setAccessibleName(text);
        return b;
    };
    goTo_ = button(tr("Go to"), QStringLiteral("goTo"));
    parkNow_ = button(tr("Park now"), QStringLiteral("parkNow"));
    follow_ = button(tr("Follow the Moon"), QStringLiteral("followMoon"));
    auto* azimuthLabel = new QLabel(tr("Az:"));
    // QFormLayout ties a label to its field by itself; in this plain row it has to be done by
    // hand.
    azimuthLabel->setBuddy(goToAzimuth_);
    auto* elevationLabel = new QLabel(tr("El:"));
    elevationLabel->setBuddy(goToElevation_);
    goToRow->addWidget(azimuthLabel);
    goToRow->addWidget(goToAzimuth_);
    goToRow->addWidget(elevationLabel);
    goToRow->addWidget(goToElevation_);
    goToRow->addWidget(goTo_);
    goToRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(parkNow_);
    buttonRow->addWidget(follow_);
    buttonRow->addStretch(1);
    rows->addLayout(goToRow);
    rows->addLayout(buttonRow);
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(group);
}

void TrackingWindow::BuildState()
{
    auto* group = new QGroupBox(tr("State"));
    auto* form = new QFormLayout(group);
    connection_ = StateLabel(QStringLiteral("connection"), tr("not connected"));
    moon_ = StateLabel(QStringLiteral("moon"), QStringLiteral("-"));
    rotator_ = StateLabel(QStringLiteral("rotator"), QStringLiteral("-"));
    lastError_ = StateLabel(QStringLiteral("lastError"), tr("none"));
    trackerState_ = StateLabel(QStringLiteral("trackerState"), QStringLiteral("-"));
    trackerState_->setAccessibleName(tr("Tracking state"));
    trackedStation_ = StateLabel(QStringLiteral("trackedStation"), QStringLiteral("-"), tr("Tracked station"));
    nextMoonrise_ = StateLabel(QStringLiteral("nextMoonrise"), QStringLiteral("-"), tr("Next moonrise"));
    // Room for a message of a few lines from the start: one that wraps
    // changes neither the window's size nor where anything else stands.
    for (QLabel* message : {trackerState_, lastError_}) {
        // Worked out once from the label's font: with a line spacing of 16 pixels, three lines
        // keep 48.
        message->setFixedHeight(MessageLines * message->fontMetrics().lineSpacing());
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Nor does a long word widen it: the whole message is in the tool tip.
        message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    form->addRow(tr("Connection:"), connection_);
    form->addRow(tr("Tracking:"), trackerState_);
    form->addRow(tr("Station:"), trackedStation_);
    form->addRow(tr("Moon:"), moon_);
    form->addRow(tr("Next moonrise:"), nextMoonrise_);
    form->addRow(tr("Rotator:"), rotator_);
    form->addRow(tr("Last error:"), lastError_);
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(group);
}

void TrackingWindow::ReadSettings()
{
    const TrackingWindowSettings s = LoadTrackingSettings();
    host_->setText(s.Host);
    port_->setValue(s.Port);
    station_->setCurrentIndex(s.Station - 1);
    // This choice lasts only until FollowModel at the end, which sets the box again from
    // OpeningModel.
    model_->setCurrentIndex(s.Precise ? 0 : 1);
    deadband_->setValue(s.DeadbandDeg);
    minElevation_->setValue(s.MinElevationDeg);
    park_->setText(s.Park);
    parkOnStop_->setChecked(s.ParkOnStop);
    FollowModel(azelModel_);
}

void TrackingWindow::FollowModel(EphemerisModel azelModel)
{
    // A running session keeps the model it was started with, and the box goes on showing that one.
    if (Running())
        return;
    // Kept because Start passes it to RememberModel along with the user's choice.
    azelModel_ = azelModel;
    model_->setCurrentIndex(OpeningModel(SettingsGroup, azelModel) == EphemerisModel::Precise ? 0 : 1);
}

TrackingWindowSettings TrackingWindow::CurrentSettings() const
{
    // The reverse of ReadSettings: index 1 becomes station 2 again. Host and park position are
    // trimmed, so a field holding only blanks counts as empty in the checks of Start.
    TrackingWindowSettings s;
    s.Host = host_->text().trimmed();
    s.Port = port_->value();
    s.Station = station_->currentIndex() + 1;
    s.Precise = model_->currentIndex() == 0;
    s.DeadbandDeg = deadband_->value();
    s.MinElevationDeg = minElevation_->value();
    s.Park = park_->text().trimmed();
    s.ParkOnStop = parkOnStop_->isChecked();
    return s;
}

void TrackingWindow::SetTimings(double connectSeconds, double replySeconds, double firstBackoffSeconds,
                                double intervalSeconds, double pollSeconds)
{
    // Start copies these into the session's settings, so a change made while tracking runs counts
    // from the next Start.
    pollSeconds_ = pollSeconds;
    connectSeconds_ = connectSeconds;
    replySeconds_ = replySeconds;
    firstBackoffSeconds_ = firstBackoffSeconds;
    intervalSeconds_ = intervalSeconds;
}

void TrackingWindow::ShowIdle()
{
    startStop_->setText(tr("Start"));
    startStop_->setAccessibleName(startStop_->text());
    startStop_->setEnabled(true);
    // Also turns the manual controls off, as they are enabled in the opposite sense to the
    // settings.
    EnableFields(true);
}

// The settings are fixed while tracking runs; the manual moves work only then.
void TrackingWindow::EnableFields(bool enabled)
{
    for (QWidget* field :
         std::initializer_list<QWidget*>{host_, port_, station_, model_, deadband_, minElevation_, park_, parkOnStop_})
        field->setEnabled(enabled);
    for (QWidget* manual : std::initializer_list<QWidget*>{goToAzimuth_, goToElevation_, goTo_, follow_})
        manual->setEnabled(!enabled);
    // Reads parkPosition_, so Start has to set that before calling this. With the park field left
    // empty, Park now stays disabled for the whole session.
    parkNow_->setEnabled(!enabled && parkPosition_.has_value());
}

void TrackingWindow::Request(const ManualRequest& request)
{
    // The list exists from Start until Finished; without a session the request is dropped rather
    // than kept for the next one.
    if (!Running() || !requests_)
        return;
    // The worker empties the list from its own thread. The lock covers just the append, so a click
    // does not wait for the network.
    std::lock_guard lock(requests_->Mutex);
    requests_->Pending.push_back(request);
}

void TrackingWindow::GoToClick()
{
    Request(ManualRequest{AzEl{goToAzimuth_->value(), goToElevation_->value()}});
}

void TrackingWindow::ParkNowClick()
{
    // The position taken at Start, not the text now in the field.
    if (parkPosition_)
        Request(ManualRequest{parkPosition_});
}

void TrackingWindow::StartOrStop()
{
    if (Running())
        Stop();
    else
        Start();
}

void TrackingWindow::Start()
{
    if (Running())
        return;
    const TrackingWindowSettings s = CurrentSettings();
    TrackerSettings trackerSettings;
    trackerSettings.DeadbandDeg = s.DeadbandDeg;
    trackerSettings.MinElevationDeg = s.MinElevationDeg;
    trackerSettings.PollSeconds = pollSeconds_;
    // The checks come before anything is saved or changed: after a refusal the window is still
    // idle, the remembered settings are the old ones, and only the last error has a new text.
    try {
        trackerSettings.Park = ParsePark(s.Park);
    } catch (const std::invalid_argument& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    if (s.Host.isEmpty()) {
        ShowError(tr("no host: enter where the rotator daemon runs"));
        return;
    }
    // An empty park field is valid by itself and means hold; only together with Park on Stop does
    // it leave nowhere to go.
    if (s.ParkOnStop && !trackerSettings.Park) {
        ShowError(tr("Park on Stop needs a park position (for example 180,0)"));
        return;
    }
    SaveTrackingSettings(s);
    RememberModel(SettingsGroup, s.Precise ? EphemerisModel::Precise : EphemerisModel::Series, azelModel_);

    // Read here, on the user-interface thread, and then copied into the worker, so the session
    // keeps these stations even if their source changes. Without a source, two default stations
    // are used.
    const std::array<Station, 2> stations = stations_ ? stations_() : std::array<Station, 2>{};
    ModelOptions model;
    model.Model = s.Precise ? EphemerisModel::Precise : EphemerisModel::Series;
    // Index into the array: station 2 is element 1.
    const int which = s.Station - 1;
    ClientTimeouts timeouts{connectSeconds_, replySeconds_};
    SessionSettings sessionSettings;
    sessionSettings.IntervalSeconds = intervalSeconds_;
    sessionSettings.FirstBackoffSeconds = firstBackoffSeconds_;
    sessionSettings.ParkOnExit = s.ParkOnStop;
    // A new list for each session, so a move asked of the last one cannot reach this one.
    requests_ = std::make_shared<Requests>();
    // Holds the list itself rather than the window, so the session can still call it after the
    // window is gone. The exchange takes all pending requests in the order they were made and
    // leaves the list empty, under a single lock.
    sessionSettings.Requests = [requests = requests_] {
        std::lock_guard lock(requests->Mutex);
        return std::exchange(requests->Pending, {});
    };
    parkPosition_ = trackerSettings.Park;

    // Nothing of a previous session stays on screen.
    ShowError(tr("none"));
    errorIsConnection_ = false;
    // Before the next moonrise is set below, because this resets that label to a dash as well.
    ClearPositions();
    trackedStation_->setText(StationText(stations[static_cast<std::size_t>(which)]));
    nextMoonrise_->setText(tr("looking for it"));
    connection_->setText(tr("connecting to %1:%2").arg(s.Host).arg(s.Port));
    startStop_->setText(tr("Stop"));
    startStop_->setAccessibleName(startStop_->text());
    // After parkPosition_ is set, which decides whether Park now is enabled.
    EnableFields(false);

    stop_ = std::make_shared<StopSignal>();
    mailbox_ = std::make_shared<Mailbox>();
    // No lock is needed yet: the worker that shares the mailbox has not been started.
    mailbox_->Window = this;
    // Local copies for the worker to capture: naming the members in the lambda would capture the
    // window's pointer instead, and the worker may outlive the window.
    std::shared_ptr<StopSignal> stop = stop_;
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    const std::string host = s.Host.toStdString();
    const int port = s.Port;
    worker_ = std::thread([mailbox, stop, host, port, timeouts, sessionSettings, trackerSettings, stations, model,
                           which] {
        // The next moonrise above the minimum, found again once it has passed.
        std::optional<long long> rise;
        // Leaves the result in rise and posts the text for the label. With no moonrise in the
        // search period, or after a failure, rise is empty and Tick does not search again in this
        // session. The exception is caught here because one that leaves a thread's function ends
        // the program; a moonrise that cannot be computed does not keep the rotator from tracking.
        const auto findRise = [&] {
            QString text;
            try {
                rise = NextMoonrise(model, stations[static_cast<std::size_t>(which)], trackerSettings.MinElevationDeg,
                                    NowSecond(), MoonriseSearchDays);
                text = rise ? MinuteText(*rise)
                            : QStringLiteral("none above %1° within %2 days")
                                  .arg(trackerSettings.MinElevationDeg, 0, 'f', 1)
                                  .arg(MoonriseSearchDays);
            } catch (const std::exception& e) {
                rise.reset();
                text = QStringLiteral("cannot compute it: %1").arg(QString::fromStdString(e.what()));
            }
            mailbox->Post([text](TrackingWindow& window) { window.nextMoonrise_->setText(text); });
        };
        // The first search is finished before the client is made, so the label is filled in even
        // if no connection comes about.
        findRise();
        SessionObserver observer;
        observer.Connection = [mailbox](bool connected, const std::string& message) {
            const QString text = QString::fromStdString(message);
            mailbox->Post([connected, text](TrackingWindow& window) { window.ShowConnection(connected, text); });
        };
        observer.Event = [mailbox](const TrackerEvent& event) {
            const QString text = QString::fromStdString(event.Message);
            const TrackerEventKind kind = event.Kind;
            mailbox->Post([kind, text](TrackingWindow& window) { window.ShowEvent(kind, text); });
        };
        // Holds references to locals of this thread function, which outlive the session call
        // below. With a moonrise at 04:12:00, the first tick at or after that second looks for the
        // next one from the current time.
        observer.Tick = [mailbox, &rise, &findRise](const AzEl& moon, const std::optional<AzEl>& rotator) {
            mailbox->Post([moon, rotator](TrackingWindow& window) { window.ShowPositions(moon, rotator); });
            if (rise && NowSecond() >= *rise)
                findRise();
        };
        Tracker tracker(trackerSettings);
        // The client gets a plain pointer to the stop signal; the worker's own shared reference
        // keeps the signal alive for as long as the client exists.
        RotctldClient client(host, port, timeouts, stop.get());
        // Blocks until the session ends. The Moon's position is computed for the moment of each
        // call, so it moves on with the clock.
        const std::string failure = RunTrackingSession(
            tracker, client, [&] { return MoonFor(model, stations, which, std::chrono::system_clock::now()); },
            sessionSettings, *stop, observer);
        const QString text = QString::fromStdString(failure);
        // Has to be the last post: queued calls arrive in order, so Finished comes after all other
        // news of this session. If the window is gone, nothing is queued.
        mailbox->Post([text](TrackingWindow& window) { window.Finished(text); });
    });
}

void TrackingWindow::Stop()
{
    // Only asks and returns. Running() stays true until Finished has joined the worker, so no
    // second session can start in between.
    if (!Running() || !stop_)
        return;
    // The worker stops the rotator and closes; the window hears when it is done.
    stop_->Request();
    // ShowIdle enables the button again when the worker is done.
    startStop_->setEnabled(false);
    connection_->setText(tr("stopping"));
}

void TrackingWindow::Finished(const QString& failure)
{
    // The worker queued this call as its last statement, so the join waits only for it to clean up
    // its locals. From here on Running() is false.
    if (worker_.joinable())
        worker_.join();
    stop_.reset();
    mailbox_.reset();
    requests_.reset();
    // Before ShowIdle, which looks at it through EnableFields.
    parkPosition_.reset();
    // An empty failure leaves the last error as it is, so a rotator error from the session can
    // still be read after it has ended.
    if (!failure.isEmpty())
        ShowError(failure);
    connection_->setText(tr("not connected"));
    // The tracked station is not among the labels cleared and goes on naming the last one used.
    ClearPositions();
    ShowIdle();
}

void TrackingWindow::ShowConnection(bool connected, const QString& message)
{
    if (!Running())
        return;
    if (connected) {
        connection_->setText(message);
        // A refused or lost connection is no longer the news.
        if (errorIsConnection_)
            ShowError(tr("none"));
        errorIsConnection_ = false;
        return;
    }
    connection_->setText(tr("not connected"));
    // A rotator position read over a connection that is gone is no longer live.
    rotator_->setText(QStringLiteral("-"));
    // A message that starts with "disconnected" only changes the connection label; any other, such
    // as a refusal, becomes the last error too.
    if (!message.startsWith(QStringLiteral("disconnected"))) {
        ShowError(message);
        // After ShowError, which clears the flag. Set here, it lets the next successful connection
        // wipe this message; a rotator error shown in between clears it again, and then
        // reconnecting leaves that error in place.
        errorIsConnection_ = true;
    }
}

void TrackingWindow::ShowError(const QString& message)
{
    lastError_->setText(message);
    // Whole, where the lines kept for it do not hold it.
    lastError_->setToolTip(message);
    // Any message counts as unrelated to the connection until ShowConnection says otherwise.
    errorIsConnection_ = false;
}

void TrackingWindow::ShowEvent(TrackerEventKind kind, const QString& message)
{
    // Sorts events by where they are read: faults go to the last error, decisions of the tracker
    // to the tracking line. There is no default, so a kind added to the enumeration shows nothing
    // until it is listed here.
    switch (kind) {
    case TrackerEventKind::RotatorError:
    case TrackerEventKind::ProtocolError:
    case TrackerEventKind::NotFollowing: ShowError(message); return;
    case TrackerEventKind::Limits:
    case TrackerEventKind::UnusableLimits:
    case TrackerEventKind::Holding:
    case TrackerEventKind::Resumed:
    case TrackerEventKind::Unwinding:
    case TrackerEventKind::Manual:
        // What the tracker does and why, as the command line prints it.
        trackerState_->setText(message);
        return;
    // These change no label; the positions themselves arrive with each tick through ShowPositions.
    case TrackerEventKind::Moved:
    case TrackerEventKind::Following: return;
    }
}

void TrackingWindow::ClearPositions()
{
    moon_->setText(QStringLiteral("-"));
    rotator_->setText(QStringLiteral("-"));
    trackerState_->setText(QStringLiteral("-"));
    nextMoonrise_->setText(QStringLiteral("-"));
}

void TrackingWindow::ShowPositions(const AzEl& moon, const std::optional<AzEl>& rotator)
{
    moon_->setText(Degrees(moon));
    // A tick may come without a rotator position, and the label then says so rather than keeping
    // an old reading.
    rotator_->setText(rotator ? Degrees(*rotator) : tr("no position read"));
}

void TrackingWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends tracking; the rotator is stopped in the background.
    Stop();
    // Closing hides the window but does not destroy it, so Finished still arrives and resets it.
    // Opened again before that, it shows the stop still under way.
    event->accept();
}

TrackingWindow* ShowTrackingWindow(QWidget* parent, StationsSource stations, EphemerisModel azelModel)
{
    // Found by the object name that the constructor sets, so the two names have to stay the same.
    // Without a parent there is nothing to search, and each call makes a new window.
    auto* window = parent ? parent->findChild<TrackingWindow*>(QStringLiteral("TrackingWindow"),
                                                               Qt::FindDirectChildrenOnly)
                          : nullptr;
    // Opened again: the AZ/EL window's model may have changed meanwhile.
    if (window && !window->isVisible())
        window->FollowModel(azelModel);
    if (!window) {
        window = new TrackingWindow(parent, std::move(stations), azelModel);
        // Inside the screen, as far as it goes (1024 x 768 holds it whole).
        const QRect screen = window->screen()->availableGeometry();
        window->adjustSize();
        const QSize size = window->size().boundedTo(screen.size());
        window->resize(size);
        // Centred across, with a third of the spare height above: a window of 440 x 600 on a free
        // area of 1024 x 768 stands 292 from its left edge and 56 from its top.
        window->move(screen.left() + (screen.width() - size.width()) / 2,
                     screen.top() + std::max(0, (screen.height() - size.height()) / 3));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
