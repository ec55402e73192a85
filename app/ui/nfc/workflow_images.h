#pragma once
#include <QSvgRenderer>
#include <QWidget>

#include <memory>
#include <string>

#include "halvex_ui_library/theme/theme.h"

// The pictures of the NFC and BLE status pages: a device or converter picture with a small status
// symbol over it, at a fixed height in dialogs and following the free height on pages.
namespace halvex::ui {

// "assets/images/<file>" of the component library's pictures (the gateway resolver names them
// under the library's package folder).
std::string libraryImageAsset(const std::string& nameOrPackagePath);

// A delivered SVG picture.
class SvgAsset {
public:
  explicit SvgAsset(std::string asset);
  const std::string& asset() const { return asset_; }
  bool isValid() const { return renderer_->isValid(); }
  // The picture's width for a height, from its proportions.
  double widthForHeight(double height) const;
  // Draws the picture centred in `area`, keeping its proportions.
  void paintInto(QPainter& painter, const QRectF& area) const;

private:
  std::string asset_;
  std::shared_ptr<QSvgRenderer> renderer_;
};

// A delivered SVG picture drawn into the widget's rectangle.
class SvgPicture : public QWidget {
  Q_OBJECT
public:
  SvgPicture(const std::string& asset, QSize size, QWidget* parent = nullptr);
  const SvgAsset& picture() const { return svg_; }
  QSize sizeHint() const override { return size_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  SvgAsset svg_;
  QSize size_;
};

// What a status page draws over its picture.
enum class StatusSymbol { none, loading, success, failure };

// The symbol's widget: the loading spinner, the check mark or the exclamation mark (none: null).
QWidget* makeStatusSymbol(const ui_library::Theme& theme, StatusSymbol symbol);

// A square of `size` holding the symbol when there is one.
class StatusIcon final : public QWidget {
  Q_OBJECT
public:
  StatusIcon(QWidget* icon, int size, QWidget* parent = nullptr);
  QWidget* icon() const { return icon_; }
  void setSide(int size);
  QSize sizeHint() const override { return {size_, size_}; }

private:
  QWidget* icon_;
  int size_;
};

// In a dialog: 24 below the text a box of the given height; the picture centred in it and the
// status icon of half the height at its top-left corner.
class WorkflowFixedImageWidget final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTopGap = 24;
  WorkflowFixedImageWidget(QWidget* statusIcon, const std::string& image, int height, QWidget* parent = nullptr);
  int boxHeight() const { return height_; }
  StatusIcon* statusIcon() const { return status_; }
  QRect pictureBox() const { return {0, kTopGap, width(), height_}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  SvgAsset picture_;
  StatusIcon* status_;
  int height_;
};

// On a page: takes the free height of its column (at most 250) and shows nothing below 150;
// otherwise the picture and an 80-pixel status icon 10 from the top and 20 from the right, all
// scaled by the free height over 250.
class WorkflowResponsiveImageWidget final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTopGap = 24;
  static constexpr int kMaximumHeight = 250;
  static constexpr int kMinimumHeight = 150;
  WorkflowResponsiveImageWidget(const std::string& image, QWidget* statusIcon, bool noImagePadding, bool centred,
                                QWidget* parent = nullptr);
  bool isPictureShown() const { return freeHeight() >= kMinimumHeight; }
  double scale() const { return std::min(freeHeight(), kMaximumHeight) / double(kMaximumHeight); }
  StatusIcon* statusIcon() const { return status_; }
  QRectF pictureRect() const;
  void setCentred(bool centred);
  QSize sizeHint() const override { return {320, kTopGap + kMaximumHeight}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  int freeHeight() const { return height() - kTopGap; }
  void place();
  SvgAsset picture_;
  StatusIcon* status_;
  bool noImagePadding_;
  bool centred_;
};

}  // namespace halvex::ui
