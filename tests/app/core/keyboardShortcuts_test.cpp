/*
 * Tests the shortcut dispatcher against a fake main window. Each press goes through keyPressed
 * with a gate. When the gate is open and the key and modifiers match an entry of shortcutTable,
 * the dispatcher calls the target and returns true, and the fake logs those calls by name. Some
 * shortcuts first read state kept by the fake: the active tool group, open popups, whether a group
 * was ever activated, and the zoom. The tests set that state before pressing.
 */
#include "app/core/keyboardShortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimora {
namespace {

// Records what the shortcuts ask of the main window and keeps the little
// state they read.
class FakeTarget : public IshortcutTarget {
public:
    // Names of the target calls in the order they were made; the tests compare this list as a
    // whole.
    std::vector<std::string> calls;
    std::string activeGroup;
    bool popupOpen = false;
    bool activatedOnce = false;
    bool loupeVisible = false;
    // A fractional zoom, such as 99.5 below, exercises the dispatcher's rounding.
    double zoom = 100;

    void showThumbnails() override { calls.push_back("showThumbnails"); }
    void hideThumbnails() override { calls.push_back("hideThumbnails"); }
    void loadNextPhoto() override { calls.push_back("next"); }
    void loadPreviousPhoto() override { calls.push_back("previous"); }
    void save() override { calls.push_back("save"); }
    void rotateRight() override { calls.push_back("rotateRight"); }
    void rotateLeft() override { calls.push_back("rotateLeft"); }
    std::string activeToolGroup() const override { return activeGroup; }
    void showTools(const std::string& group) override {
        calls.push_back("showTools " + group);
        // showTools toggles: the shortcut must not call it for the active group.
        activeGroup = activeGroup == group ? "" : group;
        activatedOnce = true;
    }
    bool anyPopupOpen() const override { return popupOpen; }
    void closePopups() override {
        calls.push_back("closePopups");
        popupOpen = false;
    }
    bool toolsActivatedOnce() const override { return activatedOnce; }
    void endToolGroups() override {
        calls.push_back("endToolGroups");
        activeGroup.clear();
    }
    // Logs only when the loupe was hidden, so a press that finds it already shown adds no entry.
    void showLoupe() override {
        if (!loupeVisible) calls.push_back("showLoupe");
        loupeVisible = true;
    }
    double editedViewZoom() const override { return zoom; }
    // Each flag is appended to the log only when it is set.
    void setViewsZoom(int z, bool truesize, bool setfit) override {
        calls.push_back("setViewsZoom " + std::to_string(z) + (truesize ? " truesize" : "") + (setfit ? " fit" : ""));
        zoom = z;
    }
    void showLoupeZoom(int z) override { calls.push_back("loupeZoom " + std::to_string(z)); }
    void scrollEditedView(int dx, int dy) override {
        calls.push_back("scroll " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void openPhotos() override { calls.push_back("open"); }
};

// The open gate has the first flag set and the other three clear. Each closed gate further down
// changes exactly one of them.
const TshortcutGate active{true, false, false, false};

class Shortcuts : public ::testing::Test {
protected:
    bool press(int key, Qt::KeyboardModifiers modifiers, const TshortcutGate& gate = active) {
        return dispatcher.keyPressed(key, modifiers, gate);
    }
    // target is declared before dispatcher, so it is built before the dispatcher is constructed
    // from it.
    FakeTarget target;
    TshortcutDispatcher dispatcher{target};
};

TEST_F(Shortcuts, EachKeyDoesItsAction) {
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* call;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    const KeyCase cases[] = {
        {Qt::Key_Up, alt, "showThumbnails"},
        {Qt::Key_Down, alt, "hideThumbnails"},
        {Qt::Key_Right, alt, "next"},
        {Qt::Key_Left, alt, "previous"},
        {Qt::Key_S, ctrl, "save"},
        {Qt::Key_R, ctrl, "rotateRight"},
        {Qt::Key_L, ctrl, "rotateLeft"},
        {Qt::Key_1, ctrl, "showTools color"},
        {Qt::Key_2, ctrl, "showTools rotate"},
        {Qt::Key_3, ctrl, "showTools resize"},
        {Qt::Key_4, ctrl, "showTools crop"},
        {Qt::Key_5, ctrl, "showTools sharpen"},
        {Qt::Key_6, ctrl, "showTools denoise"},
        {Qt::Key_7, ctrl, "showTools redeye"},
        {Qt::Key_Up, shift, "scroll 0 -10"},
        {Qt::Key_Down, shift, "scroll 0 10"},
        {Qt::Key_Right, shift, "scroll 10 0"},
        {Qt::Key_Left, shift, "scroll -10 0"},
        {Qt::Key_O, ctrl, "open"},
        // The keypad's digits are the same shortcuts.
        {Qt::Key_4, ctrl | Qt::KeypadModifier, "showTools crop"},
    };
    for (const auto& c : cases) {
        target.calls.clear();
        // Clearing the group matters for the tool keys, because a group that is already active
        // gets no showTools call.
        target.activeGroup.clear();
        EXPECT_TRUE(press(c.key, c.modifiers)) << c.call;
        EXPECT_EQ(target.calls, std::vector<std::string>{c.call});
    }
    // Pins the table size, so adding or removing a shortcut means updating this count.
    EXPECT_EQ(shortcutTable().size(), 23u);
}

TEST_F(Shortcuts, OtherKeysAndModifiersAreNotTaken) {
    const std::pair<int, Qt::KeyboardModifiers> others[] = {
        {Qt::Key_S, Qt::NoModifier},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_8, Qt::ControlModifier},
        {Qt::Key_Escape, Qt::ShiftModifier},
        {Qt::Key_I, Qt::AltModifier},
    };
    // Missing modifiers or extra ones leave the key untaken.
    for (auto [key, modifiers] : others) EXPECT_FALSE(press(key, modifiers)) << key;
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(Shortcuts, AToolShortcutOpensItsGroupAndNeverClosesIt) {
    press(Qt::Key_4, Qt::ControlModifier);
    // The key still counts as handled, though the active group gets no second showTools call.
    EXPECT_TRUE(press(Qt::Key_4, Qt::ControlModifier)) << "still the shortcut's key";
    EXPECT_EQ(target.activeGroup, "crop");
    EXPECT_EQ(target.calls, std::vector<std::string>{"showTools crop"});
    // Another group replaces it.
    press(Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(target.activeGroup, "redeye");
}

TEST_F(Shortcuts, EscClosesPopupsFirstThenTheToolGroup) {
    // Nothing activated yet: Esc does nothing but is still the shortcut.
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(target.calls.empty());

    press(Qt::Key_4, Qt::ControlModifier);
    target.popupOpen = true;
    target.calls.clear();
    // While a popup is open, the first Esc only closes popups and the group stays active.
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(target.calls, std::vector<std::string>{"closePopups"});
    EXPECT_EQ(target.activeGroup, "crop");
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"closePopups", "endToolGroups"}));
    EXPECT_EQ(target.activeGroup, "");
}

TEST_F(Shortcuts, CtrlIZoomsInByFiveUpToTheFirstStepFrom500) {
    target.zoom = 498;
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(target.zoom, 503);
    // The loupe is shown before the views are zoomed, and the loupe gets the same value.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"showLoupe", "setViewsZoom 503", "loupeZoom 503"}));
    target.calls.clear();
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(target.zoom, 503);
    EXPECT_TRUE(target.calls.empty());
    // The zoom is rounded first, halves to even: 99.5 -> 100 -> 105.
    target.zoom = 99.5;
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(target.zoom, 105);
}

TEST_F(Shortcuts, CtrlZeroAndCtrlShiftZeroShowTheLoupe) {
    for (auto [key, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_0, Qt::ControlModifier},
                                  {Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier},
                                  {Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier}}) {
        // The loupe is hidden again before each press so that showLoupe logs.
        target.loupeVisible = false;
        target.calls.clear();
        EXPECT_TRUE(press(key, modifiers));
        EXPECT_EQ(target.calls, std::vector<std::string>{"showLoupe"});
    }
    // Shift with the ) key but without Ctrl is not a loupe shortcut.
    EXPECT_FALSE(press(Qt::Key_ParenRight, Qt::ShiftModifier));
}

TEST_F(Shortcuts, NothingWhileInactiveBusyModalOrInTheBatchDialog) {
    const TshortcutGate closedGates[] = {
        {false, false, false, false},
        {true, true, false, false},
        {true, false, true, false},
        {true, false, false, true},
    };
    for (const auto& gate : closedGates) {
        EXPECT_FALSE(shortcutsActive(gate));
        // Every entry of the table, with its own key and modifiers, must be refused under each
        // closed gate.
        for (const Tshortcut& shortcut : shortcutTable())
            EXPECT_FALSE(press(shortcut.key, shortcut.modifiers, gate)) << "a closed gate lets the key through";
    }
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(shortcutsActive(active));
}

}  // namespace
}  // namespace glimora
