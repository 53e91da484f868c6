/*
 * Lets the user set up, start and watch a Doppler tuning session that runs on a worker thread.
 * Start() turns the fields into checked settings, saves them and gives the thread its own copies.
 * The worker touches no widget: it posts calls to a shared Mailbox, which queues them for the
 * window's thread, where the labels are set. The last call posted is Finished(), which joins the
 * thread and makes the window idle again. Stop() just raises the stop signal, and the destructor
 * cuts the mailbox off and detaches the thread, so neither waits for the network.
 */
#include "radio/RadioDopplerWindow.h"

#include "platform/ModelChoice.h"
#include "radio/core/DopplerSession.h"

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
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

// QSettings cannot be copied; returning the temporary directly builds it in the caller's variable.
QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

const QString SettingsGroup = QStringLiteral("RadioDoppler");

// Key("Port") gives "RadioDoppler/Port".
QString Key(const char* name)
{
    return SettingsGroup + QLatin1Char('/') + QLatin1String(name);
}

// These arrays give the order of the entries in the combo boxes: ReadSettings() turns a value into
// an index and CurrentSettings() turns the index back. A change of order here must be matched
// where BuildSettings() writes the entry texts by hand, as it does for Splits and for the first of
// Periods.
constexpr std::array<DopplerMethod, 6> Methods = {DopplerMethod::Full,   DopplerMethod::Cfom,   DopplerMethod::Echo,
                                                  DopplerMethod::DxEcho, DopplerMethod::CallDx, DopplerMethod::None};
constexpr std::array<SplitMode, 3> Splits = {SplitMode::Rig, SplitMode::OneVfo, SplitMode::None};
constexpr std::array<int, 4> Steps = {1, 10, 20, 100};
constexpr std::array<double, 7> Periods = {0, 7.5, 15, 30, 60, 120, 300};
// Lines kept for the last message, so that one that wraps moves nothing.
constexpr int MessageLines = 3;
// 1 January 1970 in the program's day numbers.
constexpr double DaysTo1970 = 25569;

// A value that is not in the list selects the first entry, so the result is a valid index for a
// combo box.
template <typename T, std::size_t N>
int IndexOf(const std::array<T, N>& values, T value)
{
    const auto at = std::find(values.begin(), values.end(), value);
    return at == values.end() ? 0 : static_cast<int>(at - values.begin());
}

// The remainder is padded to six digits: 144000100 Hz gives "144.000100 MHz", where plain numbers
// would give "144.100". llabs keeps a second minus sign out of the fraction.
QString Megahertz(Hertz hz)
{
    return QStringLiteral("%1.%2 MHz")
        .arg(hz / 1000000)
        .arg(static_cast<long long>(std::llabs(hz % 1000000)), 6, 10, QLatin1Char('0'));
}

// QString::number brings the minus sign itself, so just the plus is added; zero stays without a
// sign.
QString SignedHertz(Hertz hz)
{
    return (hz > 0 ? QStringLiteral("+") : QString()) + QString::number(hz) + QStringLiteral(" Hz");
}

