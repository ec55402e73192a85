/*
 * Turns a parsed profile document into a DeviceProfile together with the sub-devices it describes.
 * Data points with the application aspect become properties, duplicates are merged by name, and
 * the sub-device parser then resolves its names against the merged list. Failures leave in two
 * ways: an unreadable document or a rejected data point is logged and gives none, while a faulty
 * sub-device description throws InvalidProfileException.
 */
#include "domain/profiles/device_profile/device_profile_loader.h"

#include "domain/profiles/device_profile/device_property_factory.h"
#include "domain/profiles/device_profile/profile_value_parsers.h"
#include "domain/profiles/profile_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

logging::LoggerPtr repositoryLogger() { return logging::LoggerFactoryInstance::getLoggerByName("DeviceProfileRepositoryImpl"); }

// Returns the first match as a pointer into the given vector, so the vector must not change while
// the pointer is in use.
const DeviceProperty* findByName(const std::vector<DeviceProperty>& properties, const std::string& name) {
  for (const auto& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

namespace BrokeredSlavesParser {

std::vector<BrokeredSlave> parse(const DataProfileProperties& properties,
                                 const std::vector<DeviceProperty>& deviceProperties) {
  // The order fixes the meaning of values[0] to values[4] below; reordering the names or adding
  // one means adapting those indices, the array size and both counts of five.
  static constexpr const char* kFields[] = {"IsMidSensor", "DcriDatapoint", "BrokeredDatapointList", "DataProfileId",
                                            "DataProfileVersion"};
  std::vector<BrokeredSlave> slaves;
  // Numbering starts at 0 and must have no gap: with subComponent0 and subComponent2 but no
  // subComponent1, the loop ends after the first and the third is not read.
  for (size_t n = 0;; ++n) {
    std::optional<std::string> values[5];
    int present = 0;
    for (int f = 0; f < 5; ++f) {
      values[f] = properties.getPropertyByName("subComponent" + std::to_string(n) + kFields[f]);
      present += values[f].has_value();
    }
    if (present == 0) break;
    // At least one field was found, so the sub-device is meant to exist. Past this check all five
    // optionals hold a value and can be dereferenced.
    if (present != 5)
      throw InvalidProfileException("BrokeredSlave " + std::to_string(n) +
                                    " is invalid. It must contain all of the following properties: IsMidSensor, "
                                    "DcriDatapoint, BrokeredDatapointList, DataProfileId, DataProfileVersion");
    const auto* serialProperty = findByName(deviceProperties, *values[1]);
    if (!serialProperty)
      throw InvalidProfileException("Slave serial number property " + *values[1] + " not found in the device profile");
    // Anything other than "true" after trimming gives a generic sub-device, without an error. The
    // serial number property is copied, so the slave does not depend on the vector it came from.
    BrokeredSlave slave{trimProfileText(*values[0]) == "true" ? BrokeredSlave::Kind::midSensor : BrokeredSlave::Kind::generic,
                        DataProfile{*values[3], *values[4]}, *serialProperty, {}};
    // Unknown names are collected first, so that one exception can report them all.
    std::vector<std::string> missing;
    std::string_view list = *values[2];
    while (true) {
      const auto comma = list.find(',');
      // Blanks around the commas are accepted. An empty list or a trailing comma still produces an
      // empty name, which is looked up like the others.
      const auto name = std::string(trimProfileText(list.substr(0, comma)));
      if (const auto* p = findByName(deviceProperties, name)) slave.deviceProperties.push_back(*p);
      else missing.push_back(name);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    if (!missing.empty()) {
      std::string names;
      for (size_t i = 0; i < missing.size(); ++i) names += (i ? ", " : "") + missing[i];
      throw InvalidProfileException("Slave properties [" + names + "] not found in the device profile");
    }
    slaves.push_back(std::move(slave));
  }
  return slaves;
}

}  // namespace BrokeredSlavesParser

std::optional<DeviceProfile> buildDeviceProfile(const std::string& name, const PartialModel& model,
                                                DeviceProfileOrigin origin) {
  // A missing property compares unequal to "false", so the legacy identifier is on unless the
  // profile turns it off with exactly that text.
  const bool legacy = model.dataProfileProperties.getPropertyByName("UseLegacyDataProfile1Identifier") != "false";
  repositoryLogger()->debug("Use legacy data profile 1 identifier: {Flag}", {legacy ? "true" : "false"});
  std::vector<DeviceProperty> properties;
  for (const auto& subprofile : model.subprofiles) {
    for (const auto& datapoint : subprofile.datapoints) {
      // The accessor refers to the data point inside the model, which lives through the whole
      // function.
      const AspectValueAccess access(subprofile.id, datapoint, legacy);
      // A data point without this aspect is left out and does no harm to the profile; one that has
      // it must convert, or the whole profile is given up below.
      if (!access.isAspectSupported("halvexovrella")) {
        repositoryLogger()->debug("Datapoint {Id} skipped", {datapoint.id});
        continue;
      }
      auto property = DevicePropertyFactory::from(access);
      if (!property) {
        repositoryLogger()->warning("Abort loading of invalid device profile {Name} due to invalid datapoint {Id}",
                                    {name, datapoint.id});
        return std::nullopt;
      }
      properties.push_back(std::move(*property));
    }
  }
  // The profile keeps one data point per name; sub-devices look names up in that map order.
  DeviceProfile unique(name, properties, legacy, {}, origin, {});
  // Uses the merged properties, so a sub-device gets the last definition of a repeated name, the
  // same one the finished profile holds.
  auto slaves = BrokeredSlavesParser::parse(model.dataProfileProperties, unique.properties());
  // Built a second time because the sub-devices could be resolved only after merging. The names
  // are already unique, so the order stays the same.
  return DeviceProfile(name, unique.properties(), legacy, std::move(slaves), origin,
                       DataProfile{model.dataProfileProperties.id, model.dataProfileProperties.version});
}

std::optional<DeviceProfile> loadDeviceProfileFromText(const std::string& name, std::string_view xml,
                                                       DeviceProfileOrigin origin) {
  // A document that cannot be parsed ends here with none; exceptions from the building step are
  // not caught and reach the caller.
  auto model = PartialModelFactory::fromText(xml);
  if (!model) {
    repositoryLogger()->error("Aborted loading device profile ({Name}) due to invalid partial model.", {name});
    return std::nullopt;
  }
  return buildDeviceProfile(name, *model, origin);
}

}  // namespace halvex
