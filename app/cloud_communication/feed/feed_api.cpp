/*
 * Fetches device-transfer events in a single request and converts the JSON records one by one, in
 * the order received. Time stamps pass through a hand-written parser whose counterpart formats
 * times in the same layout. Both depend on the process's time zone, so a text means the same
 * moment only where that zone is the same.
 */
#include "cloud_communication/feed/feed_api.h"

#include <array>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace halvex::cloud {
namespace {

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::string kNarrowNoBreakSpace = "\xe2\x80\xaf";

HalvexIdentifier identifierOf(const nlohmann::json& json) {
  HalvexIdentifier id{json.at("idStr").get<std::string>(), json.at("identifier").get<std::string>(), std::nullopt};
  if (json.contains("dbSynced") && !json["dbSynced"].is_null()) id.dbSynced = json["dbSynced"].get<bool>();
  return id;
}

std::optional<HalvexIdentifier> optionalIdentifierOf(const nlohmann::json& json, const char* key) {
  if (!json.contains(key) || json[key].is_null()) return std::nullopt;
  return identifierOf(json[key]);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseFeedTimestamp(const std::string& input) {
  std::string text = input;
  // Each mark is three bytes long and becomes one blank, so the loop ends once none is left.
  for (size_t at; (at = text.find(kNarrowNoBreakSpace)) != std::string::npos;) text.replace(at, kNarrowNoBreakSpace.size(), " ");
  char month[4] = {}, marker[3] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  // %n stores the count of bytes read and does not add to the result, so a full match gives 7.
  // "Jan 5, 2024, 3:04:05 PM" sets used to 23, its whole length; with "PMx" at the end one byte is
  // left over and the text is rejected.
  if (std::sscanf(text.c_str(), "%3s %d, %d, %d:%d:%d %2s%n", month, &day, &year, &hour, &minute, &second, marker,
                  &used) != 7 ||
      static_cast<size_t>(used) != text.size())
    return std::nullopt;
  int monthIndex = -1;
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (std::string(month) == kMonths[i]) monthIndex = static_cast<int>(i);
  const std::string am = marker;
  if (monthIndex < 0 || day < 1 || day > 31 || hour < 1 || hour > 12 || minute > 59 || second > 59 ||
      (am != "AM" && am != "PM"))
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900, local.tm_mon = monthIndex, local.tm_mday = day;
  // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
  local.tm_hour = hour % 12 + (am == "PM" ? 12 : 0), local.tm_min = minute, local.tm_sec = second;
  // Lets mktime find out whether daylight saving applies on that date; the 0 from the initializer
  // would put summer times off in zones that have it.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::string formatFeedTimestamp(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  // Hours 0 and 12 both show as 12, and 15 shows as 3.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %d, %d, %d:%02d:%02d", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900, hour12, local.tm_min, local.tm_sec);
  return std::string(buffer) + kNarrowNoBreakSpace + (local.tm_hour < 12 ? "AM" : "PM");
}

QCoro::Task<Result<std::vector<Feed>, CloudError>> FeedApi::getFeeds() {
  using R = Result<std::vector<Feed>, CloudError>;
  std::string path =
      "/feed/v1/feed?maxEvents=999&topics=INITIATED_DEVICE_TRANSFER,ACCEPTED_DEVICE_TRANSFER,REJECTED_DEVICE_TRANSFER";
  HttpHeaders headers{{"Accept", "application/json"}};
  std::optional<HalvexHttpResponse> response;
  try {
    response = co_await client_->get(std::move(path), std::move(headers));
  } catch (const HalvexHttpException& e) {
    co_return R::error(cloudErrorFromHttpException(e));
  }
  // With exceptions switched off, a broken text yields a discarded value, which becomes an error
  // Result just like an answer that is not an array.
  const auto json = nlohmann::json::parse(response->body, nullptr, false);
  if (json.is_discarded() || !json.is_array())
    co_return R::error(CloudError::of(GeneralHalvexCloudException(response->statusCode, "Feed answer is not a list")));
  std::vector<Feed> feeds;
  for (const auto& item : json) {
    // One unreadable time stamp fails the whole list; the feeds read so far are dropped.
    auto timestamp = parseFeedTimestamp(item.at("timestamp").get<std::string>());
    if (!timestamp)
      co_return R::error(CloudError::of(GeneralHalvexCloudException(response->statusCode, "Unreadable feed time stamp")));
    // Either owner may be missing or null; the other fields must be there.
    feeds.push_back(Feed{optionalIdentifierOf(item, "oldOwner"), optionalIdentifierOf(item, "newOwner"),
                         identifierOf(item.at("eventId")), identifierOf(item.at("deviceId")), *timestamp,
                         item.at("feedEventType").get<std::string>(),
                         FeedData{item.at("data").at("data").get<std::string>()}});
  }
  co_return R::success(std::move(feeds));
}

}  // namespace halvex::cloud
