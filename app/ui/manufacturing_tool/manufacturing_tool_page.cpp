/*
 * Wires the tab's screen to the services of the locator. The file services, the parser and the
 * gateway handler are fetched once and shared through the cubit, while the setup dialog and the
 * runner are built by factories that run each time one is opened. Both factories hold the locator
 * by reference, so it has to outlive the screen.
 */
#include "ui/manufacturing_tool/manufacturing_tool_page.h"

#include "application/javascript/javascript_executor.h"
#include "application/services/device_image_service.h"
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"
#include "ui/manufacturing_tool/manufacturing_workflows_modal.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

QWidget* makeManufacturingToolPage(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   ioc::ServiceProvider& locator, std::shared_ptr<WindowManager> windowManager) {
  auto fileServices = locator.get<files::FileServices>();
  auto checker = std::make_shared<manufacturing::ProfileRowChecker>(
      locator.get<DeviceProfileRepository>(), locator.get<UiProfileRepository>(), locator.get<IJavaScriptExecutor>());
  auto parser = std::make_shared<manufacturing::ProductionFileParser>(checker);
  auto handler = locator.get<usb::UsbDeviceConnectorHandler>();
  // A second owner of the texts: the parameter is moved into the dependencies below before the
  // runner's factory is built, and a capture of it there would be null.
  auto runnerTexts = texts;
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
      .makeRunner =
          [&locator, theme, runnerTexts](FileSetup setup, std::function<void(FileSetup)> onClose) -> QWidget* {
            ManufacturingRunnerLook look;
            look.theme = theme;
            look.texts = runnerTexts;
            // The lambda keeps the image service alive as long as the look is in use. Without the
            // service imagePath stays an empty function, which a view has to test before calling.
            if (auto images = locator.get<images::DeviceImageService>())
              look.imagePath = [images](const std::string& name) { return images->getDeviceImagePath(name); };
            look.contactSupport = contactSupportFromLocator();
            return new ManufacturingToolWorkflowsModal(ManufacturingRunnerServices::fromLocator(locator, std::move(look)),
                                                       std::move(setup), std::move(onClose));
          }};
  return new ManufacturingToolScreen(std::move(d));
}

}  // namespace halvex::ui
