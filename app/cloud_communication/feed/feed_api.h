#pragma once
#include <memory>

#include "application/cloud_communication/cloud_services.h"
#include "cloud_communication/base/http/default_http_client.h"

namespace halvex::cloud {

// "MMM d, yyyy, h:mm:ss a" in US English with U+202F before AM/PM (a plain blank is read too);
// the time is local.
std::optional<std::chrono::system_clock::time_point> parseFeedTimestamp(const std::string& text);
std::string formatFeedTimestamp(std::chrono::system_clock::time_point time);

// The device-transfer events of the signed-in user from the backend-for-frontend.
class FeedApi {
public:
  explicit FeedApi(std::shared_ptr<HalvexHttpClient> client) : client_(std::move(client)) {}
  // An empty list is an empty feed; a failed request, an answer that is not JSON or an unreadable
  // time stamp is a failure (the screen can say so). A record with a missing or mistyped
  // required key throws.
  QCoro::Task<Result<std::vector<Feed>, CloudError>> getFeeds();

private:
  std::shared_ptr<HalvexHttpClient> client_;
};

}  // namespace halvex::cloud
