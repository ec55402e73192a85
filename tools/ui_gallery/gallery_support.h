#pragma once
#include <QString>

#include <memory>
#include <vector>

#include "l10n/app_localizations_delegate.h"

// What the catalogue parts share.
namespace halvex::gallery {

inline bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

inline std::shared_ptr<const l10n::AppLocalizations> englishTexts() {
  static auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return texts;
}

inline std::shared_ptr<const l10n::AppLocalizations> english() { return englishTexts(); }

// Everything a shot needs stays alive until the program ends.
template <typename T>
std::shared_ptr<T> keepAlive(std::shared_ptr<T> object) {
  static std::vector<std::shared_ptr<void>> kept;
  kept.push_back(object);
  return object;
}

template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  return keepAlive(std::move(object));
}

}  // namespace halvex::gallery
