/*
 * Maps key presses to shortcut actions and carries them out on an IshortcutTarget. keyPressed
 * checks the gate first, then finds the key and its modifiers in the fixed table through
 * shortcutFor. A match goes to run, which either opens a tool group or calls the matching target
 * method. Escape and zoom-in make several target calls in a set order. Nothing is kept between
 * presses except the target reference.
 */
#include "app/core/keyboardShortcuts.h"

#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

using A = TshortcutAction;

// Lookup returns the first entry whose key and modifiers both match. ShowLoupe has two entries so
// that both Ctrl+0 and Ctrl+Shift+0 reach it.
const std::array<Tshortcut, 23> table{{
    {Qt::Key_Up, Alt, A::ShowThumbnails},
    {Qt::Key_Down, Alt, A::HideThumbnails},
    {Qt::Key_Escape, Qt::NoModifier, A::Escape},
    {Qt::Key_Right, Alt, A::NextPhoto},
    {Qt::Key_Left, Alt, A::PreviousPhoto},
    {Qt::Key_S, Ctrl, A::Save},
    {Qt::Key_R, Ctrl, A::RotateRight},
    {Qt::Key_L, Ctrl, A::RotateLeft},
    {Qt::Key_1, Ctrl, A::ToolColor},
    {Qt::Key_2, Ctrl, A::ToolRotate},
    {Qt::Key_3, Ctrl, A::ToolResize},
    {Qt::Key_4, Ctrl, A::ToolCrop},
    {Qt::Key_5, Ctrl, A::ToolSharpen},
    {Qt::Key_6, Ctrl, A::ToolDenoise},
    {Qt::Key_7, Ctrl, A::ToolRedeye},
    {Qt::Key_0, Ctrl, A::ShowLoupe},
    {Qt::Key_0, CtrlShift, A::ShowLoupe},
    {Qt::Key_Up, Shift, A::ScrollUp},
    {Qt::Key_Down, Shift, A::ScrollDown},
    {Qt::Key_Right, Shift, A::ScrollRight},
    {Qt::Key_Left, Shift, A::ScrollLeft},
    {Qt::Key_I, Ctrl, A::ZoomIn},
    {Qt::Key_O, Ctrl, A::OpenPhotos},
}};

// Other flags, such as Qt's keypad flag, are masked off before lookup, so a keypad key matches its
// main key's entry.
constexpr Qt::KeyboardModifiers consideredModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

const std::array<Tshortcut, 23>& shortcutTable() { return table; }

std::optional<TshortcutAction> shortcutFor(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= consideredModifiers;
    // Mapping ")" back to Key_0 lets the CtrlShift entry for 0 match on layouts where Shift+0
    // gives ")".
    if (key == Qt::Key_ParenRight && modifiers == CtrlShift) key = Qt::Key_0;
    for (const Tshortcut& shortcut : table)
        if (shortcut.key == key && shortcut.modifiers == modifiers) return shortcut.action;
    return std::nullopt;
}

std::optional<std::string> toolGroupOf(TshortcutAction action) {
    switch (action) {
        case A::ToolColor: return "color";
        case A::ToolRotate: return "rotate";
        case A::ToolResize: return "resize";
        case A::ToolCrop: return "crop";
        case A::ToolSharpen: return "sharpen";
        case A::ToolDenoise: return "denoise";
        case A::ToolRedeye: return "redeye";
        // Non-tool actions have no group, and run uses this to tell the two kinds apart.
        default: return std::nullopt;
    }
}

bool shortcutsActive(const TshortcutGate& gate) {
    return gate.applicationActive && !gate.photoTaskRunning && !gate.modalDialogOpen && !gate.batchDialogOpen;
}

bool TshortcutDispatcher::keyPressed(int key, Qt::KeyboardModifiers modifiers, const TshortcutGate& gate) {
    // A false return lets the key go on to the focused control.
    if (!shortcutsActive(gate)) return false;
    const std::optional<TshortcutAction> action = shortcutFor(key, modifiers);
    if (!action) return false;
    run(*action);
    return true;
}

void TshortcutDispatcher::run(TshortcutAction action) {
    if (const auto group = toolGroupOf(action)) {
        // A tool shortcut opens its group and never closes it.
        if (target_.activeToolGroup() != *group) target_.showTools(*group);
        return;
    }
    switch (action) {
        case A::ShowThumbnails: target_.showThumbnails(); break;
        case A::HideThumbnails: target_.hideThumbnails(); break;
        case A::Escape: escape(); break;
        case A::NextPhoto: target_.loadNextPhoto(); break;
        case A::PreviousPhoto: target_.loadPreviousPhoto(); break;
        case A::Save: target_.save(); break;
        case A::RotateRight: target_.rotateRight(); break;
        case A::RotateLeft: target_.rotateLeft(); break;
        case A::ShowLoupe: target_.showLoupe(); break;
        case A::ScrollUp: target_.scrollEditedView(0, -shortcutScrollStep); break;
        case A::ScrollDown: target_.scrollEditedView(0, shortcutScrollStep); break;
        case A::ScrollRight: target_.scrollEditedView(shortcutScrollStep, 0); break;
        case A::ScrollLeft: target_.scrollEditedView(-shortcutScrollStep, 0); break;
        case A::ZoomIn: zoomIn(); break;
        case A::OpenPhotos: target_.openPhotos(); break;
        default: break;
    }
}

void TshortcutDispatcher::escape() {
    // Popups first; only an Esc with none open ends the tool group.
    if (target_.anyPopupOpen()) {
        target_.closePopups();
        return;
    }
    // If no tool group has ever been activated, Esc with no popup open does nothing.
    if (target_.toolsActivatedOnce()) target_.endToolGroups();
}

void TshortcutDispatcher::zoomIn() {
    // The loupe is made or shown first, so showLoupeZoom below has a loupe to update.
    target_.showLoupe();
    const int zoom = int(rtl::roundHalfEven(target_.editedViewZoom()));
    // Worked: a zoom of 497.6 rounds to 498, which is below 500, so it becomes 503. The next press
    // sees 503 and stops, so the limit can be passed by at most one step.
    if (zoom >= shortcutZoomLimit) return;
    target_.setViewsZoom(zoom + shortcutZoomStep, false, false);
    // The zoom is read back from the view, so the loupe shows what the views report.
    target_.showLoupeZoom(int(rtl::roundHalfEven(target_.editedViewZoom())));
}

}  // namespace glimora
