#pragma once
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/device_features/device_features_cubit.h"
#include "ui/device_view/parameter_list.h"
#include "ui/screen_layout/header_state.h"

class QScrollArea;
class QGridLayout;

namespace halvex::ui {

struct DeviceViewDependencies {
  DeviceViewLook look;
  std::shared_ptr<DeviceCubit> cubit;
  WriteFlowFactory writeFlow;
  // The feature buttons' panel; none leaves the tile out.
  std::function<QWidget*(const DeviceState&)> featuresWidget;
  // Going back: the view hands the decision (pop for a demo device, read flow for others) here.
  std::function<void()> onBack;
  // The feature buttons' state holder: while a button's run is under way the screen takes no
  // input. Closed with the view; may be none.
  std::shared_ptr<DeviceFeaturesCubit> features;
  // The home tab's connect-device button, shown again when the parameter window closes.
  std::function<void(bool)> setConnectDeviceButtonVisible;
  // The mobile header's title: the device while its overview shows, none again when it is left.
  std::function<void(HeaderTitlePtr)> setMobileTitle;
};

// The screen of one read device: the overview of key figures, energy, features and health in a
// responsive grid with the parameter window over it, or the parameter page itself for a device
// whose UI profile was generated. Closes its state holder when it goes.
class DeviceView final : public QWidget {
  Q_OBJECT
public:
  explicit DeviceView(DeviceViewDependencies dependencies, QWidget* parent = nullptr);
  ~DeviceView() override;
  // The parameter window's box while it shows the write flow.
  static constexpr QSize kWritingSize{480, 600};

  const std::shared_ptr<DeviceCubit>& cubit() const { return d_.cubit; }
  DesktopDeviceParametersView* parametersView() const { return parameters_; }
  DeviceDataWidget* dataWidget() const { return data_; }
  DeviceHealthWidget* healthWidget() const { return health_; }
  DeviceEnergyWidget* energyWidget() const { return energy_; }
  // The tiles in their grid order.
  std::vector<DeviceTile> shownTiles() const { return tiles_; }
  QString title() const;
  // The device type and serial number beside the back arrow (empty at mobile width, where the
  // mobile header shows them).
  bool showsTitleBesideBack() const;
  void goBack();
  // Whether the screen ignores input (a feature button's run is under way).
  bool isInputLocked() const;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void onState(const DeviceState& state);
  void rebuildGrid(const DeviceState& state);
  void openParameters();
  void closeParameters();
  void scrollToHealth();
  void lockInput(bool locked);

  DeviceViewDependencies d_;
  QScrollArea* scroll_ = nullptr;
  ui_library::ScrollPositionKeeper* keptScroll_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QWidget* titleRow_ = nullptr;
  QWidget* titles_ = nullptr;  // beside the back arrow; in the mobile header at mobile width
  QWidget* inputLock_ = nullptr;
  QPointer<QWidget> featuresPanel_;
  std::optional<std::vector<SectionUiModel>> featuresSections_;
  DesktopDeviceParametersView* parameters_ = nullptr;
  DeviceDataWidget* data_ = nullptr;
  DeviceHealthWidget* health_ = nullptr;
  DeviceEnergyWidget* energy_ = nullptr;
  std::vector<DeviceTile> tiles_;
  std::shared_ptr<ui_library::HalvexPopup> parametersPopup_;
  std::shared_ptr<const ProfileUiModel> shownModel_;
  std::optional<std::tuple<bool, bool, int>> shownFlags_;
  SubscriptionBag subscriptions_;
};

}  // namespace halvex::ui
