#pragma once
#include <QWidget>

#include <optional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// Overline and title, each on one line, the font shrunk (from 16 and 20) until it fits.
class HeaderTitle : public QWidget {
  Q_OBJECT
public:
  HeaderTitle(const Theme& theme, QString title, QString overline, QWidget* parent = nullptr);
  // The largest size up to `maximum` at which a text fits a width on one line.
  static double fittingSize(const QString& text, const TextStyle& style, double maximum, double width);
  double overlineSize() const { return fittingSize(overline_, overlineStyle_, 16, width()); }
  double titleSize() const { return fittingSize(title_, titleStyle_, 20, width()); }
  QSize sizeHint() const override { return {200, 44}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString title_, overline_;
  TextStyle titleStyle_, overlineStyle_;
};

// The mobile window's top bar: gradient body with rounded bottom corners, the logo or a title on
// the left and an optional element (often a close button) on the right.
class MobileHeader : public QWidget {
  Q_OBJECT
public:
  MobileHeader(const Theme& theme, QWidget* logo, HeaderTitle* title = nullptr, QWidget* right = nullptr,
               QWidget* parent = nullptr);
  QWidget* left() const { return title_ ? static_cast<QWidget*>(title_) : logo_; }
  QWidget* right() const { return right_; }
  QSize sizeHint() const override { return {400, 56}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  MobileHeaderTheme look_;
  QWidget* logo_;
  HeaderTitle* title_;
  QWidget* right_;
};

}  // namespace halvex::ui_library
