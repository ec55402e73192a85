#include "cloud_communication/base/http/halvex_http_request.h"

#include <QByteArray>

namespace halvex::cloud {
namespace {
bool sameName(const std::string& a, const std::string& b) {
  return QByteArray::fromStdString(a).compare(QByteArray::fromStdString(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

const char* wireText(HalvexHttpMethod method) {
  switch (method) {
    case HalvexHttpMethod::get: return "GET";
    case HalvexHttpMethod::post: return "POST";
    case HalvexHttpMethod::put: return "PUT";
  }
  return "GET";
}

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> entries) {
  for (const auto& [name, value] : entries) set(name, value);
}

void HttpHeaders::set(const std::string& name, std::string value) {
  for (auto& entry : entries_) {
    if (sameName(entry.first, name)) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(name, std::move(value));
}

std::optional<std::string> HttpHeaders::get(const std::string& name) const {
  for (const auto& entry : entries_)
    if (sameName(entry.first, name)) return entry.second;
  return std::nullopt;
}

}  // namespace halvex::cloud
