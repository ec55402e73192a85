#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/desktop_opening.h"
#include "ui/help_screen/help_cubits.h"

class QVBoxLayout;

namespace halvex::ui {

// The help resources card: one row per resource that has a link.
class HelpResourcesWidget final : public QWidget {
  Q_OBJECT
public:
  HelpResourcesWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<HelpResourcesCubit> cubit,
                      std::function<void(const std::string&)> onNotOpened = nullptr,
                      QWidget* parent = nullptr);
  ~HelpResourcesWidget() override;
  QStringList rowTitles() const;

private:
  void rebuild();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<HelpResourcesCubit> cubit_;
  std::function<void(const std::string&)> onNotOpened_;
  QWidget* card_ = nullptr;
  Subscription subscription_;
};

// The help tab's page: the maintenance notice, the help resources and the bus troubleshooting.
class HelpScreen final : public QWidget {
  Q_OBJECT
public:
  HelpScreen(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
             std::shared_ptr<HelpScreenCubit> cubit, std::shared_ptr<HelpResourcesCubit> resources,
             QWidget* maintenanceCard, QWidget* parent = nullptr);
  ~HelpScreen() override;
  HelpResourcesWidget* resources() const { return resources_; }
  const std::shared_ptr<HelpScreenCubit>& cubit() const { return cubit_; }
  ui_library::Toast* toast() const { return toast_ ? toast_->toast() : nullptr; }
  // The dialog saying that nothing is installed to open links and folders with, while it shows.
  QWidget* noOpenerDialog() const;

private:
  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<HelpScreenCubit> cubit_;
  HelpResourcesWidget* resources_;
  void showNoOpenerDialog(OpenedThing thing, const std::string& where);

  std::unique_ptr<ui_library::HalvexToast> toast_;
  std::unique_ptr<ui_library::HalvexPopup> dialog_;
  Subscription subscription_;
};

}  // namespace halvex::ui
