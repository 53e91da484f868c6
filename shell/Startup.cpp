/*
 * Builds the program's windows around one shared context and takes them down again. CreateWindows
 * clears leftover temporary files, registers the menu's windows, then makes the frame before the
 * forms that become its children. Form2 and Form4 are put into the frame, while Form3 and Form7
 * stay top-level windows. DestroyWindows follows the same split: the frame takes its children with
 * it, the other two are deleted one by one.
 */
#include "shell/Startup.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "azel/DERErid.h"
#include "azel/core/StationFile.h"
#include "common/TextFile.h"
#include "conditions/ConditionsWindow.h"
#include "planner/PlannerWindow.h"
#include "print/EMEPrint.h"
#include "radio/RadioDopplerWindow.h"
#include "shell/QuelmarMain.h"
#include "shell/Unit4.h"
#include "snr/EME_SN.h"
#include "tracking/TrackingWindow.h"

void RemoveStaleDataFileCopies()
{
    RemoveStaleTemporaryFiles(".", {StationFileName, SettingsFileName});
}

void RegisterWindows(AppContext& context)
{
    context.windows = {
        {QStringLiteral("Rotator tracking…"), QStringLiteral("RotatorTrackingAction"),
         [](QWidget* parent, AppContext& windowContext) {
             // Captures the context by reference, so each call reads the ephemeris as it is at
             // that moment; the context must still exist then.
             const StationsSource stations = [&windowContext] { return StationsOf(windowContext.ephemeris); };
             ShowTrackingWindow(parent, stations, windowContext.model);
         }},
        {QStringLiteral("Planner…"), QStringLiteral("PlannerAction"),
         [](QWidget* parent, AppContext& windowContext) { ShowPlannerWindow(parent, windowContext); }},
        {QStringLiteral("EME conditions…"), QStringLiteral("ConditionsAction"),
         [](QWidget* parent, AppContext& windowContext) { ShowConditionsWindow(parent, windowContext); }},
        {QStringLiteral("Radio Doppler…"), QStringLiteral("RadioDopplerAction"),
         [](QWidget* parent, AppContext& windowContext) {
             const RadioStationsSource stations = [&windowContext] { return StationsOf(windowContext.ephemeris); };
             ShowRadioDopplerWindow(parent, stations, windowContext.model);
         }},
    };
}

void CreateWindows(AppContext& context)
{
    // Before any window reads its file: what an interrupted save left behind.
    RemoveStaleDataFileCopies();
    // Before the AZ/EL window builds its menu from them.
    RegisterWindows(context);

    Form1 = new TForm1(nullptr, context);
    Form1->showMaximized();

    Form3 = new TForm3(nullptr, context);

    Form4 = new TForm4(nullptr, context);
    QMdiSubWindow* emptyChild = Form1->AddChildForm(Form4);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 dpi is assumed, which gives a child of 584 x 430 pixels.
    emptyChild->resize(TForm4::DesignedSize(screen != nullptr ? screen->logicalDotsPerInch() : 96.0));
    emptyChild->show();

    Form7 = new TForm7(nullptr, context);
    Form7->show();

    Form2 = new TForm2(nullptr, context);
    Form1->AddChildForm(Form2)->showMaximized();

    // The frame is the window the user works in at start: the AZ/EL window is
    // its active child, in front.
    ShowForm(Form2);
}

void DestroyWindows()
{
    // The child forms go with the frame.
    delete Form1;
    // Form2 and Form4 were deleted along with the frame, so their references are only cleared.
    // Once all are null, a second call does nothing.
    Form1 = nullptr;
    Form2 = nullptr;
    Form4 = nullptr;
    delete Form7;
    Form7 = nullptr;
    delete Form3;
    Form3 = nullptr;
}
