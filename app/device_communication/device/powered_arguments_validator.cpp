/*
 * Checks a requested read or write in stages and narrows it to what the channel serves. The base
 * class tests for an empty request, then for data points outside the profile, then for an empty
 * filtered list, and stops at the first failure. A read may lose some data points to the filter
 * and still pass, while a write then fails. The filtered list is computed on first use and shared
 * by the checks and the caller.
 */
#include "device_communication/device/powered_arguments_validator.h"

#include <algorithm>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

bool containsProperty(const std::vector<DeviceProperty>& list, const DeviceProperty& p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

}  // namespace

PoweredReadOrWriteArgumentsValidator::PoweredReadOrWriteArgumentsValidator(std::vector<DeviceProperty> requested,
                                                                           DeviceProfilePtr profile, PhysicalChannel channel,
                                                                           std::string operation, logging::LoggerPtr logger)
    : requested_(std::move(requested)), profile_(std::move(profile)), channel_(channel), operation_(std::move(operation)),
      logger_(std::move(logger)) {}

// Taking an exception_ptr lets one function throw the different exception types with their own
// type intact.
void PoweredReadOrWriteArgumentsValidator::fail(const std::string& text, std::exception_ptr exception) const {
  // As an argument, not as the template: the text holds data point names in braces.
  logger_->error("{Text}", {text});
  std::rethrow_exception(exception);
}

void PoweredReadOrWriteArgumentsValidator::validate() {
  if (requested_.empty()) fail("No properties passed for " + operation_ + ".", std::make_exception_ptr(PropertiesEmptyException()));
  for (const auto& p : requested_)
    if (!containsProperty(profile_->properties(), p))
      fail("Property " + p.name + " is not defined in device profile " + profile_->name() + ".",
           std::make_exception_ptr(PropertyNotInDeviceProfileException()));
  // Comes after the profile check, so an empty list here means that the channel serves none of the
  // requested data points.
  if (filteredPropertiesToReadOrWrite().empty())
    fail("None of the requested properties is available over QV", std::make_exception_ptr(FilteredPropertiesEmptyException()));
}

const std::vector<DeviceProperty>& PoweredReadOrWriteArgumentsValidator::filteredPropertiesToReadOrWrite() {
  // The result is kept, so the reference returned stays valid as long as the validator lives. A
  // request of A, B, A where the channel does not serve B gives just A.
  if (!filtered_) {
    std::vector<DeviceProperty> unique;
    for (const auto& p : requested_)
      if (!containsProperty(unique, p)) unique.push_back(p);
    std::erase_if(unique, [this](const DeviceProperty& p) { return !p.availableOverPhysicalChannel(channel_); });
    filtered_ = std::move(unique);
  }
  return *filtered_;
}

PoweredReadArgumentsValidator::PoweredReadArgumentsValidator(std::vector<DeviceProperty> requested, DeviceProfilePtr profile,
                                                             PhysicalChannel channel, logging::LoggerPtr logger)
    : PoweredReadOrWriteArgumentsValidator(std::move(requested), std::move(profile), channel, "read",
                                           logger ? std::move(logger)
                                                  : logging::LoggerFactoryInstance::getLogger<PoweredReadArgumentsValidator>()) {}

// The base class gets the keys as they are now, while the map itself is held by reference and must
// outlive the validator.
PoweredWriteArgumentsValidator::PoweredWriteArgumentsValidator(DeviceProfilePtr profile, PhysicalChannel channel,
                                                               PropertyToValueMap& values, logging::LoggerPtr logger)
    : PoweredReadOrWriteArgumentsValidator(values.keys(), std::move(profile), channel, "write",
                                           logger ? std::move(logger)
                                                  : logging::LoggerFactoryInstance::getLogger<PoweredWriteArgumentsValidator>()),
      values_(values) {}

void PoweredWriteArgumentsValidator::validate() {
  PoweredReadOrWriteArgumentsValidator::validate();
  const auto& filtered = filteredPropertiesToReadOrWrite();
  // The filter can only drop keys of the map, so equal sizes mean that none was dropped. With
  // three values and two left after filtering, the third is named in the error.
  if (values_.size() == filtered.size()) return;
  std::string missing;
  for (const auto& p : requested_)
    if (!containsProperty(filtered, p)) missing += (missing.empty() ? "" : ", ") + p.toString();
  fail("all properties must be writable over QV, but are not: {" + missing + "}",
       std::make_exception_ptr(PropertiesDifferFromFilteredPropertiesException()));
}

PropertyToValueMap& PoweredWriteArgumentsValidator::filteredDevicePropertyValuesToWrite() {
  const auto filtered = filteredPropertiesToReadOrWrite();
  // After a validate that passed, this removes nothing unless the map has changed since
  // construction; it has work to do when called without that check.
  for (const auto& key : values_.keys())
    if (!containsProperty(filtered, key)) values_.erase(key);
  return values_;
}

}  // namespace halvex