// Seconds since the start of 1970, with their fraction. It serves as the session's clock, and the
// range rate source in Start() relies on the same epoch.
UtcSecond WallClock()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The label is made without a parent; adding it to the form hands it to the group box, which then
// owns it. The dash stands for "no value yet".
QLabel* StateLabel(const QString& objectName, const QString& accessibleName)
{
    auto* label = new QLabel(QStringLiteral("-"));
    label->setObjectName(objectName);
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Stored values may be absent or out of range, so each is brought back to something the fields can
// show. A port that is not a number reads as 0 and becomes 1; 70000 becomes 65535. Precise is not
// read here: ReadSettings() gets the model from OpeningModel().
RadioDopplerSettings LoadRadioDopplerSettings()
{
    const QSettings settings = UserSettings();
    RadioDopplerSettings s;
    s.Host = settings.value(Key("Host"), s.Host).toString();
    s.Port = std::clamp(settings.value(Key("Port"), s.Port).toInt(), 1, 65535);
    s.SkedMHz = std::clamp(settings.value(Key("SkedMHz"), s.SkedMHz).toDouble(), 1.0, 300000.0);
    // An absent or unknown name keeps the default method.
    s.Method = MethodFromName(settings.value(Key("Method")).toString().toStdString()).value_or(s.Method);
    s.ShiftHz = std::clamp(settings.value(Key("ShiftHz"), s.ShiftHz).toInt(), -1000000, 1000000);
    const QString split = settings.value(Key("Split")).toString();
    // No match leaves the default split in place.
    for (SplitMode mode : Splits)
        if (split == QLatin1String(SplitName(mode).data(), static_cast<int>(SplitName(mode).size())))
            s.Split = mode;
    const int step = settings.value(Key("StepHz"), s.StepHz).toInt();
    // A step that the combo box does not offer falls back to 1 Hz, the finest.
    s.StepHz = std::find(Steps.begin(), Steps.end(), step) != Steps.end() ? step : 1;
    const double period = settings.value(Key("PeriodSeconds"), 0).toDouble();
    s.PeriodSeconds = IsAllowedPeriod(period) ? period : 0;
    s.TransmitFirst = settings.value(Key("TransmitFirst"), s.TransmitFirst).toBool();
    s.LoRxMHz = std::clamp(settings.value(Key("LoRxMHz"), 0).toDouble(), 0.0, 300000.0);
    s.LoTxMHz = std::clamp(settings.value(Key("LoTxMHz"), 0).toDouble(), 0.0, 300000.0);
    s.InvertRx = settings.value(Key("InvertRx"), false).toBool();
    s.InvertTx = settings.value(Key("InvertTx"), false).toBool();
    return s;
}

// Method and split are stored by name, not by index, so the lists can be reordered without
// changing what a stored setting means. The model is left out; Start() stores it through
// RememberModel().
void SaveRadioDopplerSettings(const RadioDopplerSettings& s)
{
    QSettings settings = UserSettings();
    settings.setValue(Key("Host"), s.Host);
    settings.setValue(Key("Port"), s.Port);
    settings.setValue(Key("SkedMHz"), s.SkedMHz);
    settings.setValue(Key("Method"), QString::fromUtf8(MethodName(s.Method).data()));
    settings.setValue(Key("ShiftHz"), s.ShiftHz);
    settings.setValue(Key("Split"), QString::fromUtf8(SplitName(s.Split).data()));
    settings.setValue(Key("StepHz"), s.StepHz);
    settings.setValue(Key("PeriodSeconds"), s.PeriodSeconds);
    settings.setValue(Key("TransmitFirst"), s.TransmitFirst);
    settings.setValue(Key("LoRxMHz"), s.LoRxMHz);
    settings.setValue(Key("LoTxMHz"), s.LoTxMHz);
    settings.setValue(Key("InvertRx"), s.InvertRx);
    settings.setValue(Key("InvertTx"), s.InvertTx);
}

// Converts what the user sees in MHz to the whole hertz the tuner works with, and throws
// std::invalid_argument with the text of the problem when the combination is refused. Start()
// shows that text as the last message.
TunerSettings TunerSettingsOf(const RadioDopplerSettings& s)
{
    TunerSettings tuner;
    // Rounded, not truncated: a product that lands just under a whole number would otherwise lose
    // 1 Hz.
    tuner.SkedHz = static_cast<Hertz>(std::llround(s.SkedMHz * 1e6));
    tuner.Method = s.Method;
    tuner.ShiftHz = s.ShiftHz;
    tuner.Split = s.Split;
    tuner.StepHz = s.StepHz;
    tuner.Receive = {static_cast<Hertz>(std::llround(s.LoRxMHz * 1e6)), s.InvertRx};
    tuner.Transmit = {static_cast<Hertz>(std::llround(s.LoTxMHz * 1e6)), s.InvertTx};
    // A period of 0 means no schedule, so Periods is then left as it was constructed.
    if (s.PeriodSeconds > 0)
        tuner.Periods = Schedule{s.PeriodSeconds, s.TransmitFirst};
    if (const std::string problem = CheckTunerSettings(tuner); !problem.empty())
        throw std::invalid_argument(problem);
    return tuner;
}

// Called from the worker. The lock is held from the test of Window until the call is queued, so
// the destructor cannot clear the pointer in between. Window is also the context object of the
// queued call: Qt runs it on the window's thread and drops it if the window is destroyed first.
void RadioDopplerWindow::Mailbox::Post(std::function<void(RadioDopplerWindow&)> call)
{
    std::lock_guard lock(Mutex);
    if (Window)
        QMetaObject::invokeMethod(
            Window, [window = Window, call = std::move(call)] { call(*window); }, Qt::QueuedConnection);
}

RadioDopplerWindow::RadioDopplerWindow(QWidget* parent, RadioStationsSource stations, EphemerisModel azelModel)
    : QWidget(parent, Qt::Window)
    , stations_(std::move(stations))
    , azelModel_(azelModel)
{
    setObjectName(QStringLiteral("RadioDopplerWindow"));
    setWindowTitle(tr("Radio Doppler"));
    setAccessibleName(windowTitle());
    setMinimumWidth(460);
    // The constructor installs this as the window's layout. BuildSettings() and BuildState() fetch
    // it through layout(), so it must exist before they run.
    new QVBoxLayout(this);
    BuildSettings();
    BuildState();
    // The fields are filled before the signals are connected, so filling them triggers no updates;
    // ShowIdle() then sets the dependent fields once.
    ReadSettings();
    ShowIdle();
    connect(startStop_, &QPushButton::clicked, this, [this] { Running() ? Stop() : Start(); });
    connect(period_, &QComboBox::currentIndexChanged, this, &RadioDopplerWindow::UpdateScheduleFields);
    connect(loRx_, &QDoubleSpinBox::valueChanged, this, &RadioDopplerWindow::UpdateScheduleFields);
    connect(loTx_, &QDoubleSpinBox::valueChanged, this, &RadioDopplerWindow::UpdateScheduleFields);
}

RadioDopplerWindow::~RadioDopplerWindow()
{
    // Nothing to do when no session was started or Finished() has already joined the thread.
    if (!worker_.joinable())
        return;
    // The worker finishes on its own time: closing never waits for the network.
    {
        std::lock_guard lock(mailbox_->Mutex);
        mailbox_->Window = nullptr;
    }
    // Asks the session to end, then lets the thread go. A std::thread destroyed while still
    // joinable would end the program. The detached worker goes on with its own copies and shared
    // pointers, and its later posts find no window.
    stop_->Request();
    worker_.detach();
}

void RadioDopplerWindow::BuildSettings()
{
    auto* group = new QGroupBox(tr("Rig and sked"));
    auto* form = new QFormLayout(group);
    // The accessible name is the label without its last character, so each label, translated ones
    // included, must end in a colon.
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
    sked_ = new QDoubleSpinBox;
    sked_->setRange(1, 300000);
    sked_->setDecimals(6);
    sked_->setSuffix(QStringLiteral(" MHz"));
    add(tr("Sked frequency:"), sked_, QStringLiteral("sked"));
    method_ = new QComboBox;
    for (DopplerMethod method : Methods)
        method_->addItem(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(MethodLabel(method).data()),
                                                       QString::fromUtf8(MethodName(method).data())));
    add(tr("Method:"), method_, QStringLiteral("method"));
    shift_ = new QSpinBox;
    shift_->setRange(-1000000, 1000000);
    shift_->setSuffix(QStringLiteral(" Hz"));
    add(tr("Transmit shift:"), shift_, QStringLiteral("shift"));
    split_ = new QComboBox;
    // Same order as Splits, since the index alone links the two.
    split_->addItems({tr("rig's own split"), tr("one VFO (needs a schedule)"), tr("none (receive only)")});
    add(tr("Split:"), split_, QStringLiteral("split"));
    step_ = new QComboBox;
    for (int step : Steps)
        step_->addItem(QStringLiteral("%1 Hz").arg(step));
    add(tr("Tuning step:"), step_, QStringLiteral("step"));
    period_ = new QComboBox;
    period_->addItem(tr("none: the rig's PTT tells"));
    // Starts at 1 because the entry above already stands for Periods[0], which is 0.
    for (std::size_t i = 1; i < Periods.size(); ++i)
        period_->addItem(QStringLiteral("%1 s").arg(Periods[i]));
    add(tr("T/R period:"), period_, QStringLiteral("period"));
    half_ = new QComboBox;
    half_->addItems({tr("we transmit first"), tr("we transmit second")});
    add(tr("Our half:"), half_, QStringLiteral("half"));

    // Takes the member pointers by reference and fills them in, so one body builds both the
    // receive and the transmit row. The name ends the object names: "Rx" gives "loRx" and
    // "invertRx".
    auto transverter = [&](const QString& label, QDoubleSpinBox*& lo, QCheckBox*& invert, const QString& name) {
        lo = new QDoubleSpinBox;
        lo->setRange(0, 300000);
        lo->setDecimals(6);
        lo->setSuffix(QStringLiteral(" MHz"));
        // Qt shows this text at the minimum of the range, here 0, which means no local oscillator.
        lo->setSpecialValueText(tr("none"));
        lo->setObjectName(QStringLiteral("lo") + name);
        QString accessible = label;
        accessible.chop(1);
        lo->setAccessibleName(accessible);
        invert = new QCheckBox(tr("inverting"));
        invert->setObjectName(QStringLiteral("invert") + name);
        invert->setAccessibleName(accessible + tr(" inverting"));
        auto* row = new QHBoxLayout;
        row->addWidget(lo, 1);
        row->addWidget(invert);
        form->addRow(label, row);
    };
    transverter(tr("Receive LO:"), loRx_, invertRx_, QStringLiteral("Rx"));
    transverter(tr("Transmit LO:"), loTx_, invertTx_, QStringLiteral("Tx"));
    model_ = new QComboBox;
    // Index 0 is the precise model; ReadSettings() and CurrentSettings() count on that.
    model_->addItems({tr("precise"), tr("classic series")});
    add(tr("Model:"), model_, QStringLiteral("model"));

    startStop_ = new QPushButton;
    startStop_->setObjectName(QStringLiteral("startStop"));
    form->addRow(startStop_);
    static_cast<QVBoxLayout*>(layout())->addWidget(group);
}

