#pragma once
#include <string>

#include "shared/async/stream.h"
#include "shared/http/halvex_http_status_code.h"

namespace halvex::cloud {

// The cloud no longer accepts the user's sign-in: the answer of one request.
struct RemoteLogoutCause {
  std::string uri;
  HalvexHttpStatusCode statusCode;

  // "Service <uri> with Status Code <n>"
  std::string toString() const {
    return "Service " + uri + " with Status Code " + std::to_string(http_status::code(statusCode));
  }
  bool operator==(const RemoteLogoutCause&) const = default;
};

// Records each remote logout for the log search and broadcasts it; the sign-in state of the user
// interface listens and signs the user out.
class RemoteLogoutListener {
public:
  virtual ~RemoteLogoutListener() = default;
  virtual void onRemoteLogout(RemoteLogoutCause cause) = 0;
  // Causes added after subscribing; nothing earlier.
  virtual Stream<RemoteLogoutCause> onRemoteLogoutStream() = 0;
};

}  // namespace halvex::cloud
