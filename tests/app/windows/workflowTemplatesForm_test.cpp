// The template manager and the template popup on Qt's offscreen platform,
// with scripted message boxes and file dialogs.
#include "app/windows/workflowTemplatesForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ScriptedPrompts.h"
#include "app/core/templateReader.h"
#include "app/core/templateStore.h"
#include "app/windows/templatePopup.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

// Collects the item texts in row order, so comparisons also check the sorting.
QStringList entries(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

class TemplateWindowsTest : public ::testing::Test {
protected:
    testsupport::TempDir folder{"glimora-templates"};
    testsupport::TempDir elsewhere{"glimora-elsewhere"};
    // The store lists templates from the temporary folder, so each test starts with only the files
    // it writes.
    TtemplateStore store{folder.path(), "/nowhere"};
    glimoratest::ScriptedPrompts prompts;
    int writes = 0;
    // Counts how often the form asks for the current settings text and returns fixed INI content.
    // Create writes this text to the new file.
    TworkflowTemplatesForm form{store, prompts, [this] {
                                    ++writes;
                                    return std::string("[Glimora]\r\nuseColorTools=TRUE\r\n");
                                }};
};

TEST_F(TemplateWindowsTest, OpensWithTheSortedListAndItsFileButtonsOff) {
    folder.write("Warm.ini", "");
    folder.write("beach.ini", "");
    EXPECT_EQ(form.size(), QSize(300, 580));
    form.toggle();
    EXPECT_TRUE(form.isVisible());
    // "beach" sorts before "Warm" despite the capital letter. The built-in entries are placed
    // among the file names in the same ordering.
    EXPECT_EQ(entries(form.list()),
              (QStringList{AutomaticEntry, "beach", DisableEntry, "Warm"}));
    EXPECT_FALSE(form.deleteButton()->isEnabled());
    EXPECT_FALSE(form.exportButton()->isEnabled());
    EXPECT_FALSE(form.setDefaultButton()->isEnabled());
    // Row 1 is "beach", a file-backed template, so Delete and Export become available.
    form.list()->setCurrentRow(1);
    EXPECT_TRUE(form.deleteButton()->isEnabled() && form.exportButton()->isEnabled());
    QTest::mouseClick(form.setDefaultButton(), Qt::LeftButton);
    EXPECT_EQ(form.defaultTemplate(), "beach");
    // A built-in entry has no file to export.
    form.list()->setCurrentRow(0);
    EXPECT_FALSE(form.exportButton()->isEnabled());
    form.toggle();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TemplateWindowsTest, CreateRefusesBadAndExistingNamesWithABoxEach) {
    form.toggle();
    // Surrounding spaces are trimmed, so the file is "Evening light.ini".
    form.nameBox()->setText("  Evening light  ");
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    EXPECT_EQ(testsupport::readAll(folder.file("Evening light.ini")), "[Glimora]\r\nuseColorTools=TRUE\r\n");
    EXPECT_TRUE(entries(form.list()).contains("Evening light"));
    EXPECT_TRUE(prompts.errors.empty());
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    form.nameBox()->setText("x*");
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.errors.size(), 2u);
    // The duplicate name and "x*" each raise one error box and are refused before the settings
    // text is requested, so writes stays at 1.
    EXPECT_EQ(writes, 1);
}

TEST_F(TemplateWindowsTest, DeleteExportAndImport) {
    folder.write("Mine.ini", "mine");
    form.toggle();
    form.list()->setCurrentRow(int(entries(form.list()).indexOf("Mine")));

    // Each dialog takes the next queued path. The first export target already exists and is
    // refused without overwriting. The second is new and receives the copy.
    prompts.files = {QString::fromStdString(elsewhere.write("taken.ini", "keep")),
                     QString::fromStdString(elsewhere.file("copy.ini"))};
    QTest::mouseClick(form.exportButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.suggestions.back(), "Mine.ini");
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(testsupport::readAll(elsewhere.file("taken.ini")), "keep");
    QTest::mouseClick(form.exportButton(), Qt::LeftButton);
    EXPECT_EQ(testsupport::readAll(elsewhere.file("copy.ini")), "mine");

    // Importing a name already present is refused and the local "Mine" keeps its content. An
    // upper-case ".INI" extension is still removed from the listed name.
    prompts.files = {QString::fromStdString(elsewhere.write("Mine.ini", "theirs")),
                     QString::fromStdString(elsewhere.write("New One.INI", "new"))};
    QTest::mouseClick(form.importButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.errors.size(), 2u);
    EXPECT_EQ(testsupport::readAll(folder.file("Mine.ini")), "mine");
    QTest::mouseClick(form.importButton(), Qt::LeftButton);
    EXPECT_TRUE(entries(form.list()).contains("New One"));

    form.list()->setCurrentRow(int(entries(form.list()).indexOf("Mine")));
    // A "no" answer cancels the delete. Each press asks once, so two questions are recorded.
    prompts.yes = false;
    QTest::mouseClick(form.deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(entries(form.list()).contains("Mine"));
    prompts.yes = true;
    QTest::mouseClick(form.deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(entries(form.list()).contains("Mine"));
    EXPECT_EQ(prompts.questions.size(), 2u);
}

TEST_F(TemplateWindowsTest, ThePopupAppliesEachChoiceOnceAndNothingWhileFilling) {
    folder.write("Warm.ini", "");
    TtemplatePopup popup(store);
    QStringList chosen;
    QObject::connect(&popup, &TtemplatePopup::templateChosen, [&](const QString& name) {
        // The list is disabled while templateChosen is emitted, so a nested selection cannot
        // re-enter.
        EXPECT_FALSE(popup.list()->isEnabled());
        chosen << name;
    });
    popup.openAt(QPoint(10, 10));
    EXPECT_EQ(entries(popup.list()), (QStringList{AutomaticEntry, DisableEntry, "Warm"}));
    // Filling the list selects no row and emits nothing. Only later selection changes report a
    // name, for example row 2 "Warm" and then row 1, the Disable entry.
    EXPECT_EQ(popup.list()->currentRow(), -1);
    EXPECT_TRUE(chosen.isEmpty());
    popup.list()->setCurrentRow(2);
    popup.list()->setCurrentRow(1);
    EXPECT_EQ(chosen, (QStringList{"Warm", DisableEntry}));
    EXPECT_TRUE(popup.list()->isEnabled());
    // Opened again, the refill chooses nothing.
    popup.openAt(QPoint(10, 10));
    EXPECT_EQ(chosen.size(), 2);
}

}  // namespace
}  // namespace glimora
