/*
 * Turns key events anywhere in the application into shortcut dispatches through one filter
 * installed on qApp. For each key press or shortcut override sent to a widget, it builds a gate
 * from the application state, the modal-dialog check and the two busy queries. A key that has a
 * shortcut while shortcuts are active has its override accepted, so Qt delivers it as a key press.
 * The press itself goes to the dispatcher, whose answer decides whether the event stops there.
 */
#include "app/windows/keyboardShortcutFilter.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/core/ExclusiveTask.h"

namespace glimora {

TkeyboardShortcutFilter::TkeyboardShortcutFilter(IshortcutTarget& target, TbusyQuery photoTaskRunning,
                                                 TbusyQuery batchDialogOpen, QObject* parent)
    : QObject(parent),
      dispatcher_(target),
      photoTaskRunning_(std::move(photoTaskRunning)),
      batchDialogOpen_(std::move(batchDialogOpen)) {
    // The filter installs itself on construction, so the application object must already exist.
    qApp->installEventFilter(this);
}

TkeyboardShortcutFilter::~TkeyboardShortcutFilter() {
    // qApp can already be gone when the filter is destroyed after the application.
    if (qApp) qApp->removeEventFilter(this);
}

TshortcutGate TkeyboardShortcutFilter::gate() const {
    TshortcutGate gate;
    gate.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    gate.modalDialogOpen = QApplication::activeModalWidget() != nullptr;
    // An empty query counts as not busy.
    gate.photoTaskRunning = photoTaskRunning_ && photoTaskRunning_();
    gate.batchDialogOpen = batchDialogOpen_ && batchDialogOpen_();
    return gate;
}

bool TkeyboardShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // A key press reaches each widget up the parent chain through the
    // filter; only the first delivery counts.
    if (!watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const TshortcutGate now = gate();
    // Keys that have no shortcut, or that arrive while shortcuts are inactive, return false and
    // reach their widget as usual.
    if (!shortcutsActive(now) || !shortcutFor(key->key(), key->modifiers())) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours, not a widget's own shortcut: let it arrive as a key press.
        event->accept();
        return true;
    }
    bool taken = false;
    runGuarded("shortcut", [&] { taken = dispatcher_.keyPressed(key->key(), key->modifiers(), now); });
    // True eats the press; false lets it go on to the focused widget.
    return taken;
}

}  // namespace glimora
