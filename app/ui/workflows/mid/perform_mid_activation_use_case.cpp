#include "ui/workflows/mid/perform_mid_activation_use_case.h"

#include "shared/async/clock.h"
#include "shared/async/tasks.h"

namespace halvex::mid {

namespace {
constexpr const char* kWorkflow = "MID_ACTIVATION";

DeviceCommunicationError general() { return DeviceCommunicationError::of(GeneralDeviceCommunicationException()); }
}  // namespace

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> DeviceServicesMidActivationIo::write(PropertyToValueMap values,
                                                                                                      bool activation) {
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors;
  if (activation) behaviors.push_back(std::make_shared<DisconnectAfterWriteBehavior>(connector_, false));
  auto task = services_->writeConfiguration(correlationId_, device_, std::move(values), std::move(behaviors),
                                            std::string(kWorkflow), activation);
  co_return co_await std::move(task);
}

QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> DeviceServicesMidActivationIo::read(
    std::vector<DeviceProperty> properties) {
  ReadOptions options;
  options.correlationId = correlationId_;
  options.suppressLogSearchEvent = true;
  options.workflow = kWorkflow;
  auto task = services_->readConfiguration(device_, {}, std::move(properties), options);
  co_return co_await std::move(task);
}

PerformMidActivationUseCase::PerformMidActivationUseCase(PropertyToValueMap activationValues, PropertyToValueMap changes,
                                                         std::shared_ptr<MidActivationDeviceIo> io, Wait wait)
    : activationValues_(std::move(activationValues)), changes_(std::move(changes)), io_(std::move(io)),
      wait_(wait ? std::move(wait) : Wait(&halvex::delay)), latestWrite_(Clock::current().now()) {}

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> PerformMidActivationUseCase::writeAndVerify() {
  for (int tries = 1; tries <= kMaximumWrites; ++tries) {
    auto write = io_->write(changes_, false);
    auto written = co_await std::move(write);
    if (written.isError()) co_return written;
    if (!written.successResponse()) co_return Result<PropertyToValueMap, DeviceCommunicationError>::error(general());
    latestWrite_ = Clock::current().now();
    const PropertyToValueMap writtenMap = *written.successResponse();
    auto read = io_->read(writtenMap.keys());
    auto readBack = co_await std::move(read);
    if (readBack.isError()) co_return Result<PropertyToValueMap, DeviceCommunicationError>::error(*readBack.errorResponse());
    if (readBack.successResponse() && DevicePropertyToValueExtension::equals(readBack.successResponse()->propertyToValue(), changes_))
      co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(writtenMap);
  }
  co_return Result<PropertyToValueMap, DeviceCommunicationError>::error(general());
}

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> PerformMidActivationUseCase::execute() {
  auto verify = writeAndVerify();
  auto verified = co_await std::move(verify);
  if (verified.isError()) co_return verified;
  using namespace std::chrono;
  const auto elapsed = duration_cast<milliseconds>(Clock::current().now() - latestWrite_);
  if (elapsed < kSettleTime) {
    auto pause = wait_(kSettleTime - elapsed);
    co_await std::move(pause);
  }
  auto activate = io_->write(activationValues_, true);
  auto activated = co_await std::move(activate);
  if (activated.isError()) co_return activated;
  PropertyToValueMap all = *verified.successResponse();
  if (activated.successResponse())
    for (const auto& [property, value] : *activated.successResponse()) all.set(property, value);
  co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(all);
}

}  // namespace halvex::mid
