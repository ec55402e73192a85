#include "ui/manufacturing_tool/manufacturing_tool_page.h"

#include "application/javascript/javascript_executor.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"

namespace halvex::ui {

QWidget* makeManufacturingToolPage(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   ioc::ServiceProvider& locator, std::shared_ptr<WindowManager> windowManager) {
  auto fileServices = locator.get<files::FileServices>();
  auto checker = std::make_shared<manufacturing::ProfileRowChecker>(
      locator.get<DeviceProfileRepository>(), locator.get<UiProfileRepository>(), locator.get<IJavaScriptExecutor>());
  auto parser = std::make_shared<manufacturing::ProductionFileParser>(checker);
  auto handler = locator.get<usb::UsbDeviceConnectorHandler>();
  ManufacturingToolScreenDependencies d{
      .theme = theme,
      .texts = std::move(texts),
      .cubit = std::make_shared<ManufacturingToolCubit>(fileServices, parser, handler),
      .windowManager = std::move(windowManager),
      .makeFileSetupCubit =
          [&locator, fileServices](std::variant<ProductionFile, BoxTypeFile> file, std::optional<FileSetup> setup) {
            return std::make_shared<FileSetupCubit>(locator.get<usb::AngleCorrectionServices>(),
                                                    locator.get<manufacturing::PrintingServices>(), fileServices,
                                                    std::move(file), std::move(setup));
          },
      .makeRunner = nullptr};
  return new ManufacturingToolScreen(std::move(d));
}

}  // namespace halvex::ui
