#pragma once

#include "conditions/core/PathConditions.h"
#include "platform/AppContext.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QDoubleSpinBox;
class QLabel;
class QTimer;

// The frequency, beams and receivers the window works with, as remembered
// for the user (QSettings, group "Conditions").
struct ConditionsWindowSettings {
    double FrequencyMHz = 144;
    std::array<double, 2> BeamwidthDeg{10, 10};
    std::array<double, 2> ReceiverK{50, 50};
};
ConditionsWindowSettings LoadConditionsSettings();
void SaveConditionsSettings(const ConditionsWindowSettings& settings);

// The "EME conditions" window: both stations' path conditions, live at the
// AZ/EL window's clock and stations and by its model, with units; the
// frequency, and per station the beamwidth and receiver temperature, set
// here. Every figure is a label named for assistive technology.
class ConditionsWindow : public TForm {
    Q_OBJECT
public:
    ConditionsWindow(QWidget* parent, AppContext& context);
    ~ConditionsWindow() override;

    // Reads the AZ/EL window's instant, stations and model and shows their
    // conditions (the window does so once a second while shown).
    void Refresh();

    // The conditions shown now, when there are any.
    const std::optional<PathConditions>& Shown() const { return shown_; }
    // The instant, stations and model of what is shown.
    UtcInstant ShownInstant() const { return instant_; }
    std::array<Station, 2> ShownStations() const { return stations_; }
    EphemerisModel ShownModel() const { return model_; }

    ConditionsSetup Setup() const;

    static const QString SettingsGroup;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* Figure(const QString& objectName, const QString& accessibleName);
    void SettingsChanged();
    void ShowFigures(const PathConditions& conditions);

    std::unique_ptr<ConditionsCalculator> calculator_;
    QString mapError_;
    QTimer* timer_ = nullptr;
    QDoubleSpinBox* frequency_ = nullptr;
    std::array<QDoubleSpinBox*, 2> beamwidth_{};
    std::array<QDoubleSpinBox*, 2> receiver_{};
    QLabel* heading_ = nullptr;
    QLabel* message_ = nullptr;
    std::optional<PathConditions> shown_;
    UtcInstant instant_{};
    std::array<Station, 2> stations_{};
    EphemerisModel model_ = EphemerisModel::Series;
};

// Opens (or brings to the front) the one conditions window of parent.
ConditionsWindow* ShowConditionsWindow(QWidget* parent, AppContext& context);

// The degradation as shown: its sign always ("+0.3 dB", "-1.5 dB"), then the
// rating word in brackets, decimalPoint between the digits.
QString DegradationText(double dgrdDb, QChar decimalPoint);
