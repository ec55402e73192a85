#pragma once
// Small helpers the screen catalogues share.
#include <QString>

#include <memory>
#include <vector>

#include "l10n/app_localizations.h"

namespace halvex::gallery {

inline bool is(const QString& state, const char* name) { return state == QLatin1String(name); }

// The English texts, made once.
std::shared_ptr<const l10n::AppLocalizations> english();

// Everything a shot needs stays alive until the program ends.
template <typename T>
std::shared_ptr<T> keep(std::shared_ptr<T> object) {
  static std::vector<std::shared_ptr<void>> kept;
  kept.push_back(object);
  return object;
}

}  // namespace halvex::gallery
