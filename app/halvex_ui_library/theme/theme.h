#pragma once
#include "halvex_ui_library/slider/track_shapes.h"
#include "halvex_ui_library/theme/theme_extensions.h"

#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace halvex::ui_library {

// Interaction states a control reports to its look.
struct ControlStates {
  bool disabled = false;
  bool selected = false;
  bool pressed = false;
  bool hovered = false;
  bool focused = false;
};

// Looks of the standard controls that the library draws itself.
struct InputDecorationTheme {
  TextStyle hintStyle, errorStyle;
  QColor iconColor, enabledBorderColor, focusedBorderColor;
  double borderWidth = 1, topCornerRadius = 4;
  bool operator==(const InputDecorationTheme&) const = default;
};
struct CheckboxTheme {
  QColor primary, hoveredOutline;
  QColor fill(const ControlStates& s) const;
  QColor outline(const ControlStates& s) const;
  double outlineWidth = 2, radius = 4;
  bool operator==(const CheckboxTheme&) const = default;
};
struct RadioTheme {
  QColor primary, hovered;
  QColor fill(const ControlStates& s) const;
  bool operator==(const RadioTheme&) const = default;
};
struct SwitchTheme {
  QColor primary;
  QColor thumb(const ControlStates& s) const;
  QColor track(const ControlStates& s) const;
  bool operator==(const SwitchTheme&) const = default;
};
struct SliderTheme {
  double trackHeight = 4;
  QColor inactiveTrack, disabledActiveTrack, disabledInactiveTrack;
  // The active part takes the colour scheme's primary colour when enabled.
  HalvexTrackShape trackShape;
  HalvexRangeSliderTrackShape rangeTrackShape;
  bool operator==(const SliderTheme&) const = default;
};
struct CardTheme {
  QColor color, shadowColor, borderColor;
  double elevation = 5, radius = 10, borderWidth = 1;
  bool operator==(const CardTheme&) const = default;
};
struct DividerTheme {
  QColor color;
  double thickness = 1;
  bool operator==(const DividerTheme&) const = default;
};
struct BottomNavigationBarTheme {
  QColor selectedItemColor, unselectedItemColor;
  TextStyle selectedLabelStyle, unselectedLabelStyle;
  static BottomNavigationBarTheme light(const ColorScheme& scheme);
  static BottomNavigationBarTheme disabled();
  bool operator==(const BottomNavigationBarTheme&) const = default;
};

// The application theme: a plain value handed to every component.
struct Theme {
  using Extensions = std::tuple<
      std::optional<InputFieldTheme>, std::optional<ToastTheme>, std::optional<PopupTheme>,
      std::optional<BreadcrumbTheme>, std::optional<SemanticColorsExtension>, std::optional<ParagraphTheme>,
      std::optional<ExpandableTheme>, std::optional<OptionsListTheme>, std::optional<LinearProgressIndicatorTheme>,
      std::optional<StepProgressIndicatorTheme>, std::optional<ChoiceChipTheme>, std::optional<FileDropZoneTheme>,
      std::optional<PrimaryDestructiveButtonTheme>, std::optional<SecondaryDestructiveButtonTheme>,
      std::optional<InfoBoxTheme>, std::optional<InfoBoxListTileTheme>, std::optional<ModalTheme>,
      std::optional<HeaderTheme>, std::optional<DesktopHeaderNavigationActionsTheme>,
      std::optional<TabletHeaderNavigationActionsTheme>, std::optional<PopupMenuPrimaryTileTheme>,
      std::optional<PopupMenuTileTheme>, std::optional<WebViewTheme>, std::optional<CustomTooltipTheme>,
      std::optional<AutofillInputTheme>, std::optional<ListItemThemeExtension>, std::optional<TileTheme>,
      std::optional<MobileHeaderTheme>, std::optional<ChartTheme>, std::optional<TableTheme>>;

  ColorScheme colorScheme;
  ColorSwatch primarySwatch;  // shades of the primary colour (hover, press looks)
  QColor disabledColor = palette::lightGrey;
  QString fontFamily = QString::fromLatin1(textFontFamily);
  TextTheme textTheme = HalvexTextTheme::black();
  double iconSize = 36;
  QColor iconColor = palette::black;
  QColor listTileColor = palette::white;
  double listTileHorizontalTitleGap = 8;
  QColor hoverColor = QColor::fromRgba(0x0A000000);

  InputDecorationTheme inputDecoration;
  CheckboxTheme checkbox;
  RadioTheme radio;
  SwitchTheme switchTheme;
  SliderTheme slider;
  DividerTheme divider;
  CardTheme card;
  BottomNavigationBarTheme bottomNavigation;
  TextStyle dialogTitleStyle, dialogContentStyle;
  QColor appBarColor, progressColor;

  Extensions extensions;

  // The light theme of the program, with every extension but ChartTheme and TableTheme.
  static Theme light(const QColor& primaryColor = palette::primary, const QColor& surface = palette::surface);

  // The installed extension, else its fallback for this colour scheme.
  template <class E>
  E extension() const {
    const auto& installed = std::get<std::optional<E>>(extensions);
    return installed ? *installed : E::fallback(colorScheme);
  }
  template <class E>
  bool has() const { return std::get<std::optional<E>>(extensions).has_value(); }
  template <class E>
  Theme& install(E value) {
    std::get<std::optional<E>>(extensions) = std::move(value);
    return *this;
  }
  template <class E>
  Theme& uninstall() {
    std::get<std::optional<E>>(extensions).reset();
    return *this;
  }
  Theme& uninstallAll();
  // Names of the installed extensions, in their order.
  std::vector<std::string> extensionNames() const;
  // The semantic swatches of the theme, or the fixed ones.
  SemanticColors semanticColors() const { return extension<SemanticColorsExtension>(); }

  // The theme between `a` (t = 0) and `b` (t = 1), for an animated change of theme: the colour
  // scheme, the primary swatch and every extension that both carry blend; an extension only one
  // carries, and every other field, is the nearer theme's.
  static Theme lerp(const Theme& a, const Theme& b, double t);
};

namespace detail {
template <class Tuple>
struct ExtensionVariant;
template <class... E>
struct ExtensionVariant<std::tuple<std::optional<E>...>> {
  using type = std::variant<E...>;
};
}  // namespace detail

// Any one theme extension, for code that handles extensions without knowing their kind.
using AnyThemeExtension = detail::ExtensionVariant<Theme::Extensions>::type;
// Blends two extensions of one kind; given one of another kind, `a` is returned unchanged.
AnyThemeExtension lerpExtension(const AnyThemeExtension& a, const AnyThemeExtension& b, double t);

}  // namespace halvex::ui_library
