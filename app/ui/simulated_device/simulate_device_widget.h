#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/simulated_device/simulate_device_cubit.h"
#include "ui/usb/connect_widgets.h"

class QVBoxLayout;

namespace halvex::ui {

struct SimulateDeviceNavigation {
  // Opens the device view on the simulated device; completes when it is left.
  std::function<QCoro::Task<void>(std::shared_ptr<SimulatedDevice>)> openDeviceView;
  std::function<void()> close;                      // leaves this screen
  std::function<void()> showConnectDeviceButton;   // after the device view was left
};

// The device types that can be simulated in demo mode, with family and origin chips.
class SimulateDeviceWidget final : public QWidget {
  Q_OBJECT
public:
  SimulateDeviceWidget(const ConnectScreenContext& context, std::shared_ptr<SimulateDeviceCubit> cubit,
                       SimulateDeviceNavigation navigation, QWidget* parent = nullptr);
  ~SimulateDeviceWidget() override;
  SimulateDeviceCubit& cubit() { return *cubit_; }
  // The names shown in the list, in order.
  QStringList shownNames() const;
  std::vector<QWidget*> rows() const { return rows_; }

private:
  void render(const SimulateDeviceState& previous, const SimulateDeviceState& state);
  void rebuild(const SimulateDeviceState& state);

  ConnectScreenContext context_;
  std::shared_ptr<SimulateDeviceCubit> cubit_;
  SimulateDeviceNavigation navigation_;
  Subscription subscription_;
  QVBoxLayout* chipsArea_ = nullptr;
  QVBoxLayout* listArea_ = nullptr;
  std::vector<QWidget*> rows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::ui
