/*
 * Picks the window class for a driver core by testing the driver's dynamic type against each model
 * in turn. Returns null when the call is not on a running QApplication's GUI thread or when no
 * model matches.
 */
#include "screens/DriverWindows.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "dummy/QtxDummy.h"
#include "jigbox/Jigbox.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"
#include "screens/JigboxWindow.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"
#include "screens/QtxDummyWindow.h"

namespace calvex {
namespace {

bool OnGuiThread() {
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A core application without widgets, or no application at all, counts as no GUI.
    return application != nullptr && QThread::currentThread() == application->thread();
}

template <class Driver, class Window>
std::unique_ptr<TDriverWindow> WindowOf(TQtxDriver& driver) {
    if (auto* model = dynamic_cast<Driver*>(&driver)) return std::make_unique<Window>(*model);
    return nullptr;
}

template <class Driver>
std::unique_ptr<TDriverWindow> FamilyWindow(TQtxDriver& driver, const TQtx80WindowRow& row) {
    if (auto* model = dynamic_cast<Driver*>(&driver)) return std::make_unique<TQtx80Window>(*model, row);
    return nullptr;
}

}  // namespace

std::unique_ptr<TDriverWindow> MakeDriverWindow(TQtxDriver& driver, void* owner) {
    if (!OnGuiThread()) return nullptr;
    // The three QTX80 family models share TQtx80Window and differ only in the row passed to it.
    if (auto window = FamilyWindow<TQtx80>(driver, kQtx80WindowRow)) return window;
    if (auto window = FamilyWindow<TQtx80e>(driver, kQtx80eWindowRow)) return window;
    if (auto window = FamilyWindow<TQtx80u>(driver, kQtx80uWindowRow)) return window;
    if (auto window = WindowOf<TQtx60, TQtx60Window>(driver)) return window;
    if (auto window = WindowOf<TQtx50, TQtx50Window>(driver)) return window;
    // Only the fixture window receives `owner`, cast to a QWidget; the other windows are made
    // without it.
    if (auto* fixture = dynamic_cast<TJigbox*>(&driver))
        return std::make_unique<TJigboxWindow>(*fixture, static_cast<QWidget*>(owner));
    if (dynamic_cast<TQtxDummy*>(&driver) != nullptr) return std::make_unique<TQtxDummyWindow>();
    return nullptr;
}

}  // namespace calvex
