#pragma once
#include <optional>
#include <stdexcept>
#include <string>

// What the NFC reader channel carries: the tag a poll found, the error codes of failed calls and
// the availability of NFC on this platform.
namespace halvex::nfc_plugin {

enum class NFCTagType { iso7816, iso15693, iso18092, mifare_classic, mifare_ultralight, mifare_desfire, mifare_plus, unknown };
std::string jsonValueOf(NFCTagType type);
std::optional<NFCTagType> tagTypeFromJsonValue(const std::string& value);

struct NFCTag {
  NFCTagType type = NFCTagType::unknown;
  std::string standard;
  std::string id;  // hexadecimal, upper-case digits; the first two name the chip maker
  std::optional<std::string> atqa, sak, historicalBytes, hiLayerResponse, protocolInfo, applicationData, manufacturer,
      systemCode, dsfId;

  // std::invalid_argument for text that is no JSON object, an unknown "type" or a missing
  // "type", "id" or "standard".
  static NFCTag fromJson(const std::string& text);
  std::string toJson() const;  // all twelve keys, absent values as null
  bool operator==(const NFCTag&) const = default;
};

enum class NfcError {
  sessionActive,
  sessionNotActive,
  sessionCanceled,
  sessionTimeOut,
  sessionInvalidated,
  sessionNFCError,
  sessionConnectingCardError,
  sessionUnknownError,
  transceiveNoTagError,
  transceiveTagConnectionLost,
  transceiveNoDataError,
  transceiveNoCommandSpecifiedError,
  transceiveCommunicationError,
  transceiveFailed,
  transceiveCommandFormatError,
  transceiveNotSupported,
  activityDetached,
  nfcNotAvailable,
  pollingTimeout,
  unknownError,
};
std::string codeOf(NfcError error);        // "transceive.tagConnectionLost"
std::string memberName(NfcError error);    // "transceiveTagConnectionLost"
std::string toString(NfcError error);      // "NfcError.transceiveTagConnectionLost"
NfcError nfcErrorFromCode(const std::optional<std::string>& code);  // unknownError for anything else

class NfcPluginException : public std::runtime_error {
public:
  NfcPluginException(NfcError error, std::optional<std::string> errorMessage);
  NfcError error() const { return error_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  // "NfcPluginException(error: NfcError.x, errorMessage: y)"
  std::string toString() const;

private:
  NfcError error_;
  std::optional<std::string> errorMessage_;
};

enum class NFCAvailability { notSupported };

}  // namespace halvex::nfc_plugin