void RadioDopplerWindow::BuildState()
{
    auto* group = new QGroupBox(tr("State"));
    auto* form = new QFormLayout(group);
    connection_ = StateLabel(QStringLiteral("connection"), tr("Connection"));
    receive_ = StateLabel(QStringLiteral("receive"), tr("Receive dial"));
    transmit_ = StateLabel(QStringLiteral("transmit"), tr("Transmit dial"));
    doppler_ = StateLabel(QStringLiteral("doppler"), tr("Doppler"));
    skedNow_ = StateLabel(QStringLiteral("skedNow"), tr("Sked frequency now"));
    message_ = StateLabel(QStringLiteral("message"), tr("Last message"));
    // Together with the Ignored width below, the fixed height keeps a long message from resizing
    // the window; the tooltip set in ShowMessage() holds the whole text.
    message_->setFixedHeight(MessageLines * message_->fontMetrics().lineSpacing());
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    form->addRow(tr("Connection:"), connection_);
    form->addRow(tr("Receive dial:"), receive_);
    form->addRow(tr("Transmit dial:"), transmit_);
    form->addRow(tr("Doppler:"), doppler_);
    form->addRow(tr("Sked now:"), skedNow_);
    form->addRow(tr("Last message:"), message_);
    static_cast<QVBoxLayout*>(layout())->addWidget(group);
}

