/*
 * Offers two ephemeris models in a context menu and keeps the user's pick between runs. The
 * constructor loads the stored word, hands the model to the context and checks the matching entry.
 * A click on the other entry runs SetModel, which updates the member, the context and the settings
 * before it emits modelChanged, so a receiver already reads the new value from Model(). WindowSky
 * turns the choice into numbers once the classic cycle has run on the state.
 */
#include "azel/AzElMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QWidget>

#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/ModelChoice.h"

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
    // The comparison is exact: an unknown word, or "Precise" with a capital, gives the classic
    // series just as a missing key does.
    return settings.value(ModelKey).toString() == PreciseWord ? EphemerisModel::Precise : EphemerisModel::Series;
}

void SaveAzElModel(EphemerisModel model)
{
    QSettings settings = UserSettings();
    settings.setValue(ModelKey, model == EphemerisModel::Precise ? PreciseWord : SeriesWord);
}

AzElMenu::AzElMenu(QWidget* window, AppContext& context)
    : QObject(window)
    , context_(context)
    , menu_(new QMenu(window))
    , model_(LoadAzElModel())
{
    context_.model = model_;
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
    // triggered comes from the user's click and not from setChecked, so the setChecked calls in
    // the constructor and in SetModel cannot start SetModel again.
    connect(classic_, &QAction::triggered, this, [this] { SetModel(EphemerisModel::Series); });
    connect(precise_, &QAction::triggered, this, [this] { SetModel(EphemerisModel::Precise); });

    // The windows of their own that work from this window's stations, as the
    // program registered them.
    if (!context.windows.empty()) {
        menu_->addSeparator();
    }
    for (const WindowEntry& entry : context.windows) {
        // The lambda holds its own copy of open, but context by reference, so the context has to
        // outlive the menu.
        QAction* action = menu_->addAction(entry.text, window, [window, &context, open = entry.open] {
            if (open) {
                open(window, context);
            }
        });
        action->setObjectName(entry.objectName);
    }
}

void AzElMenu::SetModel(EphemerisModel model)
{
    (model == EphemerisModel::Precise ? precise_ : classic_)->setChecked(true);
    // Picking the entry already in force ends here, with no write to the settings and no signal.
    if (model == model_) {
        return;
    }
    model_ = model;
    context_.model = model;
    SaveAzElModel(model);
    ForgetOwnModels();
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
        return ComputeSky(options, {state.ClockDate, state.ClockTime}, StationsOf(state));
    }
    return SkyOfClassicCycle(state);
}
