/*
 * Declares plain value structs of colours, text styles and sizes for the looks of the library's
 * controls. They share one static interface, nearly always through a macro, so that template code
 * such as Theme::extension() can ask a type for its fallback without knowing the control. Theme
 * keeps each in an optional slot of a tuple and finds the slot by type, so a new struct also needs
 * exactly one slot there. Many light values are brace lists filled by position, which makes the
 * order of the fields matter as much as their names.
 */
#pragma once
// The theme extensions: immutable look values of the library's own controls, each with its
// light value (built from the colour scheme), the fallback a control uses when the theme
// does not carry it, and its blend with another value of its kind (lerp, t from 0 to 1).
#include "halvex_ui_library/theme/color_scheme.h"
#include "halvex_ui_library/theme/text_style.h"

namespace halvex::ui_library {

// Adds the shared interface to a struct; #Name turns the type's name into the text of its name
// constant. It declares functions and no data members, so the struct can still be
// brace-initialised from its fields. The defaulted comparison goes through the fields one by one,
// so a new field joins it by itself, but its type must be comparable too. The macro is undefined
// at the end of this header.
#define HALVEX_EXTENSION(Name)                                   \
  static constexpr const char* name = #Name;                     \
  static Name light(const ColorScheme& scheme);                  \
  static Name fallback(const ColorScheme& scheme);               \
  static Name lerp(const Name& a, const Name& b, double t);      \
  bool operator==(const Name&) const = default;

// Input and data controls.
struct InputFieldTheme {
  // Both sizes are repeated in the brace lists of light() and fallback(), so changing them here
  // alone affects only a default-constructed value.
  double prefixIconSize = 36, suffixIconSize = 32;
  QColor hintColor;
  TextStyle labelStyle, textStyle, recommendationStyle, checkboxLabelStyle;
  HALVEX_EXTENSION(InputFieldTheme)
};
struct AutofillInputTheme {
  // hoveredTextStyle belongs to hoverColor: the light value puts white text on the primary colour.
  BoxDecoration decoration;
  QColor hoverColor, focusColor;
  TextStyle textStyle, hoveredTextStyle;
  HALVEX_EXTENSION(AutofillInputTheme)
};
struct OptionsListTheme {
  QColor menuColor;
  // light() does not assign these numbers, so the defaults here are the ones that take effect, as
  // with iconSize and itemHeight below.
  double menuBorderRadius = 16, menuOffsetX = 16, menuOffsetY = 0;
  int menuElevation = 1;
  QColor iconColor;
  double iconSize = 36;
  QColor hoverColor, focusColor;
  TextStyle selectedTextStyle, textStyle, hoveredTextStyle;
  double itemHeight = 60;
  HALVEX_EXTENSION(OptionsListTheme)
};
struct ChoiceChipTheme {
  // Selected comes before unselected, for the styles as for the two fills that follow.
  TextStyle selectedTextStyle, textStyle;
  QColor selectedColor, backgroundColor, borderColor;
  HALVEX_EXTENSION(ChoiceChipTheme)
};
struct FileDropZoneTheme {
  QColor idleBorderColor, activeBorderColor;
  TextStyle titleStyle, textStyle;
  HALVEX_EXTENSION(FileDropZoneTheme)
};
struct TableTheme {
  TextStyle titleStyle;
  QColor backgroundColor;
  HALVEX_EXTENSION(TableTheme)
};
struct ChartTheme {
  QColor borderColor, dotStrokeColor;
  HALVEX_EXTENSION(ChartTheme)
};
struct WebViewTheme {
  TextStyle textStyle;
  HALVEX_EXTENSION(WebViewTheme)
};
struct ParagraphTheme {
  TextStyle titleStyle, textStyle;
  HALVEX_EXTENSION(ParagraphTheme)
};

// Overlays, navigation and containers.
struct ToastTheme {
  // Dark and light name the colour of the text and icons, not of the toast: the dark title and
  // content styles go with darkForegroundColor and the light ones with lightForegroundColor.
  QColor darkForegroundColor, lightForegroundColor;
  double borderRadius = 10;
  // Each status has its background before its accent. The eight colours have one type, so
  // reordering them would silently mix up the statuses in the positional list of light().
  QColor infoBackgroundColor, infoAccentColor, warningBackgroundColor, warningAccentColor;
  QColor errorBackgroundColor, errorAccentColor, successBackgroundColor, successAccentColor;
  TextStyle darkTitleStyle, darkContentStyle, lightTitleStyle, lightContentStyle;
  HALVEX_EXTENSION(ToastTheme)
};
struct PopupTheme {
  QColor barrierColor;
  HALVEX_EXTENSION(PopupTheme)
};
struct ModalTheme {
  TextStyle titleStyle;
  QColor backgroundColor;
  HALVEX_EXTENSION(ModalTheme)
};
struct CustomTooltipTheme {
  QColor backgroundColor;
  TextStyle textStyle;
  HALVEX_EXTENSION(CustomTooltipTheme)
};
struct HeaderTheme {
  QColor backgroundColor, accentColor;
  HALVEX_EXTENSION(HeaderTheme)
};
struct MobileHeaderTheme {
  // Transparent in the light value, where the decoration carries the primary colour and gradient.
  QColor backgroundColor;
  BoxDecoration decoration;
  HALVEX_EXTENSION(MobileHeaderTheme)
};
// Common part of the desktop and tablet looks, so toDisabledTheme() is written once. Its
// comparison is needed by the derived structs: without it their own defaulted operator== would be
// deleted.
struct HeaderNavigationActionsLook {
  QColor selectedColor, unselectedColor, disabledColor;
  TextStyle selectedLabelStyle, unselectedLabelStyle;
  HeaderNavigationActionsLook toDisabledTheme() const;
  bool operator==(const HeaderNavigationActionsLook&) const = default;
};
// Adds no fields. Being a type of its own gives it a separate slot in the theme, so desktop and
// tablet looks can be installed independently.
struct DesktopHeaderNavigationActionsTheme : HeaderNavigationActionsLook {
  HALVEX_EXTENSION(DesktopHeaderNavigationActionsTheme)
};
struct TabletHeaderNavigationActionsTheme : HeaderNavigationActionsLook {
  HALVEX_EXTENSION(TabletHeaderNavigationActionsTheme)
};
struct PopupMenuTileTheme {
  // selectedIconColor and selectedTextStyle have to stay readable on selectedBackgroundColor, the
  // other icon and text values on backgroundColor.
  QColor selectedBackgroundColor, backgroundColor, dividerColor, selectedIconColor, iconColor;
  TextStyle textStyle, hoveredTextStyle, selectedTextStyle;
  HALVEX_EXTENSION(PopupMenuTileTheme)
};
struct PopupMenuPrimaryTileTheme {
  QColor iconColor, backgroundColor, hoveredBackgroundColor;
  TextStyle textStyle;
  HALVEX_EXTENSION(PopupMenuPrimaryTileTheme)
};
struct BreadcrumbTheme {
  TextStyle textStyle;
  QColor color, currentColor;
  // The light value passes 24 explicitly, so a new size has to be set there as well.
  double separatorIconSize = 24;
  HALVEX_EXTENSION(BreadcrumbTheme)
};
struct InfoBoxTheme {
  QColor backgroundColor;
  TextStyle labelStyle, valueStyle, descriptionStyle;
  HALVEX_EXTENSION(InfoBoxTheme)
};
struct InfoBoxListTileTheme {
  TextStyle labelStyle, valueStyle;
  QColor backgroundColor;
  // Also given explicitly by light(), as the last value of its list.
  double height = 60;
  HALVEX_EXTENSION(InfoBoxListTileTheme)
};
struct ListItemThemeExtension {
  TextStyle titleStyle, textStyle;
  HALVEX_EXTENSION(ListItemThemeExtension)
};
struct TileTheme {
  QColor contentColor, frameColor;
  HALVEX_EXTENSION(TileTheme)
};
struct ExpandableTheme {
  QColor iconColor;
  double iconSize = 36;
  HALVEX_EXTENSION(ExpandableTheme)
};
struct StepProgressIndicatorTheme {
  QColor connectorColor, completedColor, currentColor, upcomingColor;
  TextStyle currentNumberStyle, upcomingNumberStyle;
  HALVEX_EXTENSION(StepProgressIndicatorTheme)
};
struct LinearProgressIndicatorTheme {
  QColor first, second;
  TextStyle textStyle;
  HALVEX_EXTENSION(LinearProgressIndicatorTheme)
};

// Destructive buttons.
struct PrimaryDestructiveButtonTheme {
  // Pressed and hovered come before the resting background, an order that light() and fallback()
  // both depend on.
  QColor foregroundColor, disabledBackgroundColor, pressedBackgroundColor, hoveredBackgroundColor,
      backgroundColor, hoveredShadowColor;
  HALVEX_EXTENSION(PrimaryDestructiveButtonTheme)
};
struct SecondaryDestructiveButtonTheme {
  // pressedColor, hoveredColor and borderColor form one group, the same accent in three states,
  // while the two fills stay transparent in both stock values.
  QColor foregroundColor, disabledForegroundColor, overlayColor, backgroundColor, disabledBorderColor,
      pressedColor, hoveredColor, borderColor;
  HALVEX_EXTENSION(SecondaryDestructiveButtonTheme)
};

// The semantic swatches as an extension.
struct SemanticColorsExtension : SemanticColors {
  // Written out by hand because the macro would use the struct's full name, whereas this constant
  // leaves out the word Extension.
  static constexpr const char* name = "SemanticColors";
  static SemanticColorsExtension light(const ColorScheme& scheme);
  static SemanticColorsExtension fallback(const ColorScheme& scheme);
  static SemanticColorsExtension lerp(const SemanticColorsExtension& a, const SemanticColorsExtension& b, double t);
  bool operator==(const SemanticColorsExtension&) const = default;
};

#undef HALVEX_EXTENSION

}  // namespace halvex::ui_library
