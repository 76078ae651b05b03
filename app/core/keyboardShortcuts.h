#pragma once
// The editor's 23 keyboard shortcuts and the one decision taken for every
// key press of the application: which shortcut it is, whether shortcuts
// are on now, and what the shortcut does through the main window.
// Shortcuts are focus-independent: they win over the focused control.
#include <Qt>

#include <array>
#include <optional>
#include <string>

namespace glimora {

enum class TshortcutAction {
    ShowThumbnails,
    HideThumbnails,
    Escape,
    NextPhoto,
    PreviousPhoto,
    Save,
    RotateRight,
    RotateLeft,
    ToolColor,
    ToolRotate,
    ToolResize,
    ToolCrop,
    ToolSharpen,
    ToolDenoise,
    ToolRedeye,
    ShowLoupe,
    ScrollUp,
    ScrollDown,
    ScrollRight,
    ScrollLeft,
    ZoomIn,
    OpenPhotos,
};

struct Tshortcut {
    int key;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    TshortcutAction action;
};

// All 23, Ctrl+0 and Ctrl+Shift+0 both showing the loupe.
const std::array<Tshortcut, 23>& shortcutTable();

// The shortcut of a key press; keypad keys count as their main keys, and
// Ctrl+Shift+0 also arrives as Ctrl+Shift+")" on layouts that shift 0 to it.
std::optional<TshortcutAction> shortcutFor(int key, Qt::KeyboardModifiers modifiers);

// The tool group a tool shortcut opens ("color" ... "redeye").
std::optional<std::string> toolGroupOf(TshortcutAction action);

// What the main window does for the shortcuts.
class IshortcutTarget {
public:
    virtual ~IshortcutTarget() = default;
    virtual void showThumbnails() = 0;
    virtual void hideThumbnails() = 0;
    virtual void loadNextPhoto() = 0;
    virtual void loadPreviousPhoto() = 0;
    // The save button's and the rotate buttons' click handlers.
    virtual void save() = 0;
    virtual void rotateRight() = 0;
    virtual void rotateLeft() = 0;
    // The active tool group, empty when none.
    virtual std::string activeToolGroup() const = 0;
    virtual void showTools(const std::string& group) = 0;
    // The window's popups and the adjustment panel's.
    virtual bool anyPopupOpen() const = 0;
    virtual void closePopups() = 0;
    // Whether a tool group has been activated since the start.
    virtual bool toolsActivatedOnce() const = 0;
    // Clears every tool group and ends crop or red-eye mode.
    virtual void endToolGroups() = 0;
    // Makes the loupe on first use (placed by loupePlacementByShortcut);
    // shows it with its navigator when hidden, nothing when visible.
    virtual void showLoupe() = 0;
    virtual double editedViewZoom() const = 0;
    virtual void setViewsZoom(int zoom, bool truesize, bool setfit) = 0;
    // The loupe's slider and caption show the zoom.
    virtual void showLoupeZoom(int zoom) = 0;
    // Moves the edited view's scroll position; the original view follows.
    virtual void scrollEditedView(int dx, int dy) = 0;
    virtual void openPhotos() = 0;
};

// When shortcuts are on.
struct TshortcutGate {
    bool applicationActive = false;
    bool photoTaskRunning = false;  // opening, processing or saving
    bool modalDialogOpen = false;
    bool batchDialogOpen = false;
};
bool shortcutsActive(const TshortcutGate& gate);

// Repeated Ctrl+I stops at the first zoom of this many percent or more.
inline constexpr int shortcutZoomLimit = 500;
inline constexpr int shortcutZoomStep = 5;
inline constexpr int shortcutScrollStep = 10;

class TshortcutDispatcher {
public:
    explicit TshortcutDispatcher(IshortcutTarget& target) : target_(target) {}
    // True when the key press was a shortcut and has been acted on; such a
    // key press goes nowhere else. While shortcuts are off every key goes
    // its usual way.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers, const TshortcutGate& gate);
    void run(TshortcutAction action);

private:
    void escape();
    void zoomIn();
    IshortcutTarget& target_;
};

}  // namespace glimora