// The counterpart of CurrentSettings(): what one writes to a field, the other must read back the
// same way.
void RadioDopplerWindow::ReadSettings()
{
    const RadioDopplerSettings s = LoadRadioDopplerSettings();
    host_->setText(s.Host);
    port_->setValue(s.Port);
    sked_->setValue(s.SkedMHz);
    method_->setCurrentIndex(IndexOf(Methods, s.Method));
    shift_->setValue(s.ShiftHz);
    split_->setCurrentIndex(IndexOf(Splits, s.Split));
    step_->setCurrentIndex(IndexOf(Steps, s.StepHz));
    period_->setCurrentIndex(IndexOf(Periods, s.PeriodSeconds));
    half_->setCurrentIndex(s.TransmitFirst ? 0 : 1);
    loRx_->setValue(s.LoRxMHz);
    loTx_->setValue(s.LoTxMHz);
    invertRx_->setChecked(s.InvertRx);
    invertTx_->setChecked(s.InvertTx);
    model_->setCurrentIndex(OpeningModel(SettingsGroup, azelModel_) == EphemerisModel::Precise ? 0 : 1);
}

// The combo boxes give indexes into the lists at the top. Each box must have a selection, since a
// currentIndex() of -1 would reach outside its list; ReadSettings() sees to that when the window
// is built.
RadioDopplerSettings RadioDopplerWindow::CurrentSettings() const
{
    RadioDopplerSettings s;
    s.Host = host_->text().trimmed();
    s.Port = port_->value();
    s.SkedMHz = sked_->value();
    s.Method = Methods[static_cast<std::size_t>(method_->currentIndex())];
    s.ShiftHz = shift_->value();
    s.Split = Splits[static_cast<std::size_t>(split_->currentIndex())];
    s.StepHz = Steps[static_cast<std::size_t>(step_->currentIndex())];
    s.PeriodSeconds = Periods[static_cast<std::size_t>(period_->currentIndex())];
    s.TransmitFirst = half_->currentIndex() == 0;
    s.LoRxMHz = loRx_->value();
    s.LoTxMHz = loTx_->value();
    s.InvertRx = invertRx_->isChecked();
    s.InvertTx = invertTx_->isChecked();
    s.Precise = model_->currentIndex() == 0;
    return s;
}

