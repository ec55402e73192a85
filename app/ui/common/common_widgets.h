#pragma once
#include <QPointer>
#include <QSvgRenderer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui {

inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The width of the window a widget stands in (its own width before it is shown in one).
int windowWidthOf(const QWidget* widget);

// Shows or hides a widget that may still lack its parent: one without a parent is only marked
// to show with the parent it gets (showing it would open a window of its own).
void showWithinParent(QWidget* widget, bool shown);

// Pads its child left and right by the page padding of the window's width.
class ResponsiveHorizontalPadding final : public QWidget {
  Q_OBJECT
public:
  explicit ResponsiveHorizontalPadding(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  QWidget* child_;
};

// A page whose action buttons stay at the bottom while the content scrolls above them.
class ContentAndFooter final : public QWidget {
  Q_OBJECT
public:
  ContentAndFooter(const ui_library::Theme& theme, QWidget* content, ui_library::HalvexModalFooter* footer,
                   QWidget* parent = nullptr);
  ui_library::HalvexModalFooter* footer() const { return footer_; }

private:
  ui_library::HalvexModalFooter* footer_;
};

// A round outlined button with the left arrow: the callback, else a pop of the nearest navigator.
ui_library::HalvexButton* makeBackButton(const ui_library::Theme& theme, std::function<void()> onPressed);
// A round outlined button with the reload glyph.
ui_library::HalvexButton* makeRefreshButton(const ui_library::Theme& theme, std::function<void()> onPressed);

// The theme's plain card (white, rounded, soft shadow, thin border) around a child.
class PlainCard final : public QWidget {
  Q_OBJECT
public:
  PlainCard(const ui_library::Theme& theme, QWidget* child, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  ui_library::Theme theme_;
};

// The header logo of the app configuration, in its mobile (91 x 36) or wide (120 x 48) variant.
class ConfiguredLogo final : public QWidget {
  Q_OBJECT
public:
  ConfiguredLogo(bool mobile, std::string logoName = "halvex", QWidget* parent = nullptr);
  const std::string& assetName() const { return asset_; }
  bool hasPicture() const { return picture_.isValid(); }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool mobile_;
  std::string asset_;
  QSvgRenderer picture_;
};

// The frame of the program's dialogs: full screen and square on mobile widths, else a rounded box
// between the given widths, with the library's modal layout inside.
struct ModalOptions {
  QString title;
  std::function<void()> onClose;
  std::function<void()> onBack;
  std::vector<ui_library::HalvexButton*> footerButtons;
  QWidget* body = nullptr;
  std::optional<int> minWidth;  // none: 480
  int maxWidth = 1280;
  std::optional<int> minHeight;  // none: the screen's height on mobile widths, else 0
  int maxHeight = QWIDGETSIZE_MAX;
  bool reverse = false;
  bool closeDisabled = false;
  std::optional<QMargins> contentInset;
  bool bodyFillsHeight = false;  // the body takes the box's height and scrolls itself
};

class Modal final : public QWidget {
  Q_OBJECT
public:
  Modal(const ui_library::Theme& theme, ModalOptions options, QWidget* parent = nullptr);
  ui_library::ModalLayout* layout() const { return layout_; }
  // The dialog's box inside a window of that size, with its outer margin.
  QRect boxFor(const QSize& window) const;
  // The most height a box has in a window of that size: the window less the outer margins.
  int roomFor(const QSize& window) const;
  double cornerRadius() const;
  // New bounds for the box while it is shown (a body whose page changes, such as a write).
  void setSizeBounds(std::optional<int> minWidth, int maxWidth, std::optional<int> minHeight, int maxHeight);

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  void placeBox(const QSize& window);
  ModalOptions options_;
  ui_library::ModalLayout* layout_;
};

}  // namespace halvex::ui
