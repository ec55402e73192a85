#pragma once
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexToast;

struct FileDropZoneOptions {
  std::function<void(const QStringList&)> onFileDropped;
  std::function<void()> onBrowsePressed;
  QString title, draggingText, orText, browseLabel;
  QString tooManyFilesTitle, tooManyFilesMessage, wrongExtensionTitle, wrongExtensionMessage;
  bool isDropEnabled = true;
  QStringList allowedExtensions;  // without the dot, compared exactly
};

// The outcome of checking a drop.
struct DropCheck {
  enum class Outcome { accepted, tooManyFiles, wrongExtension } outcome;
  QString message;  // the error toast's message for a refused drop
};
DropCheck checkDrop(const QStringList& paths, const FileDropZoneOptions& options);
// The same for dropped addresses: one that is not a local file is refused like a file of a wrong kind.
DropCheck checkDroppedUrls(const QList<QUrl>& urls, const FileDropZoneOptions& options);

// A dotted area that takes one dropped file of an allowed kind or opens the browse dialog
// through its owner; a wrong drop shows an error toast.
class FileDropZone : public QWidget {
  Q_OBJECT
public:
  FileDropZone(const Theme& theme, FileDropZoneOptions options, QWidget* parent = nullptr);
  ~FileDropZone() override;

  bool isDragging() const { return dragging_; }
  void setDropEnabled(bool enabled);
  // Handles a finished drop of these paths (the checks, toasts and callback).
  void onFileDrop(const QStringList& paths);
  QWidget* browseButton() const { return browse_; }
  // The error toasts shown so far that are still on screen.
  std::vector<HalvexToast*> toasts() const;
  QColor outlineColor() const;
  QSize sizeHint() const override { return {360, 200}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

private:
  void handleDrop(const DropCheck& check, const QStringList& paths);
  void showErrorToast(const QString& title, const QString& message);
  void setDragging(bool dragging);

  Theme theme_;
  FileDropZoneOptions options_;
  FileDropZoneTheme look_;
  QWidget* idle_ = nullptr;
  QWidget* draggingContent_ = nullptr;
  QWidget* browse_ = nullptr;
  bool dragging_ = false;
  std::vector<std::unique_ptr<HalvexToast>> toasts_;
};

}  // namespace halvex::ui_library
