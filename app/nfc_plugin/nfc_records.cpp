/*
 * Converts NFC tags to and from JSON text and maps channel error codes to NfcError and back. Two
 * constant tables drive the mappings and are indexed by enum value, so their row order has to
 * follow the enums in the header. Parsing a tag throws std::invalid_argument on bad text, while an
 * unrecognised error code falls back to unknownError. The exception type carries that error
 * together with an optional message.
 */
#include "nfc_plugin/nfc_records.h"

#include <array>

#include <nlohmann/json.hpp>

namespace halvex::nfc_plugin {
namespace {

// Row i belongs to the NFCTagType with value i; a new type needs its text at the same position, or
// both directions of the mapping shift.
constexpr std::array<const char*, 8> kTagTypeValues{"iso7816",           "iso15693",       "iso18092",    "mifare_classic",
                                                    "mifare_ultralight", "mifare_desfire", "mifare_plus", "unknown"};

struct ErrorRow {
  const char* member;
  const char* code;
};
// Rows stand in the order of NfcError because codeOf and memberName index by its value. For
// example, transceiveTagConnectionLost has value 9 and finds its row at index 9.
constexpr std::array<ErrorRow, 20> kErrors{{
    {"sessionActive", "poll.error.sessionActive"},
    {"sessionNotActive", "error.sessionNotActive"},
    {"sessionCanceled", "tagReaderSession.error.sessionCanceled"},
    {"sessionTimeOut", "tagReaderSession.error.sessionTimeOut"},
    {"sessionInvalidated", "tagReaderSession.error.sessionInvalidated"},
    {"sessionNFCError", "tagReaderSession.error.genericError"},
    {"sessionConnectingCardError", "tagReaderSession.error.connectingCard"},
    {"sessionUnknownError", "tagReaderSession.error.unknown"},
    {"transceiveNoTagError", "transceive.noTagError"},
    {"transceiveTagConnectionLost", "transceive.tagConnectionLost"},
    {"transceiveNoDataError", "transceive.noDataError"},
    {"transceiveNoCommandSpecifiedError", "transceive.noCommandSpecifiedError"},
    {"transceiveCommunicationError", "transceive.communicationError"},
    {"transceiveFailed", "transceive.failed"},
    {"transceiveCommandFormatError", "transceive.commandFormatError"},
    {"transceiveNotSupported", "transceive.notSupported"},
    {"activityDetached", "android.activityDetached"},
    {"nfcNotAvailable", "android.nfcNotAvailable"},
    {"pollingTimeout", "android.poll.timeout"},
    {"unknownError", "nfc.unknown"},
}};

// A missing key and an explicit null both give nullopt, an empty string counts as present, and any
// other JSON type throws.
std::optional<std::string> optionalText(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("NFCTag: \"") + key + "\" is no text");
  return it->get<std::string>();
}

std::string requiredText(const nlohmann::json& j, const char* key) {
  auto value = optionalText(j, key);
  if (!value) throw std::invalid_argument(std::string("NFCTag: \"") + key + "\" is missing");
  return *value;
}

}  // namespace

std::string jsonValueOf(NFCTagType type) { return kTagTypeValues[static_cast<size_t>(type)]; }

std::optional<NFCTagType> tagTypeFromJsonValue(const std::string& value) {
  // The match is exact and case-sensitive: "iso18092" is found at index 2 and becomes
  // NFCTagType::iso18092.
  for (size_t i = 0; i < kTagTypeValues.size(); ++i)
    if (value == kTagTypeValues[i]) return static_cast<NFCTagType>(i);
  return std::nullopt;
}

NFCTag NFCTag::fromJson(const std::string& text) {
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // line turns into the same std::invalid_argument as valid JSON that is no object.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw std::invalid_argument("NFCTag: no JSON object");
  NFCTag tag;
  const auto type = tagTypeFromJsonValue(requiredText(j, "type"));
  if (!type) throw std::invalid_argument("NFCTag: unknown \"type\"");
  tag.type = *type;
  tag.standard = requiredText(j, "standard");
  tag.id = requiredText(j, "id");
  tag.atqa = optionalText(j, "atqa");
  tag.sak = optionalText(j, "sak");
  tag.historicalBytes = optionalText(j, "historicalBytes");
  tag.hiLayerResponse = optionalText(j, "hiLayerResponse");
  tag.protocolInfo = optionalText(j, "protocolInfo");
  tag.applicationData = optionalText(j, "applicationData");
  tag.manufacturer = optionalText(j, "manufacturer");
  tag.systemCode = optionalText(j, "systemCode");
  tag.dsfId = optionalText(j, "dsfId");
  return tag;
}

std::string NFCTag::toJson() const {
  // An absent value becomes JSON null, which fromJson reads back as absent, so a tag survives the
  // round trip.
  auto optional = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  nlohmann::json j{{"type", jsonValueOf(type)},
                   {"standard", standard},
                   {"id", id},
                   {"atqa", optional(atqa)},
                   {"sak", optional(sak)},
                   {"historicalBytes", optional(historicalBytes)},
                   {"hiLayerResponse", optional(hiLayerResponse)},
                   {"protocolInfo", optional(protocolInfo)},
                   {"applicationData", optional(applicationData)},
                   {"manufacturer", optional(manufacturer)},
                   {"systemCode", optional(systemCode)},
                   {"dsfId", optional(dsfId)}};
  return j.dump();
}

std::string codeOf(NfcError error) { return kErrors[static_cast<size_t>(error)].code; }
std::string memberName(NfcError error) { return kErrors[static_cast<size_t>(error)].member; }
std::string toString(NfcError error) { return "NfcError." + memberName(error); }

NfcError nfcErrorFromCode(const std::optional<std::string>& code) {
  if (code)
    for (size_t i = 0; i < kErrors.size(); ++i)
      if (*code == kErrors[i].code) return static_cast<NfcError>(i);
  return NfcError::unknownError;
}

// what() returns just the fixed class name; the error and the message are reached through the
// accessors or toString.
NfcPluginException::NfcPluginException(NfcError error, std::optional<std::string> errorMessage)
    : std::runtime_error("NfcPluginException"), error_(error), errorMessage_(std::move(errorMessage)) {}

std::string NfcPluginException::toString() const {
  // The qualifier is needed because the member toString hides the free function of the same name.
  // An absent message prints as null.
  return "NfcPluginException(error: " + nfc_plugin::toString(error_) + ", errorMessage: " + errorMessage_.value_or("null") + ")";
}

}  // namespace halvex::nfc_plugin
