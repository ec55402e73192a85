/*
 * Adds two entries to the gallery: a sheet of icons and a single status icon. The sheet's builder
 * picks its content from the state name, either one glyph beside a caption or a grid filled from
 * one of two icon tables. Each cell is a child of the sheet and the sheet a child of the host, so
 * Qt's parent ownership deletes the whole tree together with the host.
 */
#include <QGridLayout>
#include <QLabel>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/profile_icons.h"
#include "halvex_ui_library/theme/colors.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {

using namespace ui_library;

void addIconEntries(std::vector<GalleryEntry>& entries) {
  // Every glyph of the set with its name, the icons the UI profiles name, and the placeholder of an
  // unknown glyph.
  entries.push_back({"HalvexIcons", {"rest", "profile names", "unknown name"}, false,
                     [](const Theme&, const QString& state, QWidget* host) {
                       auto* sheet = new QWidget(host);
                       auto* grid = new QGridLayout(sheet);
                       grid->setSpacing(6);
                       const int columns = 8;
                       int i = 0;
                       if (state == QLatin1String("unknown name")) {
                         grid->addWidget(new HalvexIcon(0xF000, 36, palette::black, sheet), 0, 0);
                         grid->addWidget(new QLabel(QStringLiteral("0xF000 (no such glyph)"), sheet), 0, 1);
                         return sheet;
                       }
                       const bool profiles = state == QLatin1String("profile names");
                       // The state "rest" has no branch of its own: whatever is neither "unknown
                       // name" nor "profile names" shows HalvexIcons::table().
                       for (const auto& e : profiles ? profileIconNames() : HalvexIcons::table()) {
                         auto* cell = new QWidget(sheet);
                         auto* column = new QVBoxLayout(cell);
                         column->setContentsMargins(0, 0, 0, 0);
                         column->addWidget(new HalvexIcon(e.codePoint, 36, palette::black, cell), 0, Qt::AlignHCenter);
                         auto* label = new QLabel(QString::fromLatin1(e.name), cell);
                         // The size is changed on a copy of the label's font, so it takes effect
                         // only through setFont().
                         QFont f = label->font();
                         f.setPixelSize(9);
                         label->setFont(f);
                         label->setAlignment(Qt::AlignHCenter);
                         column->addWidget(label);
                         // Integer division gives the row and the remainder the column: with 8
                         // columns, the icon with i = 10 goes to row 1, column 2.
                         grid->addWidget(cell, i / columns, i % columns);
                         ++i;
                       }
                       return sheet;
                     }});
  entries.push_back({"HalvexStatusIcon", {"rest"}, false, [](const Theme& theme, const QString&, QWidget* host) {
                       return static_cast<QWidget*>(new HalvexStatusIcon(HalvexIcons::bluetooth, theme.colorScheme.surface,
                                                                         theme.semanticColors().error.value,
                                                                         HalvexStatusIcon::IconStatus::unavailable, host));
                     }});
}

}  // namespace halvex::gallery
