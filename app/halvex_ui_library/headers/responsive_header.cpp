/*
 * Shows a header row suited to the window's width class and swaps it for a new one when that class
 * changes. A resize of the header, or of its window as seen through an event filter, leads to
 * followWindow, which works out the class and whether desktop tabs must stack. It calls rebuild
 * when either differs from what was last built. Rebuild deletes the old frame with its row and
 * makes a new one, while the logo is moved out first and used again. Header places the row it is
 * given and paints the box behind it.
 */
#include "halvex_ui_library/headers/responsive_header.h"

#include <QEvent>

#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/headers/header_actions_popup_menu.h"
#include "halvex_ui_library/headers/header_navigation_actions.h"
#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {
namespace {
// Strip kept free under the coloured box for its shadow. It is part of the widget's height, so
// ResponsiveHeader is 96 + 8 = 104 high.
constexpr int shadowRoom = 8;
}

Header::Header(const Theme& theme, QWidget* row, QWidget* parent)
    : QWidget(parent), look_(theme.extension<HeaderTheme>()), row_(row) {
  setObjectName("header");
  // The row is deleted with this header and is placed by hand in resizeEvent, not by a layout.
  row_->setParent(this);
}

int Header::horizontalPadding(int availableWidth) {
  // Up to 1728 the padding stays 32; beyond that it grows to hold the row at 1664, as in (1800 -
  // 1664) / 2 = 68 on each side.
  if (isDesktopLarge(availableWidth)) return std::max(32, (availableWidth - 1664) / 2);
  return 32;
}

void Header::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int padding = horizontalPadding(width());
  // The stripe and the shadow strip take 16 of the height. At 104 that leaves 88, so a row with a
  // hint of 72 starts at 8 + (88 - 72) / 2 = 16.
  const int rowHeight = std::min(row_->sizeHint().height(), height() - 8 - shadowRoom);
  row_->setGeometry(padding, 8 + (height() - 8 - shadowRoom - rowHeight) / 2, width() - 2 * padding, rowHeight);
}

void Header::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(0, 0, width(), height() - shadowRoom);
  // Drawn before the fill, which covers all but the outer rim. A blur of 15 reaches 7.5 past the
  // box, just inside shadowRoom.
  drawSoftShadow(painter, box, 0, QColor::fromRgba(0x0C000000), 15);
  painter.fillRect(box, look_.backgroundColor);
  painter.fillRect(QRectF(0, 0, width(), 8), look_.accentColor);
}

ResponsiveHeader::ResponsiveHeader(const Theme& theme, ResponsiveHeaderOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), options_(std::move(options)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(96 + shadowRoom);
  // Owned from the start: a header replaced before its first resize never builds its row, and the
  // logo it was given would be left without an owner.
  if (options_.logo) options_.logo->setParent(this);
}

void ResponsiveHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Must come before the frame is touched: on the first resize there is no frame yet, and this
  // call builds it.
  followWindow();
  frame_->setGeometry(rect());
}

void ResponsiveHeader::followWindow() {
  // The header may have been moved into another window since the last call, so the filter moves
  // along with it.
  if (window() != watched_) {
    if (watched_) watched_->removeEventFilter(this);
    watched_ = window();
    watched_->installEventFilter(this);
  }
  const int width = window()->width();
  const ScreenType type = screenTypeOf(width);
  const bool desktop = type == ScreenType::desktop || type == ScreenType::desktopLarge;
  // Tabs are measured on desktop widths with items only; narrower classes have layouts of their
  // own and never count as stacked.
  const bool stacked = desktop && !options_.items.empty() && !desktopTabsFit(width);
  // Before the first build builtFor_ is empty and so differs from any class, which forces that
  // build.
  if (builtFor_ != type || builtStacked_ != stacked) rebuild(type, stacked);
}

