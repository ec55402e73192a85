#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/device_profile/partial_model.h"
#include "halvex_logging/logger.h"

namespace halvex {

// One fact of a data point: its feature and the aspects searched for it, in order.
struct AspectValueRelations {
  const char* feature;
  std::vector<const char*> aspects;

  static const AspectValueRelations aspectValueName, aspectValueBaseTypeApp, aspectValueBaseTypeCloud,
      aspectValueFormat, aspectValueRestriction, aspectValueSigned, aspectValueAccessValue, aspectValueNfcPowered,
      aspectValueNfcAccess, aspectValueServiceInterface, aspectValueServiceInterfaceAccess,
      aspectValueQvs1200Interface, aspectValueQvs1200InterfaceAccess, aspectValueSampleValue,
      aspectValueDefaultValue, aspectValueRefreshOnConfigurationWrite, aspectValueCloseNfcConnectionOnWrite,
      aspectValueNfcChipSilenceTriggerValue, aspectValueSendToCloud, aspectValuePrivacy,
      aspectValueSoftwareModuleVersionKey, aspectValueReadCommandId, aspectValueReadCommandOpCode,
      aspectValueReadParamRange, aspectValueReadTemplate, aspectValueWriteCommandId, aspectValueWriteCommandOpCode,
      aspectValueWriteParamRange, aspectValueWriteTemplate, aspectValueAddress, aspectValueStringEncoding,
      aspectValuePoolId, aspectValueParamRangeString, aspectValueEepromOffset, aspectValueDataBlockIndex,
      aspectValueNumberOfBytes;
};

// Reads the facts of one data point. Within an aspect only its first `aspectvalues` element and
// in it the first `aspectvalue` of a feature count.
class AspectValueAccess {
public:
  AspectValueAccess(std::string subprofileId, const Datapoint& datapoint, bool useLegacyDataProfile1Identifier);

  const std::string& subprofileId() const { return subprofileId_; }
  const Datapoint& datapoint() const { return datapoint_; }
  const std::string& id() const { return datapoint_.id; }
  bool useLegacyDataProfile1Identifier() const { return useLegacyDataProfile1Identifier_; }

  bool isAspectSupported(const std::string& aspect) const;
  std::optional<std::string> extractStringAspectValue(const AspectValueRelations& relation) const;
  // "true" / "false" exactly, else the default.
  bool extractBooleanAspectValue(const AspectValueRelations& relation, bool defaultValue) const;
  // None when missing; unreadable text is logged and gives none.
  std::optional<int64_t> extractIntAspectValue(const AspectValueRelations& relation) const;
  // The feature's text within one aspect only.
  std::optional<std::string> valueInAspect(const char* aspect, const char* feature) const;

private:
  std::string subprofileId_;
  const Datapoint& datapoint_;
  bool useLegacyDataProfile1Identifier_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex
