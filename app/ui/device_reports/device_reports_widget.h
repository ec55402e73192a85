#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <filesystem>
#include <memory>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/device_reports/device_reports_cubit.h"

namespace halvex::ui {

class ScreenCubit;

// The reports of a connected device: a commissioning-report card, then one download card per report
// of the cloud. In its dialog form it stands in the program's modal frame; in its page form under a
// breadcrumb. A saved PDF is opened, a failure is shown once as an error toast. The cloud connection
// switched off while the home tab is shown asks to enable it again; cancelling closes the view.
class DeviceReportsWidget final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString title;
    bool inModal = false;
    std::function<void()> onClose;  // the dialog's close, the page's back
    std::shared_ptr<ScreenCubit> screen;  // the shown tab; none: the home tab counts as shown
  };
  DeviceReportsWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                      std::shared_ptr<DeviceReportsCubit> cubit, Options options, QWidget* parent = nullptr);
  ~DeviceReportsWidget() override;
  const std::shared_ptr<DeviceReportsCubit>& cubit() const { return cubit_; }
  // The enable-cloud-connection dialog while it asks; nullptr otherwise.
  QWidget* cloudConnectionDialog() const;
  // The message that a saved report did not open (what is missing, where it is); nullptr otherwise.
  QWidget* notOpenedMessage() const;

private:
  void render(const DeviceReportsState& state);
  void react(const DeviceReportsState& previous, const DeviceReportsState& state);
  void askToEnableCloudConnection();
  QCoro::Task<void> open(std::filesystem::path file);
  QWidget* body(const DeviceReportsState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DeviceReportsCubit> cubit_;
  Options options_;
  Subscription subscription_;
  Subscription tabSubscription_;
  DeviceReportsState shown_;
  QPointer<QWidget> body_;
  QWidget* holder_ = nullptr;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexPopup> notOpened_;
};

}  // namespace halvex::ui
