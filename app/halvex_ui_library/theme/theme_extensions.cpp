/*
 * Builds the stock values of the theme extensions. light() gives the light look, and fallback() is
 * what Theme::extension() returns, for the theme's own colour scheme, when no value is installed.
 * Many fallbacks simply return light(), others drop the text styles or flatten the colours, and
 * for tables and charts light() returns fallback() instead. Accents that follow the application
 * come from the scheme, neutrals from the palette and status colours from the semantic swatches.
 * The functions change no shared state, so they can be called in any order.
 */
#include "halvex_ui_library/theme/theme_extensions.h"

namespace halvex::ui_library {
namespace {

// Base text styles, shared by reference. withColor() is called on a const style and yields a
// separate one, so recolouring for one control leaves the others alone.
const TextTheme& black() { return HalvexTextTheme::black(); }
// Takes no scheme, so status colours built from it stay the same whatever primary colour the
// application picks.
const SemanticColors& semantic() { return SemanticColors::light(); }

}  // namespace

InputFieldTheme InputFieldTheme::light(const ColorScheme&) {
  // The list fills the fields by position and must follow their order in the header. The last four
  // are all text styles, so swapping two still compiles and only shows on screen.
  return {36, 32, palette::grey, black().titleSmall, black().bodyLarge, black().bodyLarge, black().bodyLarge};
}
InputFieldTheme InputFieldTheme::fallback(const ColorScheme&) {
  // The number reads as alpha, red, green, blue: FF is fully opaque and 9E in each channel gives a
  // neutral grey. The four text styles stay default-constructed, unlike in light().
  return {36, 32, QColor::fromRgba(0xFF9E9E9E), {}, {}, {}, {}};
}

AutofillInputTheme AutofillInputTheme::light(const ColorScheme& scheme) {
  BoxDecoration panel;
  panel.color = palette::white;
  panel.radius = 10;
  panel.shadowColor = palette::shadow;
  panel.shadowBlur = 10;
  // Hover takes the primary colour, which is why the hovered text style is white while the normal
  // one keeps its own colour.
  return {panel, scheme.primary, palette::transparent, black().bodyLarge, black().bodyLarge.withColor(palette::white)};
}
AutofillInputTheme AutofillInputTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

OptionsListTheme OptionsListTheme::light(const ColorScheme& scheme) {
  // Fields are set by name because several are left alone: corner radius 16, offsets 16 and 0,
  // elevation 1, icon size 36 and item height 60 come from the defaults in the header.
  OptionsListTheme t;
  t.menuColor = palette::white;
  t.iconColor = palette::black;
  t.hoverColor = scheme.primary;
  t.focusColor = palette::transparent;
  t.selectedTextStyle = black().bodyLarge.withColor(scheme.primary);
  t.textStyle = black().bodyLarge;
  t.hoveredTextStyle = black().bodyLarge.withColor(palette::white);
  return t;
}
OptionsListTheme OptionsListTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

ChoiceChipTheme ChoiceChipTheme::light(const ColorScheme& scheme) {
  // The selected chip pairs white text with the primary colour, the unselected one the plain style
  // with the surface colour. Change a text colour together with its background or the label can
  // lose contrast.
  return {black().titleSmall.withColor(palette::white), black().titleSmall, scheme.primary, scheme.surface,
          palette::black};
}
ChoiceChipTheme ChoiceChipTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

FileDropZoneTheme FileDropZoneTheme::light(const ColorScheme& scheme) {
  return {palette::grey, scheme.primary, black().titleSmall, black().bodyLarge};
}
FileDropZoneTheme FileDropZoneTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

// Here light() calls fallback(), the reverse of the usual direction. Turning this fallback into a
// call of light(), as other extensions have it, would make the two call each other without end.
TableTheme TableTheme::light(const ColorScheme& scheme) { return fallback(scheme); }
TableTheme TableTheme::fallback(const ColorScheme&) { return {{}, palette::white}; }

ChartTheme ChartTheme::light(const ColorScheme& scheme) { return fallback(scheme); }
// The dot painter reads the outline only from an installed extension: black otherwise.
ChartTheme ChartTheme::fallback(const ColorScheme&) { return {palette::lightGrey, palette::black}; }

WebViewTheme WebViewTheme::light(const ColorScheme&) { return {black().bodySmall}; }
WebViewTheme WebViewTheme::fallback(const ColorScheme&) { return {{}}; }

ParagraphTheme ParagraphTheme::light(const ColorScheme&) {
  return {black().titleSmall, black().bodyLarge.withColor(palette::grey)};
}
ParagraphTheme ParagraphTheme::fallback(const ColorScheme&) { return {{}, {}}; }

ToastTheme ToastTheme::light(const ColorScheme&) {
  const auto& s = semantic();
  // Each status gets a background from shade 300 and an accent from the swatch's main value, in
  // the order info, warning, error, success. The dark text styles come before the white ones,
  // matching the dark and light foreground colours at the front.
  return {palette::black,          palette::white,          10,
          s.info.shade(300),       s.info.value,            s.warning.shade(300),
          s.warning.value,         s.error.shade(300),      s.error.value,
          s.success.shade(300),    s.success.value,         black().titleSmall,
          black().bodyLarge,       black().titleSmall.withColor(palette::white),
          black().bodyLarge.withColor(palette::white)};
}
ToastTheme ToastTheme::fallback(const ColorScheme& scheme) {
  // Starts from the light value and then copies each accent over its background, so a toast
  // without an installed theme has the full status colour as background instead of shade 300.
  // Radius and text styles stay those of light().
  ToastTheme t = light(scheme);
  t.infoBackgroundColor = t.infoAccentColor;
  t.warningBackgroundColor = t.warningAccentColor;
  t.errorBackgroundColor = t.errorAccentColor;
  t.successBackgroundColor = t.successAccentColor;
  return t;
}

// Alpha CC is 204 of 255, so the barrier is black at 80% and the window behind it stays faintly
// visible.
PopupTheme PopupTheme::light(const ColorScheme&) { return {QColor::fromRgba(0xCC000000)}; }
PopupTheme PopupTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

ModalTheme ModalTheme::light(const ColorScheme& scheme) { return {black().titleLarge, scheme.surface}; }
ModalTheme ModalTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

CustomTooltipTheme CustomTooltipTheme::light(const ColorScheme&) {
  return {palette::black, black().bodyLarge.withColor(palette::white)};
}
CustomTooltipTheme CustomTooltipTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

HeaderTheme HeaderTheme::light(const ColorScheme& scheme) { return {palette::white, scheme.primary}; }
HeaderTheme HeaderTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

MobileHeaderTheme MobileHeaderTheme::light(const ColorScheme& scheme) {
  BoxDecoration d;
  d.radius = 10;
  // Overrides the general radius of 10 for the top, so only the lower corners are rounded.
  d.topRadius = 0;
  // Alpha 0C is 12 of 255, a black shadow of just under 5%.
  d.shadowColor = QColor::fromRgba(0x0C000000);
  d.shadowBlur = 15;
  d.gradientColors = HalvexColors::getGradientColors(scheme.primary);
  // Stops are fractions of the gradient's length in rising order. The colour changes quickly
  // between 0.046 and 0.053 and again between 0.945 and 0.954: over 1000 pixels that is 46 to 53
  // and 945 to 954, which leaves a narrow strip at either end. They belong with the colours of
  // getGradientColors(), so change the two together.
  d.gradientStops = {0, 0.046, 0.053, 0.945, 0.954, 1};
  d.gradientBeginX = -1;
  d.gradientEndX = 1;
  d.color = scheme.primary;
  // The background is transparent so that the decoration, with its gradient and rounded corners,
  // provides the visible surface.
  return {palette::transparent, d};
}
MobileHeaderTheme MobileHeaderTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

HeaderNavigationActionsLook HeaderNavigationActionsLook::toDisabledTheme() const {
  // Works on a copy, so the look it is called on stays usable for the enabled state. Both item
  // colours and both label styles take disabledColor, but the labels still start from their own
  // styles and can differ in font. Called on a desktop or tablet theme, it returns the shared base
  // type, not that theme's type.
  HeaderNavigationActionsLook t = *this;
  t.selectedColor = t.unselectedColor = disabledColor;
  t.selectedLabelStyle = selectedLabelStyle.withColor(disabledColor);
  t.unselectedLabelStyle = unselectedLabelStyle.withColor(disabledColor);
  return t;
}

DesktopHeaderNavigationActionsTheme DesktopHeaderNavigationActionsTheme::light(const ColorScheme& scheme) {
  // The fields live in the base struct, so they are assigned by name; a flat brace list would have
  // to initialise the base first. Each label style repeats the colour set for its state, so change
  // both together.
  DesktopHeaderNavigationActionsTheme t;
  t.selectedColor = scheme.primary;
  t.unselectedColor = palette::grey;
  t.disabledColor = palette::lightGrey;
  t.selectedLabelStyle = black().titleLarge.withColor(scheme.primary);
  t.unselectedLabelStyle = black().titleMedium.withColor(palette::grey);
  return t;
}
DesktopHeaderNavigationActionsTheme DesktopHeaderNavigationActionsTheme::fallback(const ColorScheme& s) {
  return light(s);
}

TabletHeaderNavigationActionsTheme TabletHeaderNavigationActionsTheme::light(const ColorScheme& scheme) {
  // Same colours as the desktop look, but with the label text styles in place of the title ones.
  TabletHeaderNavigationActionsTheme t;
  t.selectedColor = scheme.primary;
  t.unselectedColor = palette::grey;
  t.disabledColor = palette::lightGrey;
  t.selectedLabelStyle = black().labelMedium.withColor(scheme.primary);
  t.unselectedLabelStyle = black().labelSmall.withColor(palette::grey);
  return t;
}
TabletHeaderNavigationActionsTheme TabletHeaderNavigationActionsTheme::fallback(const ColorScheme& s) {
  return light(s);
}

PopupMenuTileTheme PopupMenuTileTheme::light(const ColorScheme& scheme) {
  // A selected tile puts a white icon and white text on the primary colour. A hovered one only
  // turns its text to the primary colour, since there is no hovered background among the fields.
  return {scheme.primary,     palette::white,
          palette::lightGrey, palette::white,
          palette::black,     black().titleSmall,
          black().titleSmall.withColor(scheme.primary), black().titleSmall.withColor(palette::white)};
}
PopupMenuTileTheme PopupMenuTileTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

PopupMenuPrimaryTileTheme PopupMenuPrimaryTileTheme::light(const ColorScheme& scheme) {
  // Icon and text are white for both backgrounds, black at rest and primary under the pointer.
  return {palette::white, palette::black, scheme.primary, black().titleSmall.withColor(palette::white)};
}
PopupMenuPrimaryTileTheme PopupMenuPrimaryTileTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

BreadcrumbTheme BreadcrumbTheme::light(const ColorScheme& scheme) {
  return {black().titleSmall, palette::black, scheme.primary, 24};
}
BreadcrumbTheme BreadcrumbTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

InfoBoxTheme InfoBoxTheme::light(const ColorScheme& scheme) {
  return {scheme.surface, black().bodySmall.withColor(palette::grey), black().titleLarge,
          black().bodySmall.withColor(palette::grey)};
}
InfoBoxTheme InfoBoxTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

InfoBoxListTileTheme InfoBoxListTileTheme::light(const ColorScheme& scheme) {
  return {black().bodyLarge.withColor(palette::grey), black().titleLarge, scheme.surface, 60};
}
InfoBoxListTileTheme InfoBoxListTileTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

ListItemThemeExtension ListItemThemeExtension::light(const ColorScheme&) {
  return {black().titleSmall, black().bodyLarge};
}
ListItemThemeExtension ListItemThemeExtension::fallback(const ColorScheme&) { return {{}, {}}; }

TileTheme TileTheme::light(const ColorScheme& scheme) { return {palette::white, scheme.primary}; }
TileTheme TileTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

ExpandableTheme ExpandableTheme::light(const ColorScheme&) { return {palette::black, 36}; }
ExpandableTheme ExpandableTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

StepProgressIndicatorTheme StepProgressIndicatorTheme::light(const ColorScheme& scheme) {
  // Completed steps use the fixed success colour and the current step the primary colour, so only
  // the latter follows the scheme. Upcoming steps share their light grey with the connector.
  return {palette::lightGrey, semantic().success.value, scheme.primary, palette::lightGrey, black().titleSmall,
          black().titleSmall.withColor(palette::grey)};
}
StepProgressIndicatorTheme StepProgressIndicatorTheme::fallback(const ColorScheme& scheme) { return light(scheme); }

LinearProgressIndicatorTheme LinearProgressIndicatorTheme::light(const ColorScheme& scheme) {
  return {palette::white, palette::grey, black().labelMedium.withColor(scheme.primary)};
}
LinearProgressIndicatorTheme LinearProgressIndicatorTheme::fallback(const ColorScheme& scheme) {
  return light(scheme);
}

PrimaryDestructiveButtonTheme PrimaryDestructiveButtonTheme::light(const ColorScheme&) {
  const auto& e = semantic().error;
  // Pressed takes shade 600, hovered shade 400 and the resting button the main value, in that
  // order. The hover shadow is transparent because the shade already marks the state.
  return {palette::white, palette::lightGrey, e.shade(600), e.shade(400), e.value, palette::transparent};
}
PrimaryDestructiveButtonTheme PrimaryDestructiveButtonTheme::fallback(const ColorScheme&) {
  const QColor e = semantic().error.value;
  // Pressed, hovered and resting backgrounds are one colour here, so hover is told apart by the
  // light grey shadow instead.
  return {palette::white, palette::lightGrey, e, e, e, palette::lightGrey};
}

SecondaryDestructiveButtonTheme SecondaryDestructiveButtonTheme::light(const ColorScheme&) {
  const auto& e = semantic().error;
  // Both fills are transparent, so the state shows in the last four colours: shade 300 for the
  // disabled border, then 600 pressed, 400 hovered and the main value at rest.
  return {e.value,      palette::lightGrey, palette::transparent, palette::transparent,
          e.shade(300), e.shade(600),       e.shade(400),         e.value};
}
SecondaryDestructiveButtonTheme SecondaryDestructiveButtonTheme::fallback(const ColorScheme&) {
  const QColor e = semantic().error.value;
  // The disabled border turns light grey like the disabled text, and the pressed, hovered and
  // resting colours collapse into one.
  return {e, palette::lightGrey, palette::transparent, palette::transparent, palette::lightGrey, e, e, e};
}

// The braces initialise the SemanticColors base from the fixed light swatches; the scheme has no
// influence.
SemanticColorsExtension SemanticColorsExtension::light(const ColorScheme&) { return {semantic()}; }
SemanticColorsExtension SemanticColorsExtension::fallback(const ColorScheme& scheme) { return light(scheme); }

}  // namespace halvex::ui_library
