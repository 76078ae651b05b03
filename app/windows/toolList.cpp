/*
 * Builds a scrollable column of collapsible tool sections from a fixed table of names, titles and
 * expanded heights. Each section is an item widget with a header row (title button and indicator
 * button) over a hidden content area that dock fills later. A section opens or closes by fixing
 * the item's height to its expanded height or to its header height. The sections_ map, keyed by
 * name, is the state every public call looks up; unknown names are ignored or give empty results.
 */
#include "app/windows/toolList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace glimora {

namespace {

// expandedHeight is the fixed height of the whole item, header and content together, while the
// section is open.
struct TsectionSpec {
    const char* name;
    const char* title;
    int expandedHeight;
};

// In the order of the list.
constexpr TsectionSpec kSections[] = {
    {"color", "Color correction", 715}, {"colormanagement", "Color management", 360},
    {"rotate", "Rotate and flip", 296}, {"resize", "Resize", 287},
    {"crop", "Crop", 275},              {"sharpen", "Sharpen", 224},
    {"noise", "Noise reduction", 224},  {"redeye", "Red-eye removal", 246},
    {"bw", "Black and white", 240},     {"watermark", "Watermark", 309},
};

// A dot: green when the section's adjustment is in use, a hollow grey ring
// when not; a small padlock beside it when the values are locked.
QIcon indicatorIcon(Tindicator state) {
    // 30 x 16 matches the indicator's icon size: the padlock sits on the left, the dot from x 17
    // on the right.
    QPixmap pixmap(30, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool inUse = indicatorInUse(state);
    const bool locked = state == Tindicator::InUseLocked || state == Tindicator::NotInUseLocked;
    if (inUse) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x4C, 0xC2, 0x5A));
    } else {
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(QRectF(17, 3, 10, 10));
    if (locked) {
        painter.setPen(QPen(QColor(0xD8, 0xB0, 0x40), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so 180 * 16 draws the upper half-arc of the
        // shackle above the body rectangle.
        painter.drawArc(QRectF(3.5, 1.5, 7, 8), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xD8, 0xB0, 0x40));
        painter.drawRect(QRectF(2, 6, 10, 8));
    }
    return QIcon(pixmap);
}

// The arrow glyph in front of the translated title shows whether the section is open.
QString arrowText(bool open, const char* title) {
    return QString::fromUtf8(open ? "\u25BE  " : "\u25B8  ") + QObject::tr(title);
}

}  // namespace

