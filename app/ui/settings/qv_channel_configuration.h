#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_handler.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::ui_library {
class Expandable;
class OptionsList;
class TextInputField;
}  // namespace halvex::ui_library

namespace halvex::ui {

struct QvChannelConfigurationState {
  int waitTime = usb::QvChannelConfigurationService::kDefaultWaitTime;
  usb::ScanMode mode = usb::ScanMode::ppAndQv;
  bool operator==(const QvChannelConfigurationState&) const = default;
};

// How the bus is scanned: the scan mode and the seconds between passes, stored and handed to a
// running scan at once.
class QvChannelConfigurationCubit final : public SafeCubit<QvChannelConfigurationState>,
                                          public std::enable_shared_from_this<QvChannelConfigurationCubit> {
public:
  // updateScanParameters: the scanner handler's re-read of the stored parameters (may be empty).
  QvChannelConfigurationCubit(std::shared_ptr<usb::QvChannelConfigurationService> service,
                              std::function<QCoro::Task<void>()> updateScanParameters);
  // A running scan of that handler (may be none) takes each change.
  static std::shared_ptr<QvChannelConfigurationCubit> forScanner(std::shared_ptr<usb::QvChannelConfigurationService> service,
                                                                 std::shared_ptr<usb::QvBusScannerHandler> scanner);
  QCoro::Task<void> setMode(usb::ScanMode mode);
  QCoro::Task<void> setWaitTime(int seconds);
  void close() override;

private:
  std::shared_ptr<usb::QvChannelConfigurationService> service_;
  std::function<QCoro::Task<void>()> updateScanParameters_;
  Subscription waitTimes_;
  Subscription modes_;
};

// The scan interval (1 to 300 s, typed without leading zeros) and the scan mode; also the body of
// the channel tab of the bus configuration dialog.
class QvChannelConfigurationCardContent final : public QWidget {
  Q_OBJECT
public:
  QvChannelConfigurationCardContent(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                    std::shared_ptr<QvChannelConfigurationCubit> cubit, QWidget* parent = nullptr);
  ~QvChannelConfigurationCardContent() override;
  ui_library::Expandable* intervalRow() const { return interval_; }
  ui_library::TextInputField* intervalInput() const { return input_; }
  ui_library::OptionsList* modeList() const { return modes_; }

  // The whole-text rule of the interval input.
  static bool isValidInterval(const QString& text);

private:
  void rebuild(const QvChannelConfigurationState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<QvChannelConfigurationCubit> cubit_;
  QWidget* content_ = nullptr;
  ui_library::Expandable* interval_ = nullptr;
  ui_library::TextInputField* input_ = nullptr;
  ui_library::OptionsList* modes_ = nullptr;
  Subscription states_;
};

}  // namespace halvex::ui
