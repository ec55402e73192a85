#pragma once
#include <cstdint>
#include <string>

#include "shared/env/shared_env.h"
#include "shared/platform_information/app_name_build_info.h"

// The command channel between the desktop program and the background agent: three keys under the
// current user's software key of the app, and a named ready event. Both programs use these names.
namespace halvex::sync_agent {

inline constexpr const char* kCompanyName = "Halvex AG";
inline constexpr const char* kAppName = "Ovrella";
inline constexpr const char* kReadyEventBaseName = "Halvex AG Ovrella";

inline constexpr const char* kRequestCodeValue = "RequestCode";
inline constexpr const char* kRequestArgumentValue = "RequestArgument";
inline constexpr const char* kSequenceNumberValue = "SequenceNumber";
inline constexpr const char* kResponseCodeValue = "ResponseCode";
inline constexpr const char* kResponseFailureReasonValue = "ResponseFailureReason";
// The number of the command an answer belongs to, written last: a late answer to an earlier
// command can then never be taken for the answer to the current one.
inline constexpr const char* kResponseSequenceNumberValue = "ResponseSequenceNumber";

// Values of RequestCode; the desktop program sends only schedule and terminate.
enum class ControlCommandCode : uint32_t { scheduleBackgroundJob = 1, terminateSyncAgentProcess = 4 };
// Values of ResponseCode.
enum class ControlResponseCode : uint32_t { success = 0, failure = 1 };

// The id under which both programs know the periodic upload job.
inline constexpr const char* kUploadJobId = "ag.halvex.ovrella.uploadbackgroundjob";

// The app name with the build information ("Ovrella Dev" on a dev build).
inline std::string appNameWithBuildInfo() {
  return platform_information::AppNameBuildInfo::appendBuildInfo(kAppName, env::SharedEnv::cloudTarget(),
                                                                 env::SharedEnv::appKind());
}
inline std::string readyEventName() {
  return platform_information::AppNameBuildInfo::appendBuildInfo(kReadyEventBaseName, env::SharedEnv::cloudTarget(),
                                                                 env::SharedEnv::appKind());
}

// "Software\Halvex AG\<app name>\Control\..." below the current user.
struct ControlKeyPaths {
  std::string command;
  std::string request;
  std::string response;

  static ControlKeyPaths forApp(const std::string& appName) {
    const std::string base = std::string("Software\\") + kCompanyName + "\\" + appName + "\\Control\\";
    return {base + "Command", base + "Request", base + "Response"};
  }
};

}  // namespace halvex::sync_agent
