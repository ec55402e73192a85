#pragma once
#include <QWidget>

#include <functional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexTextButton;

struct BreadcrumbRouteData {
  QString label;
  std::function<void()> onTap;
};

// One entry of the trail: a text button (inert for the current page) and, unless last, an arrow.
class BreadcrumbRoute : public QWidget {
  Q_OBJECT
public:
  BreadcrumbRoute(const Theme& theme, BreadcrumbRouteData data, bool isLast, QWidget* parent = nullptr);
  bool isLast() const { return isLast_; }
  HalvexTextButton* button() const { return button_; }
  QColor labelColor() const { return color_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool isLast_;
  QColor color_;
  double separatorSize_;
  HalvexTextButton* button_;
};

// The trail at the top of a sub-page: back button, entries wrapping onto more lines, trailing element.
class Breadcrumb : public QWidget {
  Q_OBJECT
public:
  Breadcrumb(const Theme& theme, std::vector<BreadcrumbRouteData> routes, QWidget* backButton = nullptr,
             QWidget* trailing = nullptr, QWidget* parent = nullptr);
  std::vector<BreadcrumbRoute*> routes() const { return routes_; }
  QWidget* entriesArea() const { return entries_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  int layoutEntries(int width, bool apply) const;
  QWidget* back_;
  QWidget* trailing_;
  QWidget* entries_;
  std::vector<BreadcrumbRoute*> routes_;
};

}  // namespace halvex::ui_library