// Start() copies these values into the session, so a change takes effect at the next start, not in
// a running session.
void RadioDopplerWindow::SetTimings(double connectSeconds, double replySeconds, double firstBackoffSeconds,
                                    double tickSeconds, double pttSeconds)
{
    connectSeconds_ = connectSeconds;
    replySeconds_ = replySeconds;
    firstBackoffSeconds_ = firstBackoffSeconds;
    tickSeconds_ = tickSeconds;
    pttSeconds_ = pttSeconds;
}

void RadioDopplerWindow::EnableFields(bool enabled)
{
    for (QWidget* field : std::initializer_list<QWidget*>{host_, port_, sked_, method_, shift_, split_, step_, period_,
                                                          loRx_, loTx_, model_})
        field->setEnabled(enabled);
    // The half and the two inverting boxes depend on other fields, so enabling goes through
    // UpdateScheduleFields() instead of switching them on outright.
    if (enabled) {
        UpdateScheduleFields();
    } else {
        for (QWidget* field : std::initializer_list<QWidget*>{half_, invertRx_, invertTx_})
            field->setEnabled(false);
    }
}

// Which half is ours matters only with a period; inverting only with a LO.
void RadioDopplerWindow::UpdateScheduleFields()
{
    // The fields are locked during a session, and a change signal must not unlock some of them.
    if (Running())
        return;
    half_->setEnabled(period_->currentIndex() > 0);
    invertRx_->setEnabled(loRx_->value() > 0);
    invertTx_->setEnabled(loTx_->value() > 0);
}

// Used at construction and from Finished(). The button has to be enabled again here because Stop()
// disables it.
void RadioDopplerWindow::ShowIdle()
{
    startStop_->setText(tr("Start"));
    startStop_->setAccessibleName(startStop_->text());
    startStop_->setEnabled(true);
    EnableFields(true);
}

void RadioDopplerWindow::ShowMessage(const QString& message)
{
    message_->setText(message);
    message_->setToolTip(message);
}

