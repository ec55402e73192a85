#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "cloud_communication/base/http/halvex_http_request.h"
#include "cloud_communication/base/http/interceptor/halvex_http_interceptor.h"
#include "cloud_communication/base/http/platform_http_client.h"

namespace halvex::cloud {

// The client of every cloud API: resolves a path against its base endpoint (RFC 3986), runs the
// interceptors, sends, and throws a HalvexHttpException for every failure, an answer of 400 or
// more included.
class HalvexHttpClient {
public:
  virtual ~HalvexHttpClient() = default;
  virtual const std::string& baseUri() const = 0;
  // Without headers the request carries "Content-Type": "application/json".
  virtual QCoro::Task<HalvexHttpResponse> get(std::string path, std::optional<HttpHeaders> headers = std::nullopt) = 0;
  virtual QCoro::Task<HalvexHttpResponse> post(std::string path, std::string body, HttpHeaders headers = {}) = 0;
  virtual QCoro::Task<HalvexHttpResponse> put(std::string path, std::string body, HttpHeaders headers = {}) = 0;
};

class DefaultHttpClient final : public HalvexHttpClient {
public:
  DefaultHttpClient(std::string baseUri, InterceptorList interceptors,
                    std::shared_ptr<PlatformHttpClient> platformClient = std::make_shared<PlatformHttpClient>());

  const std::string& baseUri() const override { return baseUri_; }
  const InterceptorList& interceptors() const { return interceptors_; }
  QCoro::Task<HalvexHttpResponse> get(std::string path, std::optional<HttpHeaders> headers = std::nullopt) override;
  QCoro::Task<HalvexHttpResponse> post(std::string path, std::string body, HttpHeaders headers = {}) override;
  QCoro::Task<HalvexHttpResponse> put(std::string path, std::string body, HttpHeaders headers = {}) override;

private:
  QCoro::Task<HalvexHttpResponse> send(HalvexHttpMethod method, std::string path, HttpHeaders headers,
                                       std::optional<std::string> body);
  // Whether an interceptor renewed the credentials the server refused.
  QCoro::Task<bool> renewedAfterRefusal(const HalvexHttpRequest& refused);

  std::string baseUri_;
  InterceptorList interceptors_;
  std::shared_ptr<PlatformHttpClient> platformClient_;
};

// The reference resolved against the base by RFC 3986 (query strings are part of the reference).
std::string resolveUri(const std::string& base, const std::string& reference);
// A text as one URI component: everything but letters, digits and "-._~" percent-encoded.
std::string encodeUriComponent(const std::string& text);
// The body decoded by the charset the Content-Type names (UTF-8, US-ASCII, ISO-8859-1), else as
// UTF-8 for JSON and ISO-8859-1 for anything else; malformed bytes for the named charset throw HttpClientFailure. The result is UTF-8.
std::string decodeBody(const std::vector<std::uint8_t>& bytes, const std::optional<std::string>& contentType);
// Each character of a decoded body back to one byte (its low eight bits).
std::vector<std::uint8_t> latin1Bytes(const std::string& utf8Text);

}  // namespace halvex::cloud
