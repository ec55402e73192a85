#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "halvex_ui_library/icons/halvex_icons.h"

namespace halvex::ui_library {

// The icon names UI profiles use (lower case with underscores): each is drawn by a glyph of the
// table or by a drawing of its own under the same name. HalvexIcons::iconDataFromValue and nameOf
// look here after the table.
const std::vector<HalvexIcons::Entry>& profileIconNames();
// The glyph of a profile's icon name, or `fallback` for an absent or unknown one; an unknown name
// is logged once.
Glyph profileIconOrDefault(std::optional<std::string_view> name, Glyph fallback);

}  // namespace halvex::ui_library
