/*
 * Posts one log-search event as plain text to a path made of tenant, environment and index. Each
 * part is encoded on its own, so a slash inside a value cannot add a path segment.
 */
#include "cloud_communication/log_search/log_search_api.h"

namespace halvex::cloud {

QCoro::Task<void> LogSearchApi::submit(LogSearchEventDto event) {
  const std::string path = "/api/v3/logs/" + encodeUriComponent(configuration_.tenant) + "/" +
                           encodeUriComponent(configuration_.environment) + "/" +
                           encodeUriComponent(configuration_.index);
  const std::string payload = event.toPayload();
  HttpHeaders headers{{"Content-Type", "text/plain;charset=utf-8"}};
  auto task = client_->post(path, payload, headers);
  co_await std::move(task);
}

}  // namespace halvex::cloud
