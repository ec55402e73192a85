/*
 * Carries a cloud call from path to decoded answer: the address is resolved, the request
 * interceptors run in list order, the platform client sends, and the body becomes UTF-8 before the
 * response interceptors see it. The verbs all end in send(), which makes a second pass at most,
 * when a 401 led an interceptor to renew its credentials. Network trouble, other failed transfers
 * and statuses from 400 up leave it as separate kinds of exception.
 */
#include "cloud_communication/base/http/default_http_client.h"
#include "cloud_communication/base/http/uri_for_log.h"

#include <algorithm>
#include <cctype>

#include <QString>
#include <QUrl>

#include "application/cloud_communication/halvex_http_exception.h"
#include "shared/async/clock.h"

namespace halvex::cloud {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The charset parameter of a Content-Type, lower case and unquoted; none when absent.
std::optional<std::string> charsetOf(const std::string& contentType) {
  const std::string lowered = lower(contentType);
  size_t at = 0;
  // A hit not followed by '=' is passed over and the search goes on behind it; cursor is at least
  // seven past at, so the loop ends.
  while ((at = lowered.find("charset", at)) != std::string::npos) {
    size_t cursor = at + 7;
    while (cursor < lowered.size() && lowered[cursor] == ' ') ++cursor;
    if (cursor < lowered.size() && lowered[cursor] == '=') {
      ++cursor;
      while (cursor < lowered.size() && lowered[cursor] == ' ') ++cursor;
      // For text/html; charset="UTF-8"; x=1 the value runs up to the second semicolon and, without
      // its quotes, becomes utf-8.
      size_t end = lowered.find(';', cursor);
      std::string value = lowered.substr(cursor, end == std::string::npos ? std::string::npos : end - cursor);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    at = cursor;
  }
  return std::nullopt;
}

// The headers as the platform client sends them: a text body goes out as UTF-8 and says so.
HttpHeaders wireHeaders(const HalvexHttpRequest& request) {
  HttpHeaders headers = request.headers;
  // A GET carries no body, so its headers stay untouched; for the others application/json becomes
  // application/json; charset=utf-8, while a charset already named is kept.
  if (request.method == HalvexHttpMethod::get) return headers;
  auto contentType = headers.get("Content-Type");
  if (!contentType) headers.set("Content-Type", "text/plain; charset=utf-8");
  else if (!charsetOf(*contentType)) headers.set("Content-Type", *contentType + "; charset=utf-8");
  return headers;
}

// Encodes one code point up to U+FFFF; decodeBody passes byte values only, so 0xE9 takes the
// two-byte branch and comes out as C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Walks the bytes sequence by sequence: the lead byte sets how many continuation bytes follow and
// the smallest value that length may encode.
bool isValidUtf8(const std::vector<std::uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    size_t extra = 0;
    char32_t minimum = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, minimum = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end fails here, before the loop below would read past the vector.
    if (i + extra >= bytes.size()) return false;
    char32_t c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    // Rejects overlong forms (C0 80 yields 0, below 0x80), values past the end of Unicode and the
    // surrogate range.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool isJsonType(const std::string& contentType) {
  std::string type = lower(contentType.substr(0, contentType.find(';')));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type == "application/json" || (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
}

std::string shortFailureText(const HalvexHttpRequest& request) {
  return std::string(wireText(request.method)) + " " + uriForLog(request.uri) + " failed";
}

}  // namespace

// The base needs a trailing slash to keep its last segment: v1/x against a base path /api/ gives
// /api/v1/x, against /api it gives /v1/x.
std::string resolveUri(const std::string& base, const std::string& reference) {
  const QUrl resolved = QUrl(QString::fromStdString(base)).resolved(QUrl(QString::fromStdString(reference)));
  return resolved.toString(QUrl::FullyEncoded).toStdString();
}

std::string encodeUriComponent(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string decodeBody(const std::vector<std::uint8_t>& bytes, const std::optional<std::string>& contentType) {
  auto charset = contentType ? charsetOf(*contentType) : std::nullopt;
  // JSON is UTF-8 by its own standard (RFC 8259): read as Latin-1, names with umlauts would break.
  if (!charset && contentType && isJsonType(*contentType)) charset = "utf-8";
  if (charset == "utf-8" || charset == "utf8") {
    if (!isValidUtf8(bytes)) throw HttpClientFailure("Malformed UTF-8 in the answer");
    return std::string(bytes.begin(), bytes.end());
  }
  if (charset == "us-ascii" || charset == "ascii") {
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b > 0x7F; }))
      throw HttpClientFailure("Malformed US-ASCII in the answer");
  }
  // In ISO-8859-1 each byte is the code point of the same number, so this loop needs no check;
  // US-ASCII text passes through it unchanged, and a charset not handled above ends here too.
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) appendUtf8(out, b);
  return out;
}

// Undoes the ISO-8859-1 branch of decodeBody: C3 A9 becomes the character U+00E9 and then the byte
// E9. Characters above U+00FF lose their upper bits.
std::vector<std::uint8_t> latin1Bytes(const std::string& utf8Text) {
  std::vector<std::uint8_t> out;
  const QString text = QString::fromStdString(utf8Text);
  out.reserve(text.size());
  for (const QChar c : text) out.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
  return out;
}

