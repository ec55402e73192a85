/*
 * Draws a drop area that checks dropped files and hands accepted ones to the owner's callback. A
 * drag coming in swaps the idle column for the dragging text and thickens the outline, while a
 * leave or a drop swaps them back. dropEvent() goes through checkDroppedUrls() and onFileDrop()
 * through checkDrop(), and both end in handleDrop(), which calls the callback or shows an error
 * toast. The toast handles stay in toasts_, because their close buttons point back at them.
 */
#include "halvex_ui_library/file_picker/file_drop_zone.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"

namespace halvex::ui_library {

namespace {
// Joins the configured message and the allowed list, so "Use one of:" with pdf and png becomes
// "Use one of: pdf, png".
DropCheck wrongExtension(const FileDropZoneOptions& options) {
  return {DropCheck::Outcome::wrongExtension,
          options.wrongExtensionMessage + QLatin1Char(' ') + options.allowedExtensions.join(QStringLiteral(", "))};
}
}  // namespace

// The count is checked before the kind, so two files of a wrong kind are reported as too many. An
// empty list fails neither check and comes out as accepted.
DropCheck checkDrop(const QStringList& paths, const FileDropZoneOptions& options) {
  if (paths.size() >= 2) return {DropCheck::Outcome::tooManyFiles, options.tooManyFilesMessage};
  for (const QString& path : paths) {
    // Only what follows the last dot counts: "a.tar.gz" gives "gz". A path without a dot is
    // compared whole, so "README" passes only if the list holds "README". The comparison respects
    // case, so "PNG" does not match "png".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? path : path.mid(dot + 1);
    if (!options.allowedExtensions.contains(extension, Qt::CaseSensitive)) return wrongExtension(options);
  }
  return {DropCheck::Outcome::accepted, {}};
}

// toLocalFile() gives an empty string for an address that is not a local file, so the path check
// alone does not tell a remote address from an empty path. The extra test refuses a remote address
// that this check let through. An earlier refusal keeps its own message: two remote addresses are
// still too many files.
DropCheck checkDroppedUrls(const QList<QUrl>& urls, const FileDropZoneOptions& options) {
  QStringList paths;
  for (const QUrl& url : urls) paths << url.toLocalFile();
  const DropCheck check = checkDrop(paths, options);
  const bool remote = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return !url.isLocalFile(); });
  if (check.outcome == DropCheck::Outcome::accepted && remote) return wrongExtension(options);
  return check;
}

// Puts the idle column and the dragging text into one centred layout between two stretches.
// setDragging() shows exactly one of them, so the dragging text starts hidden.
FileDropZone::FileDropZone(const Theme& theme, FileDropZoneOptions options, QWidget* parent)
    : QWidget(parent), theme_(theme), options_(std::move(options)), look_(theme.extension<FileDropZoneTheme>()) {
  setAcceptDrops(options_.isDropEnabled);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  idle_ = new QWidget(this);
  auto* column = new QVBoxLayout(idle_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StyledText(options_.title, look_.titleStyle, 0, Qt::AlignCenter, idle_));
  column->addSpacing(8);
  column->addWidget(new StyledText(options_.orText, look_.textStyle, 0, Qt::AlignCenter, idle_));
  column->addSpacing(8);
  ButtonOptions browse;
  browse.text = options_.browseLabel;
  // Reads options_ when pressed, through this, and does nothing if the owner gave no callback.
  browse.onPressed = [this] {
    if (options_.onBrowsePressed) options_.onBrowsePressed();
  };
  browse_ = new SecondaryButton(theme, browse, idle_);
  column->addWidget(browse_, 0, Qt::AlignHCenter);
  draggingContent_ = new StyledText(options_.draggingText, look_.titleStyle, 0, Qt::AlignCenter, this);
  draggingContent_->hide();
  stack->addStretch(1);
  stack->addWidget(idle_, 0, Qt::AlignCenter);
  stack->addWidget(draggingContent_, 0, Qt::AlignCenter);
  stack->addStretch(1);
}

// Defined here because the header only forward-declares HalvexToast, and destroying the unique_ptr
// handles needs the complete type.
FileDropZone::~FileDropZone() = default;

void FileDropZone::setDropEnabled(bool enabled) {
  options_.isDropEnabled = enabled;
  setAcceptDrops(enabled);
  // Switching off during a drag also brings the idle content back.
  if (!enabled) setDragging(false);
}

QColor FileDropZone::outlineColor() const { return dragging_ ? look_.activeBorderColor : look_.idleBorderColor; }

void FileDropZone::setDragging(bool dragging) {
  dragging_ = dragging;
  idle_->setVisible(!dragging_);
  draggingContent_->setVisible(dragging_);
  update();
}

void FileDropZone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawDashedRoundedRect(painter, QRectF(rect()), 10, outlineColor(), dragging_ ? 2 : 1);
}

void FileDropZone::dragEnterEvent(QDragEnterEvent* event) {
  // Without an accepted enter event Qt delivers no drop here, so content without URLs leaves the
  // look unchanged.
  if (!options_.isDropEnabled || !event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  setDragging(true);
}

void FileDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  setDragging(false);
  QWidget::dragLeaveEvent(event);
}

void FileDropZone::dropEvent(QDropEvent* event) {
  // A drop ends the drag without a leave event, so the idle look has to be restored here.
  setDragging(false);
  if (!options_.isDropEnabled) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  QStringList paths;
  for (const QUrl& url : urls) paths << url.toLocalFile();
  // The action is accepted before the check, so a refused drop is also taken from the source and
  // answered by a toast. The owner's callback runs inside this event.
  event->acceptProposedAction();
  handleDrop(checkDroppedUrls(urls, options_), paths);
}

void FileDropZone::onFileDrop(const QStringList& paths) {
  if (!options_.isDropEnabled) return;
  handleDrop(checkDrop(paths, options_), paths);
}

void FileDropZone::handleDrop(const DropCheck& check, const QStringList& paths) {
  switch (check.outcome) {
    case DropCheck::Outcome::tooManyFiles: showErrorToast(options_.tooManyFilesTitle, check.message); return;
    case DropCheck::Outcome::wrongExtension: showErrorToast(options_.wrongExtensionTitle, check.message); return;
    case DropCheck::Outcome::accepted:
      if (options_.onFileDropped) options_.onFileDropped(paths);
      return;
  }
}

void FileDropZone::showErrorToast(const QString& title, const QString& message) {
  // A handle per wrong drop: quick successive toasts stand on top of each other.
  toasts_.push_back(HalvexToast::of(this, theme_));
  // A plain pointer to the handle stays valid when toasts_ grows, since the vector moves only the
  // unique_ptrs. Entries are not erased while the zone lives, and the close callback below relies
  // on that.
  HalvexToast* handle = toasts_.back().get();
  ToastContent content;
  content.title = title;
  content.content = message;
  content.icon = HalvexIcons::attention;
  content.onClosePressed = [handle] { handle->remove(); };
  handle->showErrorToast(std::move(content));
}

// Handles whose toast has gone remain in toasts_, so they are filtered out here.
std::vector<HalvexToast*> FileDropZone::toasts() const {
  std::vector<HalvexToast*> shown;
  for (const auto& t : toasts_)
    if (t->toast()) shown.push_back(t.get());
  return shown;
}

}  // namespace halvex::ui_library
