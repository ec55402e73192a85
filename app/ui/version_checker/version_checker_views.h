#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/version_checker/version_checker_cubit.h"

namespace halvex::ui {

class Modal;

// The update message: the warning glyph at 80, then the title and text naming the program.
class AppUpdateContent final : public QWidget {
  Q_OBJECT
public:
  AppUpdateContent(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, const std::string& appName,
                   QWidget* parent = nullptr);
};

// The version check as a dialog (wider windows): "Skip" or "Cancel" and "Update"; it closes
// itself when a later check finds the program up to date.
class VersionCheckerModal final : public QWidget {
  Q_OBJECT
public:
  VersionCheckerModal(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<VersionCheckerCubit> cubit, std::string appName, std::function<void()> close,
                      QWidget* parent = nullptr);
  ~VersionCheckerModal() override;
  Modal* modal() const { return modal_; }

private:
  void rebuild();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<VersionCheckerCubit> cubit_;
  std::string appName_;
  std::function<void()> close_;
  std::unique_ptr<ui_library::HalvexPopup> notOpened_;  // the download page did not open
  Modal* modal_ = nullptr;
  Subscription subscription_;
};

// The version check as a page (mobile widths): the mobile header, the message and the buttons.
class VersionCheckerScreen final : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void()> showMainScreen;  // after "Skip" on a mobile window, or when up to date
    std::function<void()> exitProgram;     // after "Cancel" on a mobile window
  };
  VersionCheckerScreen(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                       std::shared_ptr<VersionCheckerCubit> cubit, std::string appName, Actions actions,
                       QWidget* parent = nullptr);
  ~VersionCheckerScreen() override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void rebuild();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<VersionCheckerCubit> cubit_;
  std::string appName_;
  Actions actions_;
  std::optional<bool> builtMobile_;
  std::unique_ptr<ui_library::HalvexPopup> notOpened_;  // the download page did not open
  QWidget* content_ = nullptr;
  Subscription subscription_;
};

}  // namespace halvex::ui
