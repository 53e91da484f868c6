#pragma once

#include "ephemeris/Sky.h"
#include "radio/core/DopplerTuner.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StopSignal;

// Where the two stations are when tuning starts (station 1 ours), read on
// the user-interface thread at each Start.
using RadioStationsSource = std::function<std::array<Station, 2>()>;

// The window's settings, as remembered for the user.
struct RadioDopplerSettings {
    QString Host = QStringLiteral("localhost");
    int Port = 4532;
    double SkedMHz = 1296.0;          ///< F, MHz, to the hertz
    DopplerMethod Method = DopplerMethod::Full;
    int ShiftHz = 0;                  ///< S, Hz
    SplitMode Split = SplitMode::Rig; ///< rig, one VFO or none
    int StepHz = 1;                   ///< 1, 10, 20 or 100
    double PeriodSeconds = 0;         ///< 0: PTT polling; else 7.5 to 300
    bool TransmitFirst = true;        ///< with a period: the first (even) periods are ours
    double LoRxMHz = 0;               ///< 0: no receive transverter
    double LoTxMHz = 0;               ///< 0: no transmit transverter
    bool InvertRx = false;
    bool InvertTx = false;
    bool Precise = true;              ///< the precise model, else the classic series
};

// In the user's settings (QSettings, group "RadioDoppler").
RadioDopplerSettings LoadRadioDopplerSettings();
void SaveRadioDopplerSettings(const RadioDopplerSettings& settings);

// The tuner's settings for the window's; std::invalid_argument with the
// reason in words for settings that cannot work.
TunerSettings TunerSettingsOf(const RadioDopplerSettings& settings);

// The "Radio Doppler" window: where the rig daemon is, the sked frequency,
// method, shift, split, step, schedule and transverters; Start/Stop; and
// the frequencies being set, the Doppler figures, the connection and the
// last message. The session runs on a worker thread, so that neither Start
// nor Stop nor closing waits for the network; what it learns reaches the
// window as queued calls.
class RadioDopplerWindow : public QWidget {
    Q_OBJECT

public:
    RadioDopplerWindow(QWidget* parent, RadioStationsSource stations, EphemerisModel azelModel = EphemerisModel::Series);
    ~RadioDopplerWindow() override;

    bool Running() const { return worker_.joinable(); }
    // The client's timeouts, the first back-off, the tick and the PTT poll,
    // seconds (short ones in tests).
    void SetTimings(double connectSeconds, double replySeconds, double firstBackoffSeconds, double tickSeconds,
                    double pttSeconds);

    void Start();
    void Stop();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildSettings();
    void BuildState();
    void ReadSettings();
    RadioDopplerSettings CurrentSettings() const;
    void EnableFields(bool enabled);
    void UpdateScheduleFields();
    void ShowIdle();
    void ShowMessage(const QString& message);
    void ShowConnection(bool connected, const QString& message);
    void ShowFigures(const TunerFigures& figures);
    void Finished();

    struct Mailbox {
        std::mutex Mutex;
        RadioDopplerWindow* Window = nullptr;
        void Post(std::function<void(RadioDopplerWindow&)> call);
    };

    RadioStationsSource stations_;
    EphemerisModel azelModel_;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QDoubleSpinBox* sked_ = nullptr;
    QComboBox* method_ = nullptr;
    QSpinBox* shift_ = nullptr;
    QComboBox* split_ = nullptr;
    QComboBox* step_ = nullptr;
    QComboBox* period_ = nullptr;
    QComboBox* half_ = nullptr;
    QDoubleSpinBox* loRx_ = nullptr;
    QCheckBox* invertRx_ = nullptr;
    QDoubleSpinBox* loTx_ = nullptr;
    QCheckBox* invertTx_ = nullptr;
    QComboBox* model_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QLabel* connection_ = nullptr;
    QLabel* receive_ = nullptr;
    QLabel* transmit_ = nullptr;
    QLabel* doppler_ = nullptr;
    QLabel* skedNow_ = nullptr;
    QLabel* message_ = nullptr;

    double connectSeconds_ = 5;
    double replySeconds_ = 5;
    double firstBackoffSeconds_ = 1;
    double tickSeconds_ = 1;
    double pttSeconds_ = 0.25;

    std::shared_ptr<StopSignal> stop_;
    std::shared_ptr<Mailbox> mailbox_;
    std::thread worker_;
};

// Shows the one Radio Doppler window of `parent` (made on first use), in front.
RadioDopplerWindow* ShowRadioDopplerWindow(QWidget* parent, RadioStationsSource stations, EphemerisModel azelModel);
