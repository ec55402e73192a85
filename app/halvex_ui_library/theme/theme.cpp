/*
 * Chooses control colours by state, assembles the light theme and blends two themes. Theme::light
 * derives the colour scheme first, then the primary swatch, then the component themes and
 * extensions that draw on them. Theme::lerp starts from the nearer theme and overwrites the parts
 * that can be blended, so everything else switches at the midpoint.
 */
#include "halvex_ui_library/theme/theme.h"

#include "halvex_ui_library/theme/interpolation.h"

namespace halvex::ui_library {

QColor CheckboxTheme::fill(const ControlStates& s) const {
  if (s.disabled) return s.selected ? palette::lightGrey : palette::transparent;
  return s.selected ? primary : palette::transparent;
}

// The order of the tests is the priority: disabled, then selected, then hovered. A selected box
// under the pointer therefore keeps the primary outline.
QColor CheckboxTheme::outline(const ControlStates& s) const {
  if (s.disabled) return palette::lightGrey;
  if (s.selected) return primary;
  if (s.hovered) return hoveredOutline;
  return palette::grey;
}

// Unlike the checkbox outline, hovering wins over selection here, so a selected radio button
// changes colour under the pointer.
QColor RadioTheme::fill(const ControlStates& s) const {
  if (s.disabled) return palette::lightGrey;
  if (s.hovered) return hovered;
  if (s.selected) return primary;
  return palette::grey;
}

QColor SwitchTheme::thumb(const ControlStates& s) const { return s.disabled ? palette::grey : palette::white; }

// A disabled switch has the same grey track whether it is on or off.
QColor SwitchTheme::track(const ControlStates& s) const {
  return s.selected && !s.disabled ? primary : palette::lightGrey;
}

BottomNavigationBarTheme BottomNavigationBarTheme::light(const ColorScheme& scheme) {
  const auto& t = HalvexTextTheme::black();
  return {scheme.primary, palette::grey, t.labelMedium, t.labelSmall.withColor(palette::grey)};
}

BottomNavigationBarTheme BottomNavigationBarTheme::disabled() {
  const auto& t = HalvexTextTheme::black();
  return {palette::lightGrey, palette::lightGrey, t.labelMedium.withColor(palette::lightGrey),
          t.labelSmall.withColor(palette::lightGrey)};
}

Theme Theme::light(const QColor& primaryColor, const QColor& surface) {
  Theme t;
  const ColorScheme scheme = ColorScheme::light(primaryColor, surface);
  const auto& text = HalvexTextTheme::black();
  t.colorScheme = scheme;
  // Has to precede the control themes below, which read shades from it.
  t.primarySwatch = HalvexColors::getMaterialColor(scheme.primary);
  t.inputDecoration = {text.bodyLarge.withColor(palette::grey), text.bodyLarge.withColor(scheme.error), palette::black,
                       palette::grey, scheme.primary};
  // These initialisers are positional, so their order must follow the fields of each struct. Shade
  // 400 is the primary colour with its lightness raised by 0.1; shade 700, used for the slider, is
  // lowered by 0.2.
  t.checkbox = {scheme.primary, t.primarySwatch.shade(400)};
  t.radio = {scheme.primary, t.primarySwatch.shade(400)};
  t.switchTheme = {scheme.primary};
  t.slider = {4, palette::lightGrey, t.primarySwatch.shade(700), palette::lightGrey, HalvexTrackShape{},
              HalvexRangeSliderTrackShape{}};
  t.divider = {scheme.surface, 1};
  t.card = {palette::white, palette::shadow, palette::white};
  t.bottomNavigation = BottomNavigationBarTheme::light(scheme);
  t.dialogTitleStyle = text.titleSmall;
  t.dialogContentStyle = text.bodyLarge;
  t.appBarColor = scheme.primary;
  t.progressColor = scheme.primary;
  t.install(InputFieldTheme::light(scheme))
      .install(ToastTheme::light(scheme))
      .install(PopupTheme::light(scheme))
      .install(BreadcrumbTheme::light(scheme))
      .install(SemanticColorsExtension::light(scheme))
      .install(ParagraphTheme::light(scheme))
      .install(ExpandableTheme::light(scheme))
      .install(OptionsListTheme::light(scheme))
      .install(LinearProgressIndicatorTheme::light(scheme))
      .install(StepProgressIndicatorTheme::light(scheme))
      .install(ChoiceChipTheme::light(scheme))
      .install(FileDropZoneTheme::light(scheme))
      .install(PrimaryDestructiveButtonTheme::light(scheme))
      .install(SecondaryDestructiveButtonTheme::light(scheme))
      .install(InfoBoxTheme::light(scheme))
      .install(InfoBoxListTileTheme::light(scheme))
      .install(ModalTheme::light(scheme))
      .install(HeaderTheme::light(scheme))
      .install(DesktopHeaderNavigationActionsTheme::light(scheme))
      .install(TabletHeaderNavigationActionsTheme::light(scheme))
      .install(PopupMenuPrimaryTileTheme::light(scheme))
      .install(PopupMenuTileTheme::light(scheme))
      .install(WebViewTheme::light(scheme))
      .install(CustomTooltipTheme::light(scheme))
      .install(AutofillInputTheme::light(scheme))
      .install(ListItemThemeExtension::light(scheme))
      .install(TileTheme::light(scheme))
      .install(MobileHeaderTheme::light(scheme));
  return t;
}

// Empties the extension slots only; colours and control themes stay as they are.
Theme& Theme::uninstallAll() {
  std::apply([](auto&... e) { (e.reset(), ...); }, extensions);
  return *this;
}

std::vector<std::string> Theme::extensionNames() const {
  std::vector<std::string> names;
  // Names come out in the order of the slots, whatever the order of installation. Both branches
  // are void because the conditional needs one common type.
  std::apply([&](const auto&... e) { ((e ? (void)names.emplace_back(std::decay_t<decltype(*e)>::name) : void()), ...); },
             extensions);
  return names;
}

Theme Theme::lerp(const Theme& a, const Theme& b, double t) {
  // Parts not overwritten below, such as the checkbox, slider and card themes, come whole from
  // this copy and change over at t = 0.5.
  Theme result = t < 0.5 ? a : b;
  using S = ColorScheme;
  // A colour added to ColorScheme must be listed here, or it would stay at the first scheme's
  // value for any t.
  result.colorScheme = lerpFields(a.colorScheme, b.colorScheme, t, &S::primary, &S::onPrimary, &S::secondary,
                                  &S::onSecondary, &S::error, &S::onError, &S::surface, &S::onSurface, &S::shadow);
  result.primarySwatch = lerpValue(a.primarySwatch, b.primarySwatch, t);
  std::apply(
      [&](auto&... slot) {
        (
            [&](auto& extension) {
              using E = typename std::remove_reference_t<decltype(extension)>::value_type;
              // Looks the slot up by its type in both inputs, which compiles only while each
              // extension type occurs once in the tuple.
              const auto& first = std::get<std::optional<E>>(a.extensions);
              const auto& second = std::get<std::optional<E>>(b.extensions);
              // If only one theme has the extension, the slot keeps what the nearer theme had, so
              // the extension appears or vanishes at the midpoint.
              if (first && second) extension = E::lerp(*first, *second, t);
            }(slot),
            ...);
      },
      result.extensions);
  return result;
}

AnyThemeExtension lerpExtension(const AnyThemeExtension& a, const AnyThemeExtension& b, double t) {
  return std::visit(
      [&](const auto& first) -> AnyThemeExtension {
        using E = std::decay_t<decltype(first)>;
        // Blending needs the same extension type on both sides. Otherwise the first one is
        // returned for any t, even 1.
        if (const E* second = std::get_if<E>(&b)) return E::lerp(first, *second, t);
        return first;
      },
      a);
}

}  // namespace halvex::ui_library
