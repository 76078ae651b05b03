#pragma once
// The tool column: ten collapsible sections, each a header (arrow, title,
// state indicator) over the content the adjustment panel docks into it.
#include <QScrollArea>

#include <map>
#include <string>

#include "app/core/toolIndicators.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace glimora {

class TtoolList : public QScrollArea {
    Q_OBJECT
public:
    // Collapsed heights: the colour section's header is taller.
    static constexpr int CollapsedHeight = 29;
    static constexpr int CollapsedColorHeight = 34;

    explicit TtoolList(QWidget* parent = nullptr);

    // Puts a group's container into the content area of a section.
    void dock(const std::string& section, QWidget* content);
    // Opens a closed section or closes an open one; unknown names change
    // nothing. Opening any section but "color" scrolls it into view.
    void set_tool_view_size(const std::string& toolname);
    bool isOpen(const std::string& section) const;
    // The section's height as laid out (collapsed or expanded).
    int sectionHeight(const std::string& section) const;
    void setIndicator(const std::string& section, Tindicator state);
    // The resource name the section's indicator shows ("BitmapObject1".."4").
    std::string indicator(const std::string& section) const;
    QWidget* sectionWidget(const std::string& section) const;

signals:
    // The section's indicator was clicked.
    void indicatorClicked(const QString& section);
    void sectionToggled(const QString& section);

private:
    struct Tsection {
        QWidget* item = nullptr;
        QPushButton* header = nullptr;
        QToolButton* indicator = nullptr;
        QWidget* content = nullptr;
        int expandedHeight = 0;
        bool open = false;
        std::string indicatorResource;
    };
    void scrolllistbox(const Tsection& section);

    QWidget* list_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    std::map<std::string, Tsection> sections_;
};

}  // namespace glimora