DefaultHttpClient::DefaultHttpClient(std::string baseUri, InterceptorList interceptors,
                                     std::shared_ptr<PlatformHttpClient> platformClient)
    : baseUri_(std::move(baseUri)), interceptors_(std::move(interceptors)), platformClient_(std::move(platformClient)) {}

QCoro::Task<HalvexHttpResponse> DefaultHttpClient::get(std::string path, std::optional<HttpHeaders> headers) {
  // Only absent headers bring in the JSON default; a given but empty set goes on without a
  // Content-Type.
  HttpHeaders given = headers ? *headers : HttpHeaders{{"Content-Type", "application/json"}};
  HalvexHttpResponse response = co_await send(HalvexHttpMethod::get, std::move(path), std::move(given), std::nullopt);
  co_return response;
}

QCoro::Task<HalvexHttpResponse> DefaultHttpClient::post(std::string path, std::string body, HttpHeaders headers) {
  HalvexHttpResponse response = co_await send(HalvexHttpMethod::post, std::move(path), std::move(headers), std::move(body));
  co_return response;
}

QCoro::Task<HalvexHttpResponse> DefaultHttpClient::put(std::string path, std::string body, HttpHeaders headers) {
  HalvexHttpResponse response = co_await send(HalvexHttpMethod::put, std::move(path), std::move(headers), std::move(body));
  co_return response;
}

QCoro::Task<bool> DefaultHttpClient::renewedAfterRefusal(const HalvexHttpRequest& refused) {
  bool renewed = false;
  // Goes on asking after a yes, so that several interceptors can renew their own credentials; one
  // yes is enough for the repeat.
  for (const auto& interceptor : interceptors_) {
    auto asking = interceptor->renewAfterRefusal(refused);
    if (co_await std::move(asking)) renewed = true;
  }
  co_return renewed;
}

QCoro::Task<HalvexHttpResponse> DefaultHttpClient::send(HalvexHttpMethod method, std::string path, HttpHeaders headers,
                                                        std::optional<std::string> body) {
  // Kept untouched, because a second pass must run the interceptors on the caller's headers and
  // not on those already carrying the refused token.
  const HalvexHttpRequest original{resolveUri(baseUri_, path), method, std::move(headers), std::move(body)};
  HalvexHttpRequest request = original;
  HalvexHttpResponse response;
  // A refused token may only be refused by the server (revoked, or its clock ahead of ours): the
  // request goes out once more with renewed credentials before the refusal counts.
  for (bool mayRenew = true;; mayRenew = false) {
    request = original;
    // A failure of a request interceptor (a refused token refresh) ends the call unchanged.
    for (const auto& interceptor : interceptors_) {
      HalvexHttpRequest next = co_await interceptor->beforeRequestSent(request);
      request = std::move(next);
    }

    response = HalvexHttpResponse{};
    std::exception_ptr failure;
    bool networkFailure = false;
    bool retry = false;
    try {
      // The charset goes only into the wire copy; response.request keeps the headers as the
      // interceptors left them.
      HalvexHttpRequest wire = request.copyWithHeaders(wireHeaders(request));
      const auto started = clockNow();
      PlatformHttpResponse answer = co_await platformClient_->send(std::move(wire));
      response.request = request;
      response.statusValue = answer.status;
      response.statusCode = http_status::fromValue(answer.status);
      // Decoding reads the answer's headers and bytes, so it must come before both are moved out;
      // malformed text throws and ends up as a GeneralHttpException.
      response.body = decodeBody(answer.body, answer.headers.get("content-type"));
      response.headers = std::move(answer.headers);
      response.bodyBytes = std::move(answer.body);
      response.duration = std::chrono::duration_cast<std::chrono::microseconds>(clockNow() - started);
      // With a 401 first and a renewed token the loop runs again; a second 401 finds mayRenew
      // false, reaches the response interceptors and is thrown below.
      if (mayRenew && response.statusValue == http_status::code(HalvexHttpStatusCode::unauthorized)) {
        auto renewing = renewedAfterRefusal(request);
        retry = co_await std::move(renewing);
      }
      if (!retry)
        for (const auto& interceptor : interceptors_) co_await interceptor->afterResponseReceived(response);
    } catch (const SocketFailure&) {
      failure = std::current_exception();
      networkFailure = true;
    } catch (const std::logic_error&) {
      throw;  // a programming error is not a failed call
    } catch (...) {
      failure = std::current_exception();
    }
    // A failed transfer, a body that would not decode and an exception from a response interceptor
    // all arrive here, with the original exception kept as the cause.
    if (failure) {
      if (networkFailure) throw NoInternetConnectionException(shortFailureText(request), failure);
      throw GeneralHttpException(shortFailureText(request), HalvexHttpStatusCode::unknown, "", failure);
    }
    if (!retry) break;
  }
  // Compared by the number received: a status the enumeration does not list is still a failure.
  if (response.statusValue >= 400) {
    throw GeneralHttpException(std::string(wireText(method)) + " " + uriForLog(request.uri) + " failed with " +
                                   std::string(http_status::reasonPhrase(response.statusCode)),
                               response.statusCode, response.body, nullptr, response.statusValue);
  }
  co_return response;
}

}  // namespace halvex::cloud
