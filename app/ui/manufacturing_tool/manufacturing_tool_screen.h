#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "shared/platform/window_manager.h"
#include "ui/manufacturing_tool/file_setup_cubit.h"
#include "ui/manufacturing_tool/manufacturing_tool_cubit.h"

namespace halvex::ui_library {
class HalvexPopup;
class HalvexToast;
class FileDropZone;
class HalvexTable;
}  // namespace halvex::ui_library

namespace halvex::ui {

class FileSetupModal;

struct ManufacturingToolScreenDependencies {
  ui_library::Theme theme;
  std::shared_ptr<const l10n::AppLocalizations> texts;
  std::shared_ptr<ManufacturingToolCubit> cubit;
  std::shared_ptr<WindowManager> windowManager;  // none: the window's minimum size is left alone
  std::function<std::shared_ptr<FileSetupCubit>(std::variant<ProductionFile, BoxTypeFile>, std::optional<FileSetup>)>
      makeFileSetupCubit;
  // The runner's dialog for a run; it calls `onClose` with the run's setup when the run ends.
  std::function<QWidget*(FileSetup, std::function<void(FileSetup)> onClose)> makeRunner;
};

// The manufacturing tool tab: the two upload zones, the devices of the current run and the
// dialogs of the file setup and the runner; only a notice while the window's content area is
// below 1280 x 649.
class ManufacturingToolScreen final : public QWidget {
  Q_OBJECT
public:
  explicit ManufacturingToolScreen(ManufacturingToolScreenDependencies dependencies, QWidget* parent = nullptr);
  ~ManufacturingToolScreen() override;

  static constexpr int minimumClientWidth = 1280;
  static constexpr int minimumClientHeight = 649;

  ManufacturingToolCubit& cubit() const { return *d_.cubit; }
  bool showsTooSmallNotice() const;
  QString tooSmallText() const;
  ui_library::FileDropZone* boxTypeDropZone() const { return boxTypeZone_; }
  ui_library::FileDropZone* productionDropZone() const { return productionZone_; }
  ui_library::HalvexTable* deviceTable() const { return table_; }
  QWidget* startButton() const { return startButton_; }
  QWidget* editButton() const { return editButton_; }
  QWidget* shownDialog() const;
  ui_library::HalvexToast* toast() const { return toast_.get(); }
  int uploadRowHeight() const;

  void openFileSetup(std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup);
  void openRunner();

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void rebuild();
  void rebuildDevices();
  void react(const ManufacturingToolState& previous, const ManufacturingToolState& next);
  void showToast(int kind, const QString& title, const QString& text, int seconds);
  void raiseMinimumSize();
  void lowerMinimumSize();

  ManufacturingToolScreenDependencies d_;
  WindowSize outerMinimum_;
  ManufacturingToolState shown_;
  Subscription subscription_;
  QWidget* tooSmall_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* uploadRow_ = nullptr;
  QWidget* devices_ = nullptr;
  ui_library::FileDropZone* boxTypeZone_ = nullptr;
  ui_library::FileDropZone* productionZone_ = nullptr;
  ui_library::HalvexTable* table_ = nullptr;
  QWidget* startButton_ = nullptr;
  QWidget* editButton_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  int builtForWidth_ = -1;
};

}  // namespace halvex::ui
