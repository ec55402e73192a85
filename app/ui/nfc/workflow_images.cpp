/*
 * Draws the SVG pictures of the status pages and places a status symbol over them. `SvgAsset` owns
 * the loaded picture and answers how wide it is at a given height; the two workflow widgets use
 * that to find the picture's edges, paint it themselves and move a child `StatusIcon` to match.
 * The fixed widget works from a set height, the responsive one from its current height, so its
 * symbol must be placed again after each resize or change of centring.
 */
#include "ui/nfc/workflow_images.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "shared/assets/delivered_assets.h"

namespace halvex::ui {

std::string libraryImageAsset(const std::string& nameOrPackagePath) {
  // Without a slash `find_last_of` gives npos, and npos + 1 wraps to 0, so a bare name is kept
  // whole. "a/b/c.svg" becomes "assets/images/c.svg".
  const std::string file = nameOrPackagePath.substr(nameOrPackagePath.find_last_of('/') + 1);
  return "assets/images/" + file;
}

// Copies of an `SvgAsset` share one renderer. The path is read from `asset_` because the parameter
// has already been moved from.
SvgAsset::SvgAsset(std::string asset) : asset_(std::move(asset)), renderer_(std::make_shared<QSvgRenderer>()) {
  renderer_->load(QString::fromStdString(files::deliveredAssetFile(asset_).string()));
  // Qt keeps this mode with the loaded document, so it has to be set after the load.
  renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
}

// A picture of 200 by 100 at height 50 gives 100. One that failed to load counts as square, and a
// default height of 0 returns the height itself, which avoids a division by zero.
double SvgAsset::widthForHeight(double height) const {
  const QSizeF size = renderer_->isValid() ? QSizeF(renderer_->defaultSize()) : QSizeF(1, 1);
  return size.height() > 0 ? height * size.width() / size.height() : height;
}

void SvgAsset::paintInto(QPainter& painter, const QRectF& area) const {
  if (renderer_->isValid() && !area.isEmpty()) renderer_->render(&painter, area);
}

SvgPicture::SvgPicture(const std::string& asset, QSize size, QWidget* parent) : QWidget(parent), svg_(asset), size_(size) {
  setFixedSize(size);
}

void SvgPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  svg_.paintInto(painter, rect());
}

// The widget comes back without a parent, so the caller must give it one or delete it.
QWidget* makeStatusSymbol(const ui_library::Theme& theme, StatusSymbol symbol) {
  switch (symbol) {
    case StatusSymbol::none: return nullptr;
    case StatusSymbol::loading: return new ui_library::HalvexSpinner(theme);
    case StatusSymbol::success: return new SvgPicture(libraryImageAsset("checkmark.svg"), {96, 96});
    case StatusSymbol::failure: return new SvgPicture(libraryImageAsset("exclamation_mark.svg"), {96, 96});
  }
  return nullptr;
}

StatusIcon::StatusIcon(QWidget* icon, int size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (icon_) {
    // `SvgPicture` fixes its own size at 96 by 96. Lifting both limits lets the layout shrink it
    // to the side of this square.
    icon_->setMinimumSize(0, 0);
    icon_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->addWidget(icon_);
  }
  setFixedSize(size, size);
}

void StatusIcon::setSide(int size) {
  size_ = size;
  setFixedSize(size, size);
}

// The icon's side is half the height, rounded down: 190 gives 95, in a widget 24 + 190 = 214 high.
WorkflowFixedImageWidget::WorkflowFixedImageWidget(QWidget* statusIcon, const std::string& image, int height, QWidget* parent)
    : QWidget(parent), picture_(image), status_(new StatusIcon(statusIcon, height / 2, this)), height_(height) {
  setFixedHeight(kTopGap + height);
  setMinimumWidth(0);
}

void WorkflowFixedImageWidget::resizeEvent(QResizeEvent* event) {
  const QRectF box = pictureBox();
  const double pictureWidth = std::min(box.width(), picture_.widthForHeight(box.height()));
  // Lines the icon up with the picture's left edge, not the widget's. A square picture 190 high in
  // a width of 400 starts at 200 - 95 = 105.
  status_->move(static_cast<int>(box.center().x() - pictureWidth / 2), kTopGap);
  QWidget::resizeEvent(event);
}

void WorkflowFixedImageWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  picture_.paintInto(painter, pictureBox());
}

WorkflowResponsiveImageWidget::WorkflowResponsiveImageWidget(const std::string& image, QWidget* statusIcon, bool noImagePadding,
                                                             bool centred, QWidget* parent)
    : QWidget(parent), picture_(image), status_(new StatusIcon(statusIcon, 80, this)), noImagePadding_(noImagePadding),
      centred_(centred) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  setMaximumHeight(kTopGap + kMaximumHeight);
  place();
}

// A change of centring brings no resize event, so the icon is moved and a repaint requested here.
void WorkflowResponsiveImageWidget::setCentred(bool centred) {
  centred_ = centred;
  place();
  update();
}

// With 200 of free height the scale is 0.8. Without padding the picture starts at 24 and is 200
// high; with it, it starts at 30.4 and is 193.6 high, so the bottom is at 224 either way.
QRectF WorkflowResponsiveImageWidget::pictureRect() const {
  const double s = scale();
  const double top = kTopGap + (noImagePadding_ ? 0 : 8 * s);
  const double pictureHeight = kMaximumHeight * s - (noImagePadding_ ? 0 : 8 * s);
  const double pictureWidth = std::min<double>(width() - (noImagePadding_ ? 0 : 12 * s), picture_.widthForHeight(pictureHeight));
  const double left = centred_ ? (width() - pictureWidth) / 2 : 0;
  return {left, top, pictureWidth, pictureHeight};
}

// Hides the icon along with the picture, and also when there is no symbol. At scale 0.8 its side
// is 64, its right edge lies 16 inside the picture's and its top is at 32.
void WorkflowResponsiveImageWidget::place() {
  status_->setVisible(isPictureShown() && status_->icon() != nullptr);
  if (!isPictureShown()) return;
  const double s = scale();
  const QRectF picture = pictureRect();
  const int side = std::max(1, static_cast<int>(80 * s));
  status_->setSide(side);
  status_->move(static_cast<int>(picture.right() - 20 * s - side), static_cast<int>(kTopGap + 10 * s));
}

void WorkflowResponsiveImageWidget::resizeEvent(QResizeEvent* event) {
  place();
  QWidget::resizeEvent(event);
}

void WorkflowResponsiveImageWidget::paintEvent(QPaintEvent*) {
  if (!isPictureShown()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  picture_.paintInto(painter, pictureRect());
}

}  // namespace halvex::ui
