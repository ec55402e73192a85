#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/http/halvex_http_status_code.h"

namespace halvex::cloud {

enum class HalvexHttpMethod { get, post, put };

// "GET", "POST", "PUT".
const char* wireText(HalvexHttpMethod method);

// Header names and values in insertion order; a name is set once (compared without case).
class HttpHeaders {
public:
  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> entries);

  // Replaces an entry of the same name (any case), keeping its place.
  void set(const std::string& name, std::string value);
  std::optional<std::string> get(const std::string& name) const;
  bool contains(const std::string& name) const { return get(name).has_value(); }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  bool operator==(const HttpHeaders&) const = default;

private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// One request as the interceptors see it.
struct HalvexHttpRequest {
  std::string uri;  // absolute
  HalvexHttpMethod method = HalvexHttpMethod::get;
  HttpHeaders headers;
  std::optional<std::string> body;  // absent for GET

  HalvexHttpRequest copyWithHeaders(HttpHeaders newHeaders) const {
    return HalvexHttpRequest{uri, method, std::move(newHeaders), body};
  }
};

struct HalvexHttpResponse {
  HalvexHttpRequest request;  // as it left the request interceptors
  HalvexHttpStatusCode statusCode = HalvexHttpStatusCode::unknown;
  int statusValue = 0;  // the numeric status as received
  HttpHeaders headers;  // names in lower case
  std::string body;     // decoded by the answer's charset, as UTF-8
  std::vector<std::uint8_t> bodyBytes;
  std::chrono::microseconds duration{0};
};

}  // namespace halvex::cloud
