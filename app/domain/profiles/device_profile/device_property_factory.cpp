/*
 * Builds a device property from the aspects that a profile attaches to a data point. A builder
 * walks through fixed steps, each filling part of the property and leaving base type, format,
 * restriction or bus length for later steps. A part that is missing or unusable normally throws an
 * internal rejection, which the entry point turns into a warning and an empty result. Access texts
 * that cannot be understood raise InvalidProfileException instead, and that one passes through to
 * the caller.
 */
#include "domain/profiles/device_profile/device_property_factory.h"

#include <array>

#include "domain/profiles/device_profile/datapoint_format.h"
#include "domain/profiles/device_profile/profile_value_parsers.h"
#include "domain/profiles/profile_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// EEPROM addresses are at most 32 bits wide.
constexpr int64_t kLargestEepromOffset = 0xFFFFFFFF;

using R = AspectValueRelations;

logging::LoggerPtr factoryLogger() { return logging::LoggerFactoryInstance::getLoggerByName("DevicePropertyFactory"); }
logging::LoggerPtr accessLogger() { return logging::LoggerFactoryInstance::getLoggerByName("AspectValueAccess"); }

// Each step says why it failed through its own log line; the factory then logs the rejection.
struct Rejected {
  // Holds only a pointer, so it must name text that outlives the throw; the string literals used
  // here do.
  const char* what;
};

// Does not return, which is why the lines after a check may dereference the optional it has
// tested.
[[noreturn]] void reject(const char* what) { throw Rejected{what}; }

// A channel without its availability flag is closed, and one that is available without an access
// text is read-only. Text other than "r" or "rw" throws an exception that the factory does not
// catch, so it reaches beyond this single data point.
AccessMode channelAccess(const AspectValueAccess& a, const R& available, const R& accessRelation) {
  if (!a.extractBooleanAspectValue(available, false)) return AccessMode::notAvailable;
  const auto text = a.extractStringAspectValue(accessRelation);
  if (!text) return AccessMode::availableReadOnly;
  const auto t = trimProfileText(*text);
  if (t == "r") return AccessMode::availableReadOnly;
  if (t == "rw") return AccessMode::availableReadWrite;
  throw InvalidProfileException("Invalid access value " + *text);
}

// An operation needs both an id and an op code. The result is empty when one is absent and also
// when the code, template or range cannot be parsed; whether that matters is left to the caller.
std::optional<QvOperation> buildOperation(const AspectValueAccess& a, const R& idRelation, const R& codeRelation,
                                          const R& templateRelation, const R& rangeRelation,
                                          std::optional<int64_t> address, bool rangeIsResponse) {
  const auto id = a.extractStringAspectValue(idRelation);
  const auto code = a.extractStringAspectValue(codeRelation);
  if (!id || !code) return std::nullopt;
  const auto opCode = parseProfileInt(*code);
  if (!opCode) {
    accessLogger()->error("Value {Value} can not be parsed as int. Please use comma separated list of bytes.", {*code});
    return std::nullopt;
  }
  QvOperation operation{.symbolicName = *id, .opCode = *opCode, .address = address};
  operation.stringEncoding = a.extractStringAspectValue(R::aspectValueStringEncoding);
  // "[]" stands for no template and is skipped, so it does not count as a parse failure.
  if (const auto templateText = a.extractStringAspectValue(templateRelation); templateText && *templateText != "[]") {
    auto bytes = QvOperationTemplateParser::parse(*templateText);
    if (!bytes) return std::nullopt;
    operation.parameterTemplate = std::move(bytes);
  }
  // The same kind of range describes different bytes depending on direction: those of the answer
  // for a read, those of the request for a write.
  if (const auto rangeText = a.extractStringAspectValue(rangeRelation)) {
    const auto range = QvOperationRangeParser::parse(*rangeText);
    if (!range) return std::nullopt;
    (rangeIsResponse ? operation.startResponseParameterBytes : operation.startRequestParameterBytes) = range->first;
    (rangeIsResponse ? operation.lengthResponseParameterBytes : operation.lengthRequestParameterBytes) = range->second;
  }
  return operation;
}

// Needs the exact text: "uint16" gives two bytes without a sign, while other spellings give
// nothing and leave the caller to try a range.
std::optional<LengthAndSign> integerKind(const std::string& restriction) {
  static const std::array<std::pair<const char*, LengthAndSign>, 8> kinds{{
      {"int64", {8, true}}, {"uint64", {8, false}}, {"int32", {4, true}}, {"uint32", {4, false}},
      {"int16", {2, true}}, {"uint16", {2, false}}, {"int8", {1, true}}, {"uint8", {1, false}},
  }};
  for (const auto& [text, result] : kinds)
    if (restriction == text) return result;
  return std::nullopt;
}

