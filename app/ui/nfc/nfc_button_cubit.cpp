#include "ui/nfc/nfc_button_cubit.h"

#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"

namespace halvex::ui {

NfcButtonCubit::NfcButtonCubit(Dependencies dependencies) : SafeCubit(NfcButtonState{}), d_(std::move(dependencies)) {
  availability_ = d_.nfcAvailability.listen([this](const NfcAvailability& value) {
    if (value == state().nfcAvailability) return;
    auto next = state();
    next.nfcAvailability = value;
    emitState(next);
  });
}

std::shared_ptr<NfcButtonCubit> NfcButtonCubit::fromServiceLocator() {
  auto& locator = *ioc::serviceLocator();
  return std::make_shared<NfcButtonCubit>(Dependencies{[] { return ioc::serviceLocator()->get<ble::BleGatewayManager>(); },
                                                       locator.get<ConnectionTypeService>(),
                                                       locator.get<OsApi>()->observeNfcAvailability(), nullptr});
}

QCoro::Task<void> NfcButtonCubit::connectWithNfc() {
  auto self = shared_from_this();
  if (d_.connectionType) d_.connectionType->setConnectionType(ConnectionType::nfc);
  auto pressed = state();
  pressed.connectWithNfc = true;
  emitState(pressed);
  co_await delay(d_.pressDelay);
  // Also when the button has gone meanwhile (its page replaced by the read it started): a
  // connected converter would hold the device link the NFC read is about to take.
  if (d_.gateways)
    if (auto gateways = d_.gateways()) gateways->disconnectFromGateway();
}

void NfcButtonCubit::cancel() {
  auto next = state();
  next.connectWithNfc = false;
  emitState(next);
}

void NfcButtonCubit::openNfcSettings() {
  if (d_.openNfcSettings) d_.openNfcSettings();
}

void NfcButtonCubit::close() {
  availability_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
