/*
 * Translates between the status enum, its numeric code and its reason phrase with one compile-time
 * table. A member finds its row by using its enum value as the index, while a number is looked up
 * by a linear search. The static_assert keeps the rows and the enum in step, which the indexing
 * depends on.
 */
#include "shared/http/halvex_http_status_code.h"

#include <algorithm>

namespace halvex::http_status {
namespace {

struct Entry {
  HalvexHttpStatusCode status;
  int code;
  std::string_view reason;
};

using S = HalvexHttpStatusCode;
// In declaration order, so fromValue answers the first member with a code.
constexpr std::array<Entry, 30> kEntries{{
    {S::ok, 200, "OK"},
    {S::created, 201, "Created"},
    {S::accepted, 202, "Accepted"},
    {S::noContent, 204, "No Content"},
    {S::movedPermanently, 301, "Moved Permanently"},
    {S::found, 302, "Found"},
    {S::notModified, 304, "Not Modified"},
    {S::temporaryRedirect, 307, "Temporary Redirect"},
    {S::badRequest, 400, "Bad Request"},
    {S::unauthorized, 401, "Unauthorized"},
    {S::forbidden, 403, "Forbidden"},
    {S::notFound, 404, "Not Found"},
    {S::methodNotAllowed, 405, "Method Not Allowed"},
    {S::notAcceptable, 406, "Not Acceptable"},
    {S::requestTimeout, 408, "Request Timeout"},
    {S::conflict, 409, "Conflict"},
    {S::gone, 410, "Gone"},
    {S::lengthRequired, 411, "Length Required"},
    {S::preconditionFailed, 412, "Precondition Failed"},
    {S::payloadTooLarge, 413, "Payload Too Large"},
    {S::unsupportedMediaType, 415, "Unsupported Media Type"},
    {S::locked, 423, "Locked"},
    {S::tooManyRequests, 429, "Too Many Requests"},
    {S::internalServerError, 500, "Internal Server Error"},
    {S::notImplemented, 501, "Not Implemented"},
    {S::badGateway, 502, "Bad Gateway"},
    {S::serviceUnavailable, 503, "Service Unavailable"},
    {S::gatewayTimeout, 504, "Gateway Timeout"},
    {S::httpVersionNotSupported, 505, "HTTP Version Not Supported"},
    {S::unknown, -1, "Unknown"},
}};

// Row i must hold the member whose value is i: swapping the rows for 404 and 405 stops the build.
// The walk covers the rows only, so unknown has to stay the last member.
constexpr bool inDeclarationOrder() {
  for (size_t i = 0; i < kEntries.size(); ++i)
    if (static_cast<size_t>(kEntries[i].status) != i) return false;
  return true;
}
static_assert(inDeclarationOrder(), "the table must list the members in declaration order");

// The index is not range-checked, so the status has to be a declared member.
const Entry& entryOf(HalvexHttpStatusCode status) { return kEntries[static_cast<size_t>(status)]; }

}  // namespace

int code(HalvexHttpStatusCode status) { return entryOf(status).code; }

std::string_view reasonPhrase(HalvexHttpStatusCode status) { return entryOf(status).reason; }

HalvexHttpStatusCode fromValue(int value) {
  // -1 is not a status a server sends; it only stands for "not listed".
  auto it = std::find_if(kEntries.begin(), kEntries.end() - 1, [value](const Entry& e) { return e.code == value; });
  // The search stops at the unknown row, so reaching that position means no match: 404 gives
  // notFound, 418 gives unknown.
  return it == kEntries.end() - 1 ? S::unknown : it->status;
}

// 405 counts as passing here, while 408, 500, 502 and 504 do not.
bool isTransient(HalvexHttpStatusCode status) {
  return std::find(transientErrorCodes.begin(), transientErrorCodes.end(), status) != transientErrorCodes.end();
}

}  // namespace halvex::http_status
