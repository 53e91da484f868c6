#pragma once

#include <QObject>
#include <QString>

#include "ephemeris/Sky.h"

class AppContext;

class QAction;
class QMenu;
class QPoint;
class QWidget;
struct EphemerisState;

// The AZ/EL window's context menu (right mouse button anywhere on the
// window) and the one choice it keeps: which ephemeris model fills the
// window's panels. The choice is the user's, kept in the user's
// configuration (QSettings), never in the data files of the working
// directory; without a stored choice the classic series is in force.
class AzElMenu : public QObject {
    Q_OBJECT
public:
    // Builds the menu for window (its parent) and reads the stored choice,
    // which becomes the model of context.
    // context: the application context of window; its windows (what the
    // program registered) follow the model entries, and work from its
    // stations.
    AzElMenu(QWidget* window, AppContext& context);

    EphemerisModel Model() const { return model_; }
    // Takes the model, stores the choice, makes it the context's model (the
    // other windows' default), checks its entry and emits modelChanged when it
    // differs from the one in force.
    void SetModel(EphemerisModel model);

    // Opens the menu at a global position without waiting for it.
    void Popup(const QPoint& globalPosition);

    QMenu* Menu() const { return menu_; }
    QAction* ClassicAction() const { return classic_; }
    QAction* PreciseAction() const { return precise_; }

    // Entry texts, as the menu shows them.
    static const QString ClassicText;
    static const QString PreciseText;

signals:
    void modelChanged(EphemerisModel model);

private:
    AppContext& context_;
    QMenu* menu_;
    QAction* classic_;
    QAction* precise_;
    EphemerisModel model_ = EphemerisModel::Series;
};

// The stored model choice of the AZ/EL window, and storing one.
EphemerisModel LoadAzElModel();
void SaveAzElModel(EphemerisModel model);

// What the AZ/EL window shows after its classic cycle has run on state:
// with the classic series the state's kept results as they are; with the
// precise model ComputeSky for the state's clock reading and stations (at
// height 0, no DUT1, airless). Raises std::invalid_argument where the precise
// model refuses the instant or a station.
Sky WindowSky(EphemerisModel model, const EphemerisState& state);
