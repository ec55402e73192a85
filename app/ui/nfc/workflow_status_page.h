#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "halvex_ui_library/theme/theme.h"
#include "ui/nfc/workflow_images.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace halvex::ui_library {
class HalvexButton;
class StyledText;
}  // namespace halvex::ui_library

namespace halvex::ui {

class ScreenCubit;
class WorkflowResponsiveImageWidget;
class WorkflowFixedImageWidget;

// The frame shared by the NFC and BLE status pages: header, title, message, picture with a status
// symbol, retry options and cancel button, on a page or stacked in a dialog.
struct WorkflowPageParams {
  bool inModal = false;
  // An empty band 128 high instead of any header.
  bool inWorkflow = false;
  bool showBackHeader = false;
  // The picture stays at every width, also where the text column scrolls.
  bool keepImage = false;
  // Below 376 of window width the text column scrolls and drops its picture.
  bool scrollOnNarrow = false;
  // On a page the status area is centred vertically only from 600 of window height or without a
  // message (the BLE rule); otherwise always.
  bool centreOnlyWhenTall = false;
  QString title;
  QString message;  // HTML
  std::string image;
  StatusSymbol status = StatusSymbol::none;
  // Builds the retry options (none: no options); `showsErrorOptions` tells the home tab.
  std::function<QWidget*()> makeOptions;
  bool showsErrorOptions = false;
  std::function<void()> onCancel;
  bool isCancelling = false;
  QString cancelText, cancellingText;
  std::function<void()> onBack;
  // The screen state holder told about the home tab's connect button (none in the gallery).
  std::shared_ptr<ScreenCubit> screen;
};

class WorkflowStatusPage final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWorkflowBand = 128;
  static constexpr int kNarrowScrollWidth = 376;

  WorkflowStatusPage(const ui_library::Theme& theme, WorkflowPageParams params, QWidget* parent = nullptr);
  ~WorkflowStatusPage() override;

  const WorkflowPageParams& params() const { return params_; }
  // Parts, for tests: none when the page does not show them.
  QWidget* workflowBand() const { return band_; }
  ui_library::HalvexButton* backButton() const { return back_; }
  ui_library::HalvexButton* cancelButton() const { return cancel_; }
  QWidget* options() const { return options_; }
  ui_library::StyledText* titleText() const { return title_; }
  QLabel* messageText() const { return message_; }
  WorkflowResponsiveImageWidget* responsivePicture() const { return responsive_; }
  WorkflowFixedImageWidget* fixedPicture() const { return fixed_; }
  bool isScrolling() const { return scrolling_; }
  // The picture is part of the page and has room to show.
  bool showsPicture() const;
  // The modal picture height for a window height and message.
  static int fixedPictureHeight(int windowHeight, bool hasMessage);

protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

private:
  void build();
  void adapt();
  QWidget* buildStatusArea();

  ui_library::Theme theme_;
  WorkflowPageParams params_;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* statusHolder_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* band_ = nullptr;
  ui_library::HalvexButton* back_ = nullptr;
  ui_library::HalvexButton* cancel_ = nullptr;
  QWidget* options_ = nullptr;
  ui_library::StyledText* title_ = nullptr;
  QLabel* message_ = nullptr;
  QPointer<WorkflowResponsiveImageWidget> responsive_;
  QPointer<WorkflowFixedImageWidget> fixed_;
  bool scrolling_ = false;
  int builtForWidthClass_ = -1;
  int builtForHeight_ = -1;
};

}  // namespace halvex::ui
