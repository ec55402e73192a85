#pragma once
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/ble/ble_gateway_discovery.h"
#include "ui/device_features/device_features_widget.h"
#include "ui/device_reports/device_reports_cubit.h"
#include "ui/device_view/device_view_screen.h"
#include "ui/navigation/route_stack.h"
#include "ui/read_flow/flow_view_environment.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui {

// The one write path of the device: the parameter window and the show screens write through it.
WriteFlowFactory deviceWriteFlow(FlowViewEnvironment environment);

// What a workflow opened by a feature button is given: the look (it outlives the dialog), the
// device view's state holder, the panel's, the button, the panel's state when the checks passed,
// the close of its dialog, the way back to the home screen (gateway given up), and the flows'
// environment the read and write flows inside a workflow run in.
struct FeatureWorkflowRequest {
  const DeviceViewLook& look;
  std::shared_ptr<DeviceCubit> device;
  std::shared_ptr<DeviceFeaturesCubit> features;
  ButtonPropertyUiModel button;
  DeviceFeaturesState state;
  std::function<void()> close;
  std::function<void()> returnHome;
  const FlowViewEnvironment& flows;
};
using FeatureWorkflowView = std::function<QWidget*(const FeatureWorkflowRequest&)>;
// The workflow areas register the view of their button action; an action without one opens nothing.
void registerFeatureWorkflowView(ButtonAction action, FeatureWorkflowView view);
FeatureWorkflowView featureWorkflowView(ButtonAction action);
// The views of every delivered workflow, each for the button action that opens it.
void registerDeliveredWorkflowViews();
// The button's title in the view's language; none when it has none.
std::optional<QString> featureButtonTitle(const DeviceViewLook& look, const ButtonPropertyUiModel& button);

// Back home after a reset or restart: the home tab at "/", the BLE and the USB gateway given up,
// and, once the device pages have gone, no device title left in the mobile header and no
// connect-device button. Parts that are none are skipped.
struct ReturnHome {
  RouteStack* home = nullptr;
  std::shared_ptr<ble::BleGatewayManager> ble;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> usb;
  std::shared_ptr<ScreenCubit> screen;
  std::function<void(bool)> setConnectDeviceButtonVisible;
  std::chrono::milliseconds settle{100};
  QCoro::Task<void> run() const;
};

// What the home tab's device pages need besides the flows' environment.
struct DeviceRoutesEnvironment {
  FlowViewEnvironment flows;
  DeviceViewLook look;
  RouteStack* home = nullptr;
  // The shell's part of the features panel (tab bar, sign-in, cloud setting, configured workflows
  // are filled per device, the configuration text and the workflow views by these routes).
  FeaturesPanelEnvironment features;
  // The device view's state holder inputs; none: from the locator.
  std::function<DeviceCubitDependencies(HalvexDevicePtr, DeviceConfiguration, std::shared_ptr<DeviceConnector>)> deviceCubit;
  // The feature buttons' state holder inputs; none: from the locator.
  std::function<DeviceFeaturesDependencies(HalvexDevicePtr, DeviceConfiguration)> deviceFeatures;
  // The reports' inputs (the configuration follows the device view); none: from the locator.
  std::function<DeviceReportsDependencies()> deviceReports;
  // The configuration text of the shown device saved where the user picks; none: from the locator.
  std::function<QCoro::Task<bool>(const DeviceState&)> sendConfiguration;  // false: not written
  // The converters, let go on the way home; none: the locator's when it has them.
  std::shared_ptr<ble::BleGatewayManager> bleGateways;

  std::shared_ptr<ble::BleGatewayManager> converters() const;
};

// The home tab's device pages: "/read_device" (the read flow, whose success replaces it by the
// device view), "/device_view" (connector, device, configuration), "/show_reports" (device view
// state holder, device info, title) and "/show_screen" (device view state holder, feature buttons
// state holder, button, button callback). None for another name or arguments that do not fit.
QWidget* buildDeviceRoute(const DeviceRoutesEnvironment& environment, const std::string& name,
                          const RouteArguments& arguments);

}  // namespace halvex::ui