// Checks come first: if the settings are refused or the host is empty, a message is shown and
// nothing is saved or started. After that the labels are reset, the fields locked and the worker
// launched.
void RadioDopplerWindow::Start()
{
    if (Running())
        return;
    RadioDopplerSettings s = CurrentSettings();
    // The box can still be ticked although it is disabled without a LO, so its value is dropped
    // before the check and the save.
    if (s.LoRxMHz == 0)
        s.InvertRx = false;
    if (s.LoTxMHz == 0)
        s.InvertTx = false;
    TunerSettings tunerSettings;
    try {
        tunerSettings = TunerSettingsOf(s);
    } catch (const std::invalid_argument& e) {
        ShowMessage(QString::fromStdString(e.what()));
        return;
    }
    if (s.Host.isEmpty()) {
        ShowMessage(tr("no host: enter where the rig daemon runs"));
        return;
    }
    SaveRadioDopplerSettings(s);
    RememberModel(SettingsGroup, s.Precise ? EphemerisModel::Precise : EphemerisModel::Series, azelModel_);

    // The stations are read once, here; a change made elsewhere during the session counts from the
    // next start. Without a source, default stations are used.
    const std::array<Station, 2> stations = stations_ ? stations_() : std::array<Station, 2>{};
    ModelOptions model;
    model.Model = s.Precise ? EphemerisModel::Precise : EphemerisModel::Series;
    // The source below reads RangeRateKmS, so the rates must be asked for.
    model.RangeRates = true;
    // Holds copies of the model and the stations because it is called on the worker, possibly
    // after the window is gone.
    RangeRateSource rates = [model, stations](UtcSecond t) {
        // Splits the time into a whole day number and a fraction of a day: 129600 s is 1.5 days,
        // which gives day 25570 and 0.5.
        const double days = t / 86400;
        const double whole = std::floor(days);
        const Sky sky = ComputeSky(model, {whole + DaysTo1970, days - whole}, stations);
        return std::array<double, 2>{sky.Stations[0].Moon.RangeRateKmS, sky.Stations[1].Moon.RangeRateKmS};
    };
    DopplerSessionSettings sessionSettings;
    sessionSettings.TickSeconds = tickSeconds_;
    sessionSettings.PttPollSeconds = pttSeconds_;
    sessionSettings.FirstBackoffSeconds = firstBackoffSeconds_;
    sessionSettings.Utc = WallClock;
    const ClientTimeouts timeouts{connectSeconds_, replySeconds_};

    // Clears what an earlier session left, so that old figures are not taken for new ones.
    ShowMessage(tr("none"));
    for (QLabel* label : {receive_, transmit_, doppler_, skedNow_})
        label->setText(QStringLiteral("-"));
    connection_->setText(tr("connecting to %1:%2").arg(s.Host).arg(s.Port));
    startStop_->setText(tr("Stop"));
    startStop_->setAccessibleName(startStop_->text());
    EnableFields(false);

    // Each session gets a new signal and mailbox; a signal already raised would end the new
    // session as well.
    stop_ = std::make_shared<StopSignal>();
    mailbox_ = std::make_shared<Mailbox>();
    mailbox_->Window = this;
    std::shared_ptr<StopSignal> stop = stop_;
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    const std::string host = s.Host.toStdString();
    const int port = s.Port;
    // The capture list holds values and shared pointers but not this, so the thread can outlive
    // the window. Anything added here must be a copy too.
    worker_ = std::thread([mailbox, stop, host, port, timeouts, sessionSettings, tunerSettings, rates] {
        DopplerObserver observer;
        observer.Connection = [mailbox](bool connected, const std::string& message) {
            // Converted to an owned string before posting, because the reference need not outlive
            // this callback while the posted call runs later.
            const QString text = QString::fromStdString(message);
            mailbox->Post([connected, text](RadioDopplerWindow& window) { window.ShowConnection(connected, text); });
        };
        observer.Message = [mailbox](const std::string& message) {
            const QString text = QString::fromStdString(message);
            mailbox->Post([text](RadioDopplerWindow& window) { window.ShowMessage(text); });
        };
        auto figures = [mailbox](const TunerFigures& f) {
            mailbox->Post([f](RadioDopplerWindow& window) { window.ShowFigures(f); });
        };
        // Ticks and retunes update the same labels, so both end in the same call; the action and
        // the frequency of a retune are not shown.
        observer.Tick = figures;
        observer.Tuned = [figures](const TuneAction&, Hertz, const TunerFigures& f) { figures(f); };
        // An exception that left the thread's function would end the program, so its text goes to
        // the last message instead.
        try {
            DopplerTuner tuner(tunerSettings, rates);
            RigctldClient client(host, port, timeouts, stop.get());
            RunDopplerSession(tuner, client, nullptr, sessionSettings, *stop, observer);
        } catch (const std::exception& e) {
            const QString text = QString::fromStdString(e.what());
            mailbox->Post([text](RadioDopplerWindow& window) { window.ShowMessage(text); });
        }
        // Posted after a normal end and after an exception alike, and after all other calls, so
        // the labels are up to date when the window goes idle.
        mailbox->Post([](RadioDopplerWindow& window) { window.Finished(); });
    });
}

