#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace halvex::ui {

// What a screen puts into the header, described without widgets: the view builds the controls.
struct HeaderTitleContent {
  std::string title;
  std::string overline;
};

struct HeaderButtonContent {
  std::string label;                 // empty for an icon-only button
  std::uint32_t iconCodePoint = 0;   // 0 for none
  std::function<void()> onPressed;
};

using HeaderTitlePtr = std::shared_ptr<const HeaderTitleContent>;
using HeaderButtonPtr = std::shared_ptr<const HeaderButtonContent>;

// The header of one tab. Contents compare by identity: setting a new one is a change even when
// its text is the same.
struct HeaderState {
  HeaderTitlePtr mobileLeftWidget;
  HeaderButtonPtr mobileRightWidget;
  HeaderButtonPtr tabletRightButton;

  struct Change {
    HeaderTitlePtr mobileLeftWidget = nullptr;
    HeaderButtonPtr mobileRightWidget = nullptr;
    HeaderButtonPtr tabletRightButton = nullptr;
    bool clearMobileLeftWidget = false;
    bool clearMobileRightWidget = false;
    bool clearTabletRightButton = false;
  };
  // A set clear flag empties its field; otherwise a given value replaces the old one.
  HeaderState copyWith(const Change& change) const;

  bool operator==(const HeaderState&) const = default;
};

}  // namespace halvex::ui
