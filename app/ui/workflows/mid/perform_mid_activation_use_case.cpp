/*
 * Writes the parameters, reads the physical ones back and compares them, and lets the activation
 * value follow only after a matching read. execute() drives this: writeAndVerify() first, then a
 * pause, then the activation write, and it returns both sets of values merged. The two methods
 * share latestWrite_, so verification has to run before the pause is worked out. Device access
 * goes through MidActivationDeviceIo, and an error from a device call ends the run instead of
 * starting another try.
 */
#include "ui/workflows/mid/perform_mid_activation_use_case.h"

#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::mid {

namespace {
constexpr const char* kWorkflow = "MID_ACTIVATION";

// Used when a write reports neither an error nor a result.
DeviceCommunicationError general() { return DeviceCommunicationError::of(GeneralDeviceCommunicationException()); }

PropertyToValueMap onDeviceOnly(const PropertyToValueMap& values) {
  PropertyToValueMap kept;
  for (const auto& [property, value] : values)
    if (property.isPhysical()) kept.set(property, value);
  return kept;
}

// "Name: written W, read R" for every data point whose value the device did not take; private
// values are named only.
std::string differences(const PropertyToValueMap& wanted, const PropertyToValueMap& read) {
  // With A and B wanted, and an equal A and a C read, the text is "B: written ..., read nothing;
  // C: read but not written".
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  for (const auto& [property, value] : wanted) {
    const auto got = read.get(property);
    if (got == value) continue;
    // Has to come before the values are put into the text, because the text goes to the log.
    if (property.privacy) {
      add(property.name);
      continue;
    }
    add(property.name + ": written " + toString(value) + ", read " + (got ? toString(*got) : std::string("nothing")));
  }
  for (const auto& [property, value] : read)
    if (!wanted.contains(property)) add(property.name + ": read but not written");
  return text;
}
}  // namespace

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> DeviceServicesMidActivationIo::write(PropertyToValueMap values,
                                                                                                      bool activation) {
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors;
  // Only the activation write disconnects; the parameter writes are followed by a read and
  // possibly by more writes.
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

// An empty wait falls back to halvex::delay; passing one replaces the real pause.
PerformMidActivationUseCase::PerformMidActivationUseCase(PropertyToValueMap activationValues, PropertyToValueMap changes,
                                                         std::shared_ptr<MidActivationDeviceIo> io, Wait wait)
    : activationValues_(std::move(activationValues)), changes_(std::move(changes)), io_(std::move(io)),
      wait_(wait ? std::move(wait) : Wait(&halvex::delay)), latestWrite_(Clock::current().now()),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("PerformMidActivationUseCase")) {}

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> PerformMidActivationUseCase::writeAndVerify() {
  using R = Result<PropertyToValueMap, DeviceCommunicationError>;
  // Only what the device holds can be read back: values entered for the report alone stay
  // with the program and are never compared.
  const PropertyToValueMap onDevice = onDeviceOnly(changes_);
  // Each try sends all of changes_ again, not just the values that differed. Only a mismatch leads
  // to another try.
  for (int tries = 1; tries <= kMaximumWrites; ++tries) {
    auto write = io_->write(changes_, false);
    auto written = co_await std::move(write);
    if (written.isError()) {
      logger_->error("MID activation: writing the parameters failed: {Failure}", {written.errorResponse()->toString()});
      co_return written;
    }
    if (!written.successResponse()) {
      logger_->error("MID activation: writing the parameters gave no result");
      co_return R::error(general());
    }
    // Taken before the read, so the time spent reading back counts towards the settle time.
    latestWrite_ = Clock::current().now();
    const PropertyToValueMap writtenMap = *written.successResponse();
    // The keys to read come from what the write reported, while the comparison below uses what was
    // requested. A physical value missing from the write's result is therefore not read and shows
    // up as a difference.
    const PropertyToValueMap toCheck = onDeviceOnly(writtenMap);
    PropertyToValueMap readValues;
    if (!toCheck.empty()) {
      auto read = io_->read(toCheck.keys());
      auto readBack = co_await std::move(read);
      if (readBack.isError()) {
        logger_->error("MID activation: reading the parameters back failed: {Failure}",
                       {readBack.errorResponse()->toString()});
        co_return R::error(*readBack.errorResponse());
      }
      // A read without a result leaves readValues empty, which is compared as nothing read rather
      // than returned as an error.
      if (readBack.successResponse()) readValues = onDeviceOnly(readBack.successResponse()->propertyToValue());
    }
    // Returns what the write reported, not the filtered read-back.
    if (DevicePropertyToValueExtension::equals(readValues, onDevice)) co_return R::success(writtenMap);
    logger_->warning("MID activation: the device did not take the parameters (write {Try} of {Tries}): {Differences}",
                     {std::to_string(tries), std::to_string(kMaximumWrites), differences(onDevice, readValues)});
  }
  logger_->error("MID activation stopped: the values read back still differ after {Tries} writes; the activation value "
                 "is not written",
                 {std::to_string(kMaximumWrites)});
  co_return R::error(DeviceCommunicationError::of(NotAllValuesCouldBeWrittenToDeviceException(nullptr)));
}

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> PerformMidActivationUseCase::execute() {
  auto verify = writeAndVerify();
  auto verified = co_await std::move(verify);
  // Stops before the activation value goes out, so unverified parameters are not activated.
  if (verified.isError()) co_return verified;
  using namespace std::chrono;
  // If reading back took 1200 ms, the pause is 5000 - 1200 = 3800 ms; from 5000 ms on there is
  // none.
  const auto elapsed = duration_cast<milliseconds>(Clock::current().now() - latestWrite_);
  if (elapsed < kSettleTime) {
    auto pause = wait_(kSettleTime - elapsed);
    co_await std::move(pause);
  }
  auto activate = io_->write(activationValues_, true);
  auto activated = co_await std::move(activate);
  if (activated.isError()) {
    logger_->error("MID activation: writing the activation value failed: {Failure}", {activated.errorResponse()->toString()});
    // The parameters are already on the device by now, and this error does not undo them.
    co_return activated;
  }
  logger_->info("MID activation: the activation value is written; the device waits for its button");
  // The activation values are set last, over the verified ones. Without a reported result the
  // verified parameters alone are returned, still as a success.
  PropertyToValueMap all = *verified.successResponse();
  if (activated.successResponse())
    for (const auto& [property, value] : *activated.successResponse()) all.set(property, value);
  co_return Result<PropertyToValueMap, DeviceCommunicationError>::success(all);
}

}  // namespace halvex::mid
