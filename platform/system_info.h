#pragma once
#include <filesystem>
#include <string>

// Facts about this computer and user that the Windows versions read from the system.
namespace halvex::platform {

std::string computerName();  // the host name (first label), empty when unknown
std::string dnsHostName();   // the full host name, empty when unknown
std::string accountName();   // the login name of the effective user, empty when unknown
std::filesystem::path runningExecutable();  // resolved path of the running program

}  // namespace halvex::platform
