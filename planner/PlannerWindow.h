#pragma once

#include <QFutureWatcher>
#include <QSize>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "planner/core/CommonWindows.h"
#include "platform/AppContext.h"
#include "platform/Form.h"

class QChart;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class OneLineLabel;
class PlannerChartView;
class PlannerDateEdit;

// The plan the window shows and the request it answers; Error is empty
// when the computation succeeded.
struct PlannerResult {
    PlanRequest Request;
    ConditionsSetup Setup; ///< the path conditions' frequency, beams and receivers
    Plan Content;
    QString Error;
};

// What the chart shows besides the Moon's elevation, on a second value axis.
enum class PlannerChartExtra { None, Degradation, Polarisation };

// The Planner window: a chart of the Moon's elevation at both stations over
// the chosen days with the common windows shaded, and the list of those
// windows. All figures come from the planner core, computed off the
// user-interface thread; the stations are the program's, read whenever the
// window becomes active.
class PlannerWindow : public TForm {
    Q_OBJECT
public:
    PlannerWindow(QWidget* parent, AppContext& context);
    ~PlannerWindow() override;

    void FormActivate() override;

    // Takes the stations and recomputes when they differ from those shown.
    void SetStations(const std::array<Station, 2>& stations);

    // True while a computation runs or waits to run.
    bool Busy() const;

    // What the chart and the list show now.
    const PlannerResult& Shown() const { return shown_; }

    QChart* Chart() const;

    // The readout of the plotted sample nearest to utcSecond, and the cursor
    // line on the chart at its time.
    void ShowReadoutAt(long long utcSecond);

    // "Save chart…" and "Save list…" without their dialogs. The chart is drawn
    // afresh at size (pixels; the view's size when not given), the stations in
    // its title, in the format of the path's suffix: .png, .jpg or .jpeg, .svg.
    // Raise InOutError on failure or another suffix.
    void SaveChart(const QString& path, QSize size = {}) const;
    void SaveList(const QString& path) const;

    // Where the plotted UTC seconds lie on the chart's time axis (hours from
    // the first plotted second) and back.
    double AxisHours(long long utcSecond) const;
    long long AxisSecond(double hours) const;

    // Shows the model the window opens with: the AZ/EL window's, or the one
    // chosen here against it (see OpeningModel).
    void FollowModel();

    // What the chart shows besides the elevation, as chosen.
    PlannerChartExtra ChartExtra() const;

    // The group of the window's settings in the user's configuration.
    static const QString SettingsGroup;

    // The plot step, seconds; the windows are searched from the plotted
    // samples, with the command line's step.
    static constexpr int PlotStepSeconds = ListSearchStepSeconds;

signals:
    // A computation finished and its result is on screen.
    void PlanShown();

private:
    void BuildDesign();
    void BuildControls();
    void BuildLabels();
    void BuildChartView();
    void BuildTable();
    void LayOut();
    ConditionsSetup SetupFromControls() const;
    void AddSkedsTabsToPlan(QWidget* plan);
    void ReadSettings();
    void SaveSettings() const;
    void ConnectControls();
    PlanRequest RequestFromControls() const;
    void Recompute();
    void ComputationFinished();
    void ShowResult();
    void ShowStatus();
    void RefuseDate(const QString& problem);
    void FillChart();
    void AddNowLine();
    void AddCursorLine();
    void DescribeChart();
    void FillTable();
    void UpdateNowLine();
    void UpdateStationsLabel();
    void SaveChartClick();
    std::optional<QSize> AskChartSize();
    void SaveListClick();

    std::array<Station, 2> stations_{};
    PlannerResult shown_;
    QFutureWatcher<PlannerResult> watcher_;
    bool running_ = false; // from the start of a computation until its result is handled
    bool pending_ = false;
    std::optional<long long> readoutSecond_; // the sample the readout shows
    QString dateRefusal_;                    // why the typed date was not taken, until another is

    PlannerDateEdit* dateEdit_ = nullptr;
    QSpinBox* daysSpin_ = nullptr;
    std::array<QDoubleSpinBox*, 2> minElevation_{};
    QComboBox* modelBox_ = nullptr;
    QDoubleSpinBox* frequencySpin_ = nullptr;
    std::array<QDoubleSpinBox*, 2> beamwidth_{};
    std::array<QDoubleSpinBox*, 2> receiver_{};
    QComboBox* chartExtraBox_ = nullptr;
    QPushButton* saveChartButton_ = nullptr;
    QPushButton* saveListButton_ = nullptr;
    QLabel* stationsLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    OneLineLabel* readoutLabel_ = nullptr;
    PlannerChartView* chartView_ = nullptr;
    QLineSeries* nowLine_ = nullptr;
    QLineSeries* cursorLine_ = nullptr; // at the time of the readout
    QTableWidget* table_ = nullptr;
    QTimer* nowTimer_ = nullptr;
    // Made by the first computation and used by one at a time (the sky map is
    // read once); shared with it so that the window may go first.
    std::shared_ptr<std::optional<ConditionsCalculator>> calculator_;
};

// Shows the one Planner window of parent (not null), creating it on first use
// as a window of its own over parent, and brings it to the front.
PlannerWindow* ShowPlannerWindow(QWidget* parent, AppContext& context);