TtoolList::TtoolList(QWidget* parent) : QScrollArea(parent) {
    setObjectName("toolColumn");
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(this);
    list_->setObjectName("toolList");
    layout_ = new QVBoxLayout(list_);
    layout_->setContentsMargins(6, 5, 3, 0);
    layout_->setSpacing(2);
    for (const TsectionSpec& spec : kSections) {
        Tsection section;
        section.expandedHeight = spec.expandedHeight;
        section.item = new QWidget(list_);
        section.item->setObjectName(QString("section_") + spec.name);
        auto* itemLayout = new QVBoxLayout(section.item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(0);
        auto* headerRow = new QWidget(section.item);
        headerRow->setObjectName("sectionHeaderRow");
        headerRow->setAttribute(Qt::WA_StyledBackground);
        auto* headerLayout = new QHBoxLayout(headerRow);
        headerLayout->setContentsMargins(0, 0, 4, 0);
        headerLayout->setSpacing(0);
        // Only the colour section gets the taller collapsed header.
        const bool isColor = std::string(spec.name) == "color";
        section.header = new QPushButton(arrowText(false, spec.title), headerRow);
        section.header->setObjectName("sectionHeader");
        section.header->setProperty("section", spec.name);
        section.header->setFixedHeight(isColor ? CollapsedColorHeight : CollapsedHeight);
        headerLayout->addWidget(section.header, 1);
        section.indicator = new QToolButton(headerRow);
        section.indicator->setObjectName("sectionIndicator");
        section.indicator->setAutoRaise(true);
        section.indicator->setIconSize(QSize(30, 16));
        // The indicator takes the header's height, read after setFixedHeight has set it.
        section.indicator->setFixedHeight(section.header->height());
        headerLayout->addWidget(section.indicator);
        itemLayout->addWidget(headerRow);
        section.content = new QWidget(section.item);
        section.content->setObjectName("sectionContent");
        auto* contentLayout = new QVBoxLayout(section.content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        // Sections start collapsed: the content is hidden and the item is fixed to the header
        // height, 29 pixels or 34 for colour.
        section.content->setVisible(false);
        itemLayout->addWidget(section.content, 1);
        section.item->setFixedHeight(section.header->height());
        layout_->addWidget(section.item);

        // The name is copied into the lambdas, so each header and indicator reports its own
        // section.
        const std::string name = spec.name;
        connect(section.header, &QPushButton::clicked, this, [this, name] { set_tool_view_size(name); });
        connect(section.indicator, &QToolButton::clicked, this,
                [this, name] { emit indicatorClicked(QString::fromStdString(name)); });
        sections_[name] = section;
        // The colour management section gets no initial indicator, so its icon and resource name
        // stay empty until setIndicator is called for it.
        if (name != "colormanagement") setIndicator(name, Tindicator::NotInUse);
    }
    // The trailing stretch keeps the sections packed at the top when they are shorter than the
    // viewport.
    layout_->addStretch();
    setWidget(list_);
}

// An unknown section name drops the call; otherwise the content is reparented into the section's
// content area and added to its layout.
void TtoolList::dock(const std::string& name, QWidget* content) {
    const auto it = sections_.find(name);
    if (it == sections_.end()) return;
    content->setParent(it->second.content);
    it->second.content->layout()->addWidget(content);
}

void TtoolList::set_tool_view_size(const std::string& toolname) {
    const auto it = sections_.find(toolname);
    if (it == sections_.end()) return;
    Tsection& section = it->second;
    // The title is looked up again in the table; every key of sections_ comes from that table, so
    // a section found above always has a spec.
    const TsectionSpec* spec = nullptr;
    for (const auto& candidate : kSections)
        if (toolname == candidate.name) spec = &candidate;
    if (section.open) {
        section.item->setFixedHeight(section.header->height());
        section.content->setVisible(false);
        section.open = false;
        section.header->setText(arrowText(false, spec->title));
        emit sectionToggled(QString::fromStdString(toolname));
        return;
    }
    section.header->setText(arrowText(true, spec->title));
    // Fixing the item to its expanded height is what opens it; the content then fills the space
    // under the header.
    section.item->setFixedHeight(section.expandedHeight);
    section.content->setVisible(true);
    section.open = true;
    // The colour section opens without scrolling.
    if (toolname != "color") scrolllistbox(section);
    emit sectionToggled(QString::fromStdString(toolname));
}

// Example: with the scroll bar at 100 and a 500-pixel viewport, the visible bottom is 600; an item
// at y 450 with expanded height 296 ends at 746, so the bar moves by 146 to 246.
void TtoolList::scrolllistbox(const Tsection& section) {
    // The list lays the grown item out first; then its lower edge is known.
    list_->layout()->activate();
    const int visibleBottom = verticalScrollBar()->value() + viewport()->height();
    const int itemBottom = section.item->y() + section.expandedHeight;
    if (itemBottom > visibleBottom) verticalScrollBar()->setValue(verticalScrollBar()->value() + itemBottom - visibleBottom);
}

bool TtoolList::isOpen(const std::string& name) const {
    const auto it = sections_.find(name);
    return it != sections_.end() && it->second.open;
}

int TtoolList::sectionHeight(const std::string& name) const {
    const auto it = sections_.find(name);
    // With a fixed height, maximumHeight is the header height while collapsed and expandedHeight
    // while open.
    return it == sections_.end() ? 0 : it->second.item->maximumHeight();
}

void TtoolList::setIndicator(const std::string& name, Tindicator state) {
    const auto it = sections_.find(name);
    if (it == sections_.end()) return;
    // The resource name is kept for indicator() and is also set as a property that style sheets
    // can select on.
    it->second.indicatorResource = indicatorResource(state);
    it->second.indicator->setIcon(indicatorIcon(state));
    it->second.indicator->setProperty("indicator", QString::fromStdString(it->second.indicatorResource));
    const bool inUse = indicatorInUse(state);
    it->second.indicator->setToolTip(inUse ? tr("In use") : tr("Not in use"));
}

std::string TtoolList::indicator(const std::string& name) const {
    const auto it = sections_.find(name);
    return it == sections_.end() ? std::string() : it->second.indicatorResource;
}

QWidget* TtoolList::sectionWidget(const std::string& name) const {
    const auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : it->second.item;
}

}  // namespace glimora
