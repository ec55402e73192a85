/*
 * Holds the method names, the header list and the rewriting of addresses for logs. Header entries
 * sit in a plain vector searched without regard to case, and the same comparison picks the query
 * parameters whose values are hidden.
 */
#include "cloud_communication/base/http/halvex_http_request.h"
#include "cloud_communication/base/http/uri_for_log.h"

#include <QByteArray>

#include "shared/logging/hidden_text.h"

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
  // Reached only for a value outside the enumeration.
  return "GET";
}

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> entries) {
  // Going through set() merges duplicates: of Accept: a and accept: b one entry remains, spelled
  // Accept with the value b.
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

namespace halvex::cloud {

// In /x?sic=12&y=2#f only the 12 is replaced by the hidden text; an address without a query comes
// back unchanged.
std::string uriForLog(const std::string& uri) {
  const auto query = uri.find('?');
  if (query == std::string::npos) return uri;
  const auto fragment = uri.find('#', query);
  const auto end = fragment == std::string::npos ? uri.size() : fragment;
  std::string shown = uri.substr(0, query + 1);
  size_t start = query + 1;
  while (start <= end) {
    const auto ampersand = uri.find('&', start);
    // An ampersand beyond the fragment sign belongs to the fragment, so the last parameter stops
    // at end.
    const auto stop = ampersand == std::string::npos || ampersand > end ? end : ampersand;
    const std::string parameter = uri.substr(start, stop - start);
    const auto equals = parameter.find('=');
    const std::string name = parameter.substr(0, equals);
    if (equals != std::string::npos && (sameName(name, "sic") || sameName(name, "nfcid")))
      shown += name + "=" + logging::kHiddenText;
    else
      shown += parameter;
    if (stop == end) break;
    shown += '&';
    start = stop + 1;
  }
  return shown + uri.substr(end);
}

}  // namespace halvex::cloud