bool ResponsiveHeader::desktopTabsFit(int windowWidth) {
  // Measured once with throwaway widgets and then kept, as theme and options do not change after
  // construction. A window of 1280 leaves 1280 - 2 * 32 = 1216 for the row.
  if (!desktopRowWidth_) {
    DesktopHeaderNavigationActions tabs(theme_, options_.items, options_.selectedIndex, options_.disabled);
    // The 24 is the gap that rebuild puts after the logo; change both together.
    int need = tabs.widget()->sizeHint().width() + 24;
    if (options_.logo) need += std::max(options_.logo->sizeHint().width(), options_.logo->minimumWidth());
    if (options_.primaryButton) need += PrimaryButton(theme_, *options_.primaryButton).sizeHint().width();
    desktopRowWidth_ = need;
  }
  return *desktopRowWidth_ <= windowWidth - 2 * Header::horizontalPadding(windowWidth);
}

bool ResponsiveHeader::eventFilter(QObject* watched, QEvent* event) {
  // The tabs follow the window's width class, whatever the header's own width.
  if (watched == watched_ && event->type() == QEvent::Resize) {
    // This may replace the frame, so the pointer is read again afterwards.
    followWindow();
    if (frame_) frame_->setGeometry(rect());
  }
  return QWidget::eventFilter(watched, event);
}

// A header built while a page switch above it holds back painting (a stacked widget turns updates
// off for the switch) can keep its frame's updates off after the header's own come back on: the
// frame, logo and tabs would then take clicks but never be drawn. Drawn with the header, they follow it.
void ResponsiveHeader::paintEvent(QPaintEvent*) {
  if (frame_ && updatesEnabled() && !frame_->updatesEnabled()) frame_->setUpdatesEnabled(true);
}

ResponsiveHeader::~ResponsiveHeader() {
  // The pointer reads null if the window was destroyed first.
  if (watched_) watched_->removeEventFilter(this);
}

void ResponsiveHeader::rebuild(ScreenType type, bool stacked) {
  builtFor_ = type;
  builtStacked_ = stacked;
  // Stacked tabs borrow the tabletLandscape row, but builtFor_ above keeps the real class. Storing
  // the borrowed one would make followWindow see a difference and rebuild on each resize.
  if (stacked) type = ScreenType::tabletLandscape;
  if (options_.logo) options_.logo->setParent(this);  // keep the logo across rebuilds
  // This also deletes the row with its tabs and button, so the two pointers to them are cleared
  // next.
  delete frame_;
  navigation_ = nullptr;
  primary_ = nullptr;
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (options_.logo) layout->addWidget(options_.logo, 0, Qt::AlignVCenter);
  if (type == ScreenType::tablet) layout->addStretch(1);
  else layout->addSpacing(24);
  // On tablet the button moves into the menu. Without items no menu is laid out, so the button
  // stays in the row.
  const bool buttonInMenu = type == ScreenType::tablet && !options_.items.empty();
  switch (type) {
    case ScreenType::mobile: layout->addStretch(1); break;
    case ScreenType::tablet:
      navigation_ = new HeaderActionsPopUpMenu(theme_, options_.menuTitle, options_.items, options_.selectedIndex,
                                               buttonInMenu ? options_.primaryButton : std::nullopt, options_.disabled, row);
      if (!options_.items.empty()) layout->addWidget(navigation_, 0, Qt::AlignVCenter);
      break;
    case ScreenType::tabletLandscape: {
      navigation_ = new TabletHeaderNavigationActions(theme_, options_.items, options_.selectedIndex, options_.disabled, row);
      auto* holder = new QVBoxLayout;
      holder->setContentsMargins(0, 16, 0, 0);
      holder->addWidget(navigation_);
      layout->addLayout(holder, 1);
      break;
    }
    case ScreenType::desktop:
    case ScreenType::desktopLarge:
      navigation_ = new DesktopHeaderNavigationActions(theme_, options_.items, options_.selectedIndex, options_.disabled, row);
      layout->addWidget(navigation_, 1);
      break;
  }
  if (options_.primaryButton && !buttonInMenu) {
    primary_ = new PrimaryButton(theme_, *options_.primaryButton, row);
    layout->addWidget(primary_, 0, Qt::AlignVCenter);
  }
  row->setMinimumHeight(72);
  frame_ = new Header(theme_, row, this);
  // The new frame would otherwise keep a default size until the next resize, and a child added to
  // a visible parent stays hidden until shown.
  frame_->setGeometry(rect());
  frame_->show();
  update();  // the frame follows this header's updates (paintEvent)
}

}  // namespace halvex::ui_library
