#pragma once

#include "ephemeris/Sky.h"
#include "tracking/core/RotctldProtocol.h"
#include "tracking/core/Tracker.h"
#include "tracking/core/TrackingSession.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StopSignal;
struct EphemerisState;

// Where the stations are when tracking starts (read on the user-interface
// thread, at each Start).
using StationsSource = std::function<std::array<Station, 2>()>;

// The settings of the window, as remembered for the user.
struct TrackingWindowSettings {
    QString Host = QStringLiteral("localhost");
    int Port = DefaultRotctldPort;
    int Station = 1;                 ///< 1 or 2
    bool Precise = true;             ///< the precise model, else the classic series
    double DeadbandDeg = 0.5;
    double MinElevationDeg = 0;
    QString Park;                    ///< "AZ,EL", empty to hold
    bool ParkOnStop = false;         ///< Stop sends the rotator to the park position
};

// Reads and writes them in the user's settings (QSettings, group "Tracking").
TrackingWindowSettings LoadTrackingSettings();
void SaveTrackingSettings(const TrackingWindowSettings& settings);

// "180,0" or "180, 0" -> 180/0; nothing for an empty text; raises
// std::invalid_argument with the reason in words for anything else.
std::optional<AzEl> ParsePark(const QString& text);

// The "Rotator tracking" window: where the rotator daemon is, which station,
// deadband, minimum elevation and park position (and whether Stop parks);
// Start/Stop; while tracking, a manual "Go to", "Park now" and back to the
// Moon; and the live state, with the tracked station and the next moonrise
// there. The session runs on a worker thread, so the window never waits for
// the network (not even when it closes: a worker still stopping the rotator
// is left to finish on its own); what the worker learns reaches the window
// as queued calls.
class TrackingWindow : public QWidget {
    Q_OBJECT

public:
    // azelModel: the AZ/EL window's model, the one shown unless the user chose
    // another here against it.
    TrackingWindow(QWidget* parent, StationsSource stations, EphemerisModel azelModel = EphemerisModel::Series);
    ~TrackingWindow() override;

    bool Running() const { return worker_.joinable(); }
    // The client's timeouts, back-off, tick interval and the longest time
    // between readings of the position, in seconds (short ones in tests).
    void SetTimings(double connectSeconds, double replySeconds, double firstBackoffSeconds, double intervalSeconds,
                    double pollSeconds = 3);

    void Start();
    void Stop();

    // Shows the model the window opens with for this AZ/EL model (not while
    // tracking runs).
    void FollowModel(EphemerisModel azelModel);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFields();
    void BuildManual();
    void BuildState();
    void EnableFields(bool enabled);
    void Request(const ManualRequest& request);
    void GoToClick();
    void ParkNowClick();
    void ReadSettings();
    TrackingWindowSettings CurrentSettings() const;
    void StartOrStop();
    void ShowIdle();
    void Finished(const QString& failure);
    void ShowConnection(bool connected, const QString& message);
    void ShowError(const QString& message);
    void ShowPositions(const AzEl& moon, const std::optional<AzEl>& rotator);
    void ShowEvent(TrackerEventKind kind, const QString& message);
    void ClearPositions();

    // What the worker reaches of the window: the window that goes away
    // while its worker still runs is forgotten here first.
    struct Mailbox {
        std::mutex Mutex;
        TrackingWindow* Window = nullptr;
        void Post(std::function<void(TrackingWindow&)> call);
    };
    // What the user asks of the running session, until it takes it.
    struct Requests {
        std::mutex Mutex;
        std::vector<ManualRequest> Pending;
    };

    StationsSource stations_;
    EphemerisModel azelModel_;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QComboBox* station_ = nullptr;
    QComboBox* model_ = nullptr;
    QDoubleSpinBox* deadband_ = nullptr;
    QDoubleSpinBox* minElevation_ = nullptr;
    QLineEdit* park_ = nullptr;
    QCheckBox* parkOnStop_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QDoubleSpinBox* goToAzimuth_ = nullptr;
    QDoubleSpinBox* goToElevation_ = nullptr;
    QPushButton* goTo_ = nullptr;
    QPushButton* parkNow_ = nullptr;
    QPushButton* follow_ = nullptr;
    QLabel* trackedStation_ = nullptr;
    QLabel* nextMoonrise_ = nullptr;
    QLabel* connection_ = nullptr;
    QLabel* moon_ = nullptr;
    QLabel* rotator_ = nullptr;
    QLabel* lastError_ = nullptr;
    QLabel* trackerState_ = nullptr;
    bool errorIsConnection_ = false; // the last error is about the connection: cleared once connected
    std::optional<AzEl> parkPosition_; // of the running session

    double connectSeconds_ = 5;
    double replySeconds_ = 5;
    double firstBackoffSeconds_ = 1;
    double intervalSeconds_ = 2;
    double pollSeconds_ = 3;

    std::shared_ptr<StopSignal> stop_;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<Requests> requests_;
    std::thread worker_;
};

// Shows the one tracking window of `parent` (making it on first use), in
// front. The AZ/EL window passes a source that reads its ephemeris state.
// azelModel: the AZ/EL window's model now, followed by a window that opens.
TrackingWindow* ShowTrackingWindow(QWidget* parent, StationsSource stations, EphemerisModel azelModel);