// Returns at once. The button stays disabled until the worker has ended and Finished() calls
// ShowIdle(), so no new session can be started from it in the meantime.
void RadioDopplerWindow::Stop()
{
    if (!Running() || !stop_)
        return;
    stop_->Request();
    startStop_->setEnabled(false);
    connection_->setText(tr("stopping"));
}

void RadioDopplerWindow::Finished()
{
    // Posting this call was the worker's last step, so the join is short. It is needed before the
    // next Start(): assigning to a std::thread that is still joinable ends the program.
    if (worker_.joinable())
        worker_.join();
    stop_.reset();
    mailbox_.reset();
    connection_->setText(tr("not connected"));
    ShowIdle();
}

void RadioDopplerWindow::ShowConnection(bool connected, const QString& message)
{
    if (!Running())
        return;
    connection_->setText(connected ? message : tr("not connected"));
    // Failures are kept as the last message. A plain "disconnected" changes just the connection
    // label, so an earlier message that explains the end stays readable.
    if (!connected && !message.startsWith(QStringLiteral("disconnected")))
        ShowMessage(message);
}

// A dial the tuner gives no frequency for is shown as a dash. The shifts carry a sign because
// their direction matters; the dials do not.
void RadioDopplerWindow::ShowFigures(const TunerFigures& figures)
{
    if (!Running())
        return;
    receive_->setText(figures.Receive ? Megahertz(*figures.Receive) : QStringLiteral("-"));
    transmit_->setText(figures.Transmit ? Megahertz(*figures.Transmit) : QStringLiteral("-"));
    doppler_->setText(tr("own echo %1, between the stations %2")
                          .arg(SignedHertz(figures.Shifts.Echo), SignedHertz(figures.Shifts.Between)));
    skedNow_->setText(Megahertz(figures.SkedHz) + (figures.Transmitting ? tr(", transmitting") : QString()));
}

// Closing asks the session to stop but does not wait for it. Accepting the event hides the window,
// and Finished() can still reach it while it is hidden.
void RadioDopplerWindow::closeEvent(QCloseEvent* event)
{
    Stop();
    event->accept();
}

// Keeps one window per parent: a later call finds the existing one by its object name and leaves
// the new stations and azelModel arguments unused. Without a parent there is nowhere to search, so
// each call makes a new window.
RadioDopplerWindow* ShowRadioDopplerWindow(QWidget* parent, RadioStationsSource stations, EphemerisModel azelModel)
{
    auto* window = parent ? parent->findChild<RadioDopplerWindow*>(QStringLiteral("RadioDopplerWindow"),
                                                                   Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (!window) {
        window = new RadioDopplerWindow(parent, std::move(stations), azelModel);
        const QRect screen = window->screen()->availableGeometry();
        window->adjustSize();
        // Cut down to the free screen area in case the layout asks for more than a small screen
        // has.
        const QSize size = window->size().boundedTo(screen.size());
        window->resize(size);
        // Centred across, with a third of the spare height above: 900 high with a window of 600
        // leaves 100 above and 200 below. The max keeps the top edge on the screen.
        window->move(screen.left() + (screen.width() - size.width()) / 2,
                     screen.top() + std::max(0, (screen.height() - size.height()) / 3));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
