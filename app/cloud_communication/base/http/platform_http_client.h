#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "cloud_communication/base/http/halvex_http_request.h"

namespace halvex::cloud {

// Limits on every request: reaching the server, and the whole exchange.
struct HttpTimeouts {
  std::chrono::milliseconds connect{std::chrono::seconds(10)};
  std::chrono::milliseconds transfer{std::chrono::seconds(60)};
};

// No answer of the cloud comes near this (the largest are report files); a longer body fails the
// request instead of filling memory.
inline constexpr std::size_t kMaxAnswerBodyBytes = 64 * 1024 * 1024;

struct PlatformHttpResponse {
  int status = 0;
  HttpHeaders headers;  // names in lower case
  std::vector<std::uint8_t> body;
};

// The network failed under the request: no route, refused, reset, timed out.
class SocketFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The exchange failed for another reason (a broken answer, a refused address).
class HttpClientFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Sends requests with libcurl on a worker thread of its own; the answer comes back to the
// awaiting worker's event loop as a value. No redirect is followed; only http and https.
class PlatformHttpClient {
public:
  explicit PlatformHttpClient(HttpTimeouts timeouts = {}) : timeouts_(timeouts) {}
  const HttpTimeouts& timeouts() const { return timeouts_; }

  // Sends exactly the given headers (and no "Expect"); throws SocketFailure or HttpClientFailure.
  QCoro::Task<PlatformHttpResponse> send(HalvexHttpRequest request);

private:
  HttpTimeouts timeouts_;
};

}  // namespace halvex::cloud
