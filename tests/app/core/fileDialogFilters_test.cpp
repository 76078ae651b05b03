/*
 * Checks that the name filters built for the photo-open dialog and for the watermark chooser list
 * files whose extensions are written in lower or upper case. The helper listed reads the patterns
 * back out of a filter string and matches each one as a case-sensitive wildcard, so a filter
 * passes only if it carries both spellings.
 */
#include "app/core/fileDialogFilters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace glimora {
namespace {

// Whether a file dialog given the filter lists the file: its patterns
// matched letter case counting, as a desktop's native dialog matches them.
bool listed(const std::string& filter, const std::string& fileName) {
    const QString text = QString::fromStdString(filter);
    // Takes everything after the first '(' and drops the last character, the closing ')'. A filter
    // with no '(' would be read whole, minus its last character.
    const QString inside = text.mid(text.indexOf('(') + 1).chopped(1);
    for (const QString& pattern : inside.split(' ', Qt::SkipEmptyParts)) {
        // The wildcard becomes an anchored expression, so photo.jpg.txt does not match *.jpg.
        // QRegularExpression matches case-sensitively by default.
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
        if (expression.match(QString::fromStdString(fileName)).hasMatch()) return true;
    }
    return false;
}

TEST(FileDialogFilters, BothDialogsListLowerAndUpperCaseNames) {
    const std::string open = nameFilter("Photos", photoExtensions);
    const std::string watermark = nameFilter("Images", watermarkExtensions);
    struct Case {
        const char* file;
        bool inOpenDialog, inWatermarkChooser;
    };
    // JPE, JP2, CR2 and BMP files appear only in the open dialog. A name with no dot before the
    // extension, or with another extension after it, appears in neither.
    for (const Case c : {Case{"PHOTO.JPG", true, true}, Case{"photo.jpg", true, true}, Case{"LOGO.PNG", true, true},
                         Case{"logo.png", true, true}, Case{"MARK.GIF", true, true}, Case{"MARK.TIFF", true, true},
                         Case{"mark.tif", true, true}, Case{"SCAN.JPEG", true, true}, Case{"SCAN.JPE", true, false},
                         Case{"SCAN.JP2", true, false}, Case{"IMG_0001.CR2", true, false},
                         Case{"frame.bmp", true, false}, Case{"FRAME.BMP", true, false},
                         Case{"notes.txt", false, false}, Case{"photo.jpg.txt", false, false},
                         Case{"photojpg", false, false}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(listed(open, c.file), c.inOpenDialog);
        EXPECT_EQ(listed(watermark, c.file), c.inWatermarkChooser);
    }
}

// The filter as the dialog shows it: the caption, then the patterns.
TEST(FileDialogFilters, TheCaptionThenLowerThenUpperCasePatterns) {
    // Every extension is lowered for the first half and raised for the second half, whatever case
    // it was given in.
    EXPECT_EQ(nameFilter("Images", {"png", "TIF"}), "Images (*.png *.tif *.PNG *.TIF)");
}

}  // namespace
}  // namespace glimora
