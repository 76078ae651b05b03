#pragma once
// The keyboard shortcuts as one application-level event filter: a key
// press anywhere in the program goes to the dispatcher first, whichever
// control has the focus. The filter knows whether the program is the
// active application and whether a modal dialog is open; the main window
// tells it whether a photo task runs or the batch dialog is shown.
#include <QObject>

#include <functional>

#include "app/core/keyboardShortcuts.h"

namespace glimora {

class TkeyboardShortcutFilter : public QObject {
    Q_OBJECT
public:
    using TbusyQuery = std::function<bool()>;

    // Installs itself on the application.
    TkeyboardShortcutFilter(IshortcutTarget& target, TbusyQuery photoTaskRunning, TbusyQuery batchDialogOpen,
                            QObject* parent = nullptr);
    ~TkeyboardShortcutFilter() override;

    TshortcutGate gate() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TshortcutDispatcher dispatcher_;
    TbusyQuery photoTaskRunning_;
    TbusyQuery batchDialogOpen_;
};

}  // namespace glimora
