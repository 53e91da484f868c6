#include "azel/AzElMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QWidget>

#include "ephemeris/Ephemeris.h"

const QString AzElMenu::ClassicText = QStringLiteral("Classic series");
const QString AzElMenu::PreciseText = QStringLiteral("Precise (ERFA)");

namespace {

const QString ModelKey = QStringLiteral("AzEl/Model");
// The stored words are the model names of the command line.
const QString SeriesWord = QStringLiteral("series");
const QString PreciseWord = QStringLiteral("precise");

QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

} // namespace

EphemerisModel LoadAzElModel()
{
    const QSettings settings = UserSettings();
    return settings.value(ModelKey).toString() == PreciseWord ? EphemerisModel::Precise : EphemerisModel::Series;
}

void SaveAzElModel(EphemerisModel model)
{
    QSettings settings = UserSettings();
    settings.setValue(ModelKey, model == EphemerisModel::Precise ? PreciseWord : SeriesWord);
}

AzElMenu::AzElMenu(QWidget* window)
    : QObject(window)
    , menu_(new QMenu(window))
    , model_(LoadAzElModel())
{
    setObjectName(QStringLiteral("AzElMenu"));
    menu_->setObjectName(QStringLiteral("AzElContextMenu"));

    auto* models = new QActionGroup(menu_);
    models->setExclusive(true);
    classic_ = menu_->addAction(ClassicText);
    classic_->setObjectName(QStringLiteral("ClassicSeriesAction"));
    precise_ = menu_->addAction(PreciseText);
    precise_->setObjectName(QStringLiteral("PreciseModelAction"));
    for (QAction* action : {classic_, precise_}) {
        action->setCheckable(true);
        models->addAction(action);
    }
    (model_ == EphemerisModel::Precise ? precise_ : classic_)->setChecked(true);
    connect(classic_, &QAction::triggered, this, [this] { SetModel(EphemerisModel::Series); });
    connect(precise_, &QAction::triggered, this, [this] { SetModel(EphemerisModel::Precise); });

    menu_->addSeparator();
    // Further entries of the window follow here, one line each, e.g.
    //   menu_->addAction(QStringLiteral("Planner…"), window, [] { ShowPlanner(); });
}

void AzElMenu::SetModel(EphemerisModel model)
{
    (model == EphemerisModel::Precise ? precise_ : classic_)->setChecked(true);
    if (model == model_) {
        return;
    }
    model_ = model;
    SaveAzElModel(model);
    emit modelChanged(model);
}

void AzElMenu::Popup(const QPoint& globalPosition)
{
    menu_->popup(globalPosition);
}

Sky WindowSky(EphemerisModel model, const EphemerisState& state)
{
    if (model == EphemerisModel::Precise) {
        ModelOptions options;
        options.Model = EphemerisModel::Precise;
        const std::array<Station, 2> stations{Station{state.Latitude1, state.Longitude1, 0},
                                              Station{state.Latitude2, state.Longitude2, 0}};
        return ComputeSky(options, {state.ClockDate, state.ClockTime}, stations);
    }
    Sky sky;
    sky.Model = EphemerisModel::Series;
    sky.MoonGha = state.MoonGha;
    sky.MoonDeclination = state.MoonDeclination;
    sky.MoonSemiDiameter = state.MoonSemiDiameter;
    sky.MoonDistanceKm = state.Distance;
    sky.SunGha = state.SunGha;
    sky.SunDeclination = state.SunDeclination;
    sky.Stations[0].Moon = {state.MoonAzimuth1, state.MoonElevation1, state.ObserverDistance1, 0};
    sky.Stations[0].Sun = {state.SunAzimuth1, state.SunElevation1};
    sky.Stations[0].Spacing = state.Spacing1;
    sky.Stations[1].Moon = {state.MoonAzimuth2, state.MoonElevation2, state.ObserverDistance2, 0};
    sky.Stations[1].Sun = {state.SunAzimuth2, state.SunElevation2};
    sky.Stations[1].Spacing = state.Spacing2;
    return sky;
}
