#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/manufacturing_tool/file_setup_cubit.h"

namespace halvex::ui_library {
class HalvexPopup;
class HalvexToast;
}  // namespace halvex::ui_library

namespace halvex::ui {

class Modal;

// The file setup dialog: file settings and workflows with their files and printing settings.
// Continue hands the finished setup to `onContinue`; Cancel and close call `onClose`.
class FileSetupModal final : public QWidget {
  Q_OBJECT
public:
  FileSetupModal(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                 std::shared_ptr<FileSetupCubit> cubit, std::function<void(FileSetup)> onContinue,
                 std::function<void()> onClose, QWidget* parent = nullptr);
  ~FileSetupModal() override;
  Modal* modal() const { return modal_; }
  FileSetupCubit& cubit() const { return *cubit_; }
  // The dialog that lists a refused label configuration's problems, while shown.
  QWidget* shownProblemsDialog() const;
  ui_library::HalvexToast* toast() const { return toast_.get(); }

private:
  void rebuild();
  void react(const FileSetupState& previous, const FileSetupState& next);
  QWidget* buildBody();
  QWidget* fileRow(const QString& title, const QString& text, bool failed, bool loading,
                   std::function<void()> onUpload);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<FileSetupCubit> cubit_;
  std::function<void(FileSetup)> onContinue_;
  std::function<void()> onClose_;
  Modal* modal_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  Subscription subscription_;
  FileSetupState shown_;
  bool continued_ = false;
};

}  // namespace halvex::ui