// "int8" and its kin, else a range.
std::optional<LengthAndSign> integerRestriction(const std::string& restriction) {
  if (auto kind = integerKind(restriction)) return kind;
  return RestrictionRangeParser::determineLengthInBytesAndSign(restriction);
}

// Builds one property from its data point's aspects, a step per part of the property; each step
// rejects the data point when its part is missing or bad.
class PropertyBuilder {
public:
  explicit PropertyBuilder(const AspectValueAccess& a)
      : a_(a),
        id_(a.id()),
        hasSlaveDevice_(a.isAspectSupported("qvslavedevice")),
        hasSlavePool_(a.isAspectSupported("qvslavepoolaccess")),
        hasEeprom_(a.isAspectSupported("eepromAccess")),
        hasDeviceRepresentation_(hasSlaveDevice_ || hasSlavePool_ || hasEeprom_) {}

  // The order matters. Sign and default value need the type, the cloud step compares the name, and
  // the EEPROM step checks its length against the one the bus or pool step left behind. The
  // property is moved out at the end, so a builder serves for one call.
  DeviceProperty build() {
    readBaseType();
    readTypeAndCoding();
    readName();
    readChannelAccess();
    if (p_.type == PropertyType::integer) readSignAndFixpoint();
    readCloudUploadType();
    readProgramParameters();
    readAccessWithoutChannel();
    readBusCommands();
    readPoolAccess();
    if (hasEeprom_) readEepromPlace();
    if (!hasDeviceRepresentation_) sizeProgramOnlyValue();
    readCloudParameters();
    return std::move(p_);
  }

private:
  void readBaseType() {
    const auto text = a_.extractStringAspectValue(R::aspectValueBaseTypeApp);
    if (!text) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing base type.", {id_});
      reject("base type");
    }
    const auto baseType = baseTypeForIdentifier(*text);
    if (!baseType) {
      factoryLogger()->error("Unknown base type: {Type}", {*text});
      reject("base type");
    }
    baseType_ = *baseType;
  }

  // The property type, its possible values and how its text is coded follow from base type,
  // format and restriction.
  void readTypeAndCoding() {
    format_ = DatapointFormat::parseDatapointFormat(a_.extractStringAspectValue(R::aspectValueFormat));
    switch (baseType_) {
      case BaseType::int_:
      // Booleans share the integer type, so they also go through the sign step and are stored as
      // numbers.
      case BaseType::bool_: p_.type = PropertyType::integer; break;
      case BaseType::real: p_.type = PropertyType::real; break;
      case BaseType::text:
        // Only a text base type can become a serial number, and only when the format says so.
        p_.type = format_ && format_->type == DatapointFormatType::serial ? PropertyType::serial : PropertyType::string;
        break;
    }
    if (format_) p_.possibleValues = format_->getPossibleValues();
    // Kept because the sign step reads it again, as does the sizing of values that have no place
    // on the device.
    restriction_ = a_.extractStringAspectValue(R::aspectValueRestriction);
    p_.stringPropertyEncoderDecoder = chooseStringCoding(format_, restriction_);
  }

  void readName() {
    const auto name = a_.extractStringAspectValue(R::aspectValueName);
    if (!name) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing name.", {id_});
      reject("name");
    }
    p_.name = *name;
  }

  // One access mode per physical channel: powered NFC, service interface, QV-Bus at 1200 baud.
  void readChannelAccess() {
    // Filled by position, so the order must stay that of the fields in QvBusAccessModes: NFC,
    // service plug, R4. A swap would compile and give channels each other's rights.
    p_.qvBusAccessModes = {
        channelAccess(a_, R::aspectValueNfcPowered, R::aspectValueNfcAccess),
        channelAccess(a_, R::aspectValueServiceInterface, R::aspectValueServiceInterfaceAccess),
        channelAccess(a_, R::aspectValueQvs1200Interface, R::aspectValueQvs1200InterfaceAccess),
    };
  }

  // Takes the sign from the first source that applies: the byte conversion aspect, then the
  // restriction as a named integer type, then as a range. Without conversion and restriction the
  // value is signed.
  void readSignAndFixpoint() {
    if (a_.isAspectSupported("byteconversion")) {
      const auto signedText = a_.extractStringAspectValue(R::aspectValueSigned);
      if (!signedText) {
        factoryLogger()->warning("Invalid datapoint {Id}: Missing signed.", {id_});
        reject("signed");
      }
      // Only the exact text "true" makes it signed; any other text means unsigned.
      p_.isSigned = *signedText == "true";
    } else if (!restriction_) {
      p_.isSigned = true;
    } else if (auto kind = integerKind(*restriction_)) {
      p_.isSigned = kind->isSigned;
    } else if (RestrictionRangeParser::matchesRangePattern(*restriction_)) {
      // A range that reaches below zero is signed: reading it unsigned would turn -1 into 255.
      const auto range = RestrictionRangeParser::determineLengthInBytesAndSign(*restriction_);
      p_.isSigned = range && range->isSigned;
    } else {
      factoryLogger()->warning("Invalid datapoint {Id}: Restriction value: {Restriction} can not be interpreted by app.",
                               {id_, *restriction_});
      reject("signed");
    }
    if (format_ && format_->type == DatapointFormatType::fixpoint) {
      // The assignment inside the condition tests whether a value was found, not what it is, so an
      // offset of 0 is accepted. The same holds for the scaling below.
      if (!(p_.offset = format_->getDoubleParameter("offset"))) reject("offset");
      if (!(p_.scaling = format_->getDoubleParameter("scaling"))) reject("scaling");
      const auto dp = format_->getIntParameter("dp");
      if (!dp) reject("decimal places");
      p_.decimalPlaces = *dp;
    }
  }

  void readCloudUploadType() {
    const auto text = a_.extractStringAspectValue(R::aspectValueBaseTypeCloud);
    // No upload type is fine and leaves the property without one, which canTransform answers with
    // false. An unknown one rejects the data point.
    if (!text) return;
    p_.cloudUploadType = baseTypeForIdentifier(*text);
    if (!p_.cloudUploadType) {
      factoryLogger()->error("Unknown base type: {Type}", {*text});
      reject("cloud upload type");
    }
  }

  // The program's own parameters: default value, write behaviour, NFC chip silence.
  void readProgramParameters() {
    // A sample value takes precedence; the default value is read only when there is none.
    auto defaultText = a_.extractStringAspectValue(R::aspectValueSampleValue);
    if (!defaultText) defaultText = a_.extractStringAspectValue(R::aspectValueDefaultValue);
    if (defaultText) {
      // Without either text, only a value that has no place on the device gets a default made up
      // here. One that the device holds keeps an empty default.
      p_.defaultValue = defaultValueOf(*defaultText);
    } else if (!hasDeviceRepresentation_) {
      if (p_.type == PropertyType::string || p_.type == PropertyType::serial) p_.defaultValue = StringPropertyValue{""};
      else p_.defaultValue = NumberPropertyValue{0.0};
    }
    p_.refreshOnConfigurationWrite = a_.extractBooleanAspectValue(R::aspectValueRefreshOnConfigurationWrite, true);
    p_.closeNfcConnectionOnWrite = a_.extractBooleanAspectValue(R::aspectValueCloseNfcConnectionOnWrite, false);
    // Tells an absent parameter from an unreadable one: absent is allowed, but a text that is no
    // integer rejects the data point.
    if (a_.valueInAspect("halvexovrella", "nfcChipSilenceTriggerValue")) {
      p_.nfcChipSilenceTriggerValue = a_.extractIntAspectValue(R::aspectValueNfcChipSilenceTriggerValue);
      if (!p_.nfcChipSilenceTriggerValue) reject("halvex aspect parameters");
    }
  }

  DevicePropertyValue defaultValueOf(const std::string& text) const {
    switch (p_.type) {
      case PropertyType::string: return StringPropertyValue{text};
      case PropertyType::serial: {
        auto serial = SerialNumberStringParser::parse(text);
        if (!serial) {
          factoryLogger()->error("Invalid datapoint {Id}: Serial number cannot be parsed.", {id_});
          reject("halvex aspect parameters");
        }
        return SerialNumberPropertyValue{*serial};
      }
      // Both numeric types leave the switch and share the number parsing below.
      case PropertyType::integer:
      case PropertyType::real: break;
    }
    auto number = parseProfileDouble(text);
    if (!number) {
      factoryLogger()->error("Invalid datapoint {Id}: Sample value cannot be parsed.", {id_});
      reject("halvex aspect parameters");
    }
    return NumberPropertyValue{*number};
  }

  // Where the value lives, and the access it has when no channel says otherwise.
  void readAccessWithoutChannel() {
    const bool busAccess = hasSlaveDevice_ || hasSlavePool_;
    // Bus commands and pool access count as the same route. With either of them and the EEPROM the
    // mode is both; with none of the three the value is not on the device.
    p_.propertyAccessMode = busAccess && hasEeprom_ ? PropertyAccessMode::both
                            : busAccess             ? PropertyAccessMode::qvTunnel
                            : hasEeprom_            ? PropertyAccessMode::eeprom
                                                    : PropertyAccessMode::notOnDevice;
    // A value reached over the bus alone takes its rights from the channel modes, so the general
    // access text is neither needed nor read.
    if (p_.propertyAccessMode == PropertyAccessMode::qvTunnel) {
      p_.defaultAccessMode = AccessMode::notAvailable;
      return;
    }
    const auto accessText = a_.extractStringAspectValue(R::aspectValueAccessValue);
    // An absent text compares unequal to both and ends in the exception below. The text is not
    // trimmed here, unlike in channelAccess, so " r" is refused.
    if (accessText == "r") {
      p_.defaultAccessMode = AccessMode::availableReadOnly;
    } else if (accessText == "rw") {
      p_.defaultAccessMode = AccessMode::availableReadWrite;
    } else {
      if (!accessText) factoryLogger()->warning("Missing access for datapoint {Id}", {id_});
      else
        factoryLogger()->warning("Invalid datapoint {Id}: Default aspect access type not specified correctly {Text}.",
                                 {id_, *accessText});
      throw InvalidProfileException("Invalid access value for datapoint " + id_ + ".");
    }
  }

  // The device's own bus commands for reading and writing the value.
  void readBusCommands() {
    if (!hasSlaveDevice_) return;
    std::optional<int64_t> address;
    // The address may be absent, in which case both operations are built without one.
    if (a_.extractStringAspectValue(R::aspectValueAddress)) address = a_.extractIntAspectValue(R::aspectValueAddress);
    p_.readOperation = buildOperation(a_, R::aspectValueReadCommandId, R::aspectValueReadCommandOpCode,
                                      R::aspectValueReadTemplate, R::aspectValueReadParamRange, address, true);
    p_.writeOperation = buildOperation(a_, R::aspectValueWriteCommandId, R::aspectValueWriteCommandOpCode,
                                       R::aspectValueWriteTemplate, R::aspectValueWriteParamRange, address, false);
    // Reading is mandatory for a device with bus commands. A write operation that is missing or
    // unusable is left empty and does not reject the data point.
    if (!p_.readOperation) {
      factoryLogger()->error("Read operation needs to be specified.");
      reject("qv slave device parameters");
    }
    // The length of the read answer sets the value's size and is remembered for the EEPROM step to
    // compare.
    busBytes_ = p_.readOperation->lengthResponseParameterBytes;
    p_.numberOfBytes = *busBytes_;
  }

  // The device's data pool that holds the value, and the bytes of it.
  void readPoolAccess() {
    if (!hasSlavePool_) return;
    p_.poolId = a_.extractIntAspectValue(R::aspectValuePoolId);
    if (!p_.poolId) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing pool-id.", {id_});
      reject("qv slave pool access parameters");
    }
    const auto rangeText = a_.extractStringAspectValue(R::aspectValueParamRangeString);
    if (!rangeText) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing param range", {id_});
      reject("qv slave pool access parameters");
    }
    const auto range = IntRangeParser::parse(*rangeText);
    if (!range) reject("qv slave pool access parameters");
    // Both ends of the range belong to the value: bytes 2 to 5 are 5 - 2 + 1 = 4. When the data
    // point also has bus commands, this length replaces the one taken from the read answer.
    busBytes_ = range->second - range->first + 1;
    p_.numberOfBytes = *busBytes_;
  }

  // The value's place in the EEPROM image; as long as on the bus when it is there too.
  void readEepromPlace() {
    // Always ends in a throw, so each value is dereferenced only after its check has passed.
    auto missing = [this](const char* parameter) {
      factoryLogger()->error("Invalid datapoint {Id}: Missing {Parameter}.", {id_, parameter});
      reject("eeprom access parameters");
    };
    // The block index is optional and stays 0 when absent, but one that is present and unreadable
    // rejects the data point.
    if (a_.valueInAspect("eepromAccess", "dataBlockIndex")) {
      auto index = a_.extractIntAspectValue(R::aspectValueDataBlockIndex);
      if (!index) missing("dataBlockIndex");
      p_.dataBlockIndex = *index;
    }
    p_.eepromOffset = a_.extractIntAspectValue(R::aspectValueEepromOffset);
    if (!p_.eepromOffset) missing("eepromOffset");
    const auto eepromBytes = a_.extractIntAspectValue(R::aspectValueNumberOfBytes);
    if (!eepromBytes) missing("numberOfBytes");
    // Offsets are subtracted and lengths added when the image is read: keep both in real bounds.
    if (*p_.eepromOffset < 0 || *p_.eepromOffset > kLargestEepromOffset || *eepromBytes < 0 ||
        *eepromBytes > kLargestProfileByteIndex + 1) {
      factoryLogger()->error("Invalid datapoint {Id}: eepromOffset {Offset} or numberOfBytes {Bytes} out of range.",
                             {id_, std::to_string(*p_.eepromOffset), std::to_string(*eepromBytes)});
      reject("eeprom access parameters");
    }
    // Compared only when a bus or pool step has set a length. A range of 4 bytes on the bus with 2
    // bytes in the EEPROM is rejected, since the property has room for a single size.
    if (busBytes_ && *busBytes_ != *eepromBytes) {
      factoryLogger()->error(
          "Datapoint {Id}: Parameter ranges defined in TunnelAccess ({Bus}) and data length in EEPROM ({Eeprom}) need to "
          "be equal.",
          {id_, std::to_string(*busBytes_), std::to_string(*eepromBytes)});
      reject("eeprom access parameters");
    }
    p_.numberOfBytes = *eepromBytes;
  }

  // A value kept by the program only gets its size from its base type or restriction.
  void sizeProgramOnlyValue() {
    // Also called when there is no restriction at all, hence the "null" in the log text. It ends
    // in a throw, so the size below is always set when it is used.
    auto uninterpretable = [this] {
      factoryLogger()->warning("Invalid datapoint {Id}: Restriction value: {Restriction} can not be interpreted by app.",
                               {id_, restriction_.value_or("null")});
      reject("dummy access parameters");
    };
    LengthAndSign size;
    // Text gets 256 bytes and a real number 8. An integer needs a restriction to be sized, for
    // example "uint16" for 2 bytes; an integer without one, or a boolean, is rejected.
    if (baseType_ == BaseType::text) size = {256, false};
    else if (baseType_ == BaseType::real) size = {8, false};
    else if (baseType_ == BaseType::int_ && restriction_) {
      auto kind = integerRestriction(*restriction_);
      if (!kind) uninterpretable();
      size = *kind;
    } else uninterpretable();
    // Only switches the sign on. A sign found earlier, for instance by the byte conversion aspect,
    // is not taken back by an unsigned restriction.
    if (size.isSigned) p_.isSigned = true;
    p_.numberOfBytes = size.lengthInBytes;
  }

  void readCloudParameters() {
    // A data point without the "default" aspect is not sent, and the two named ones are held back
    // whatever their parameter says. With the aspect but no parameter, sending is on.
    p_.sendToCloud = a_.isAspectSupported("default") && a_.extractBooleanAspectValue(R::aspectValueSendToCloud, true) &&
                     p_.name != "NfcSecurityIdentificationCode" && p_.name != "NfcChipIdentification";
    p_.privacy = a_.extractBooleanAspectValue(R::aspectValuePrivacy, false);
    // The legacy form puts the subprofile in front: id "X" in subprofile "S" gives the qualified
    // id "S.X". Otherwise the id serves for both parts.
    p_.devicePropertyId = a_.useLegacyDataProfile1Identifier()
                              ? DevicePropertyId::forLegacyDataProfile1(id_, a_.subprofileId())
                              : DevicePropertyId{id_, id_};
    p_.softwareModuleVersionKey = a_.extractStringAspectValue(R::aspectValueSoftwareModuleVersionKey);
  }

  // Held by reference, so the aspect access must outlive the builder.
  const AspectValueAccess& a_;
  const std::string& id_;
  // Members are initialised in the order they are declared, so the combined flag has to stay last:
  // it is computed from the three before it.
  const bool hasSlaveDevice_, hasSlavePool_, hasEeprom_, hasDeviceRepresentation_;
  DeviceProperty p_;
  BaseType baseType_ = BaseType::int_;
  std::optional<DatapointFormat> format_;
  std::optional<std::string> restriction_;
  std::optional<int64_t> busBytes_;  // the value's length on the bus, when it is read there
};

}  // namespace

namespace DevicePropertyFactory {

// Catches only the internal rejection, so an InvalidProfileException from an access text leaves
// this function. The warning says "Missing" even for a part that was present but could not be
// used; the step's own log line, where it writes one, has the details.
std::optional<DeviceProperty> from(const AspectValueAccess& access) {
  try {
    return PropertyBuilder(access).build();
  } catch (const Rejected& r) {
    factoryLogger()->warning("Missing {What} for datapoint {Id}", {r.what, access.id()});
    return std::nullopt;
  }
}

}  // namespace DevicePropertyFactory

}  // namespace halvex
