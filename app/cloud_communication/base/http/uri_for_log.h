#pragma once
#include <string>

namespace halvex::cloud {

// The address as logs and failure texts show it: the values of the query parameters that
// identify a device confidentially ("sic", the security identification code, and "nfcid") are
// hidden.
std::string uriForLog(const std::string& uri);

}  // namespace halvex::cloud
