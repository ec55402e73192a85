// Each extension blends all of its fields (one exception: the mobile header's decoration).
#include "halvex_ui_library/theme/interpolation.h"
#include "halvex_ui_library/theme/theme_extensions.h"

namespace halvex::ui_library {

// Defines the static lerp of one extension from a list of its fields; E is a short alias so that
// the list can be written as &E::field. The work is done by lerpFields, which starts from a copy
// of the first value and overwrites just the listed fields. A field added to an extension must
// therefore be added to its list too, or it keeps the first value's setting even at t = 1. Each
// listed field also needs a lerpValue overload for its type, otherwise the expansion does not
// compile.
#define HALVEX_LERP(Name, ...)                                           \
  Name Name::lerp(const Name& a, const Name& b, double t) {              \
    using E = Name;                                                      \
    return lerpFields(a, b, t, __VA_ARGS__);                             \
  }

// The type of each field picks its blend: a number moves linearly, so 16 towards 24 gives 18 at t
// = 0.25, while a text style blends its own parts and may switch some of them halfway. The order
// within a list has no effect on the result, since each field is computed from the two inputs
// alone.
HALVEX_LERP(InputFieldTheme, &E::prefixIconSize, &E::suffixIconSize, &E::hintColor, &E::labelStyle, &E::textStyle,
            &E::recommendationStyle, &E::checkboxLabelStyle)
HALVEX_LERP(AutofillInputTheme, &E::decoration, &E::hoverColor, &E::focusColor, &E::textStyle, &E::hoveredTextStyle)
HALVEX_LERP(OptionsListTheme, &E::menuColor, &E::menuBorderRadius, &E::menuOffsetX, &E::menuOffsetY,
            &E::menuElevation, &E::iconColor, &E::iconSize, &E::hoverColor, &E::focusColor, &E::selectedTextStyle,
            &E::textStyle, &E::hoveredTextStyle, &E::itemHeight)
HALVEX_LERP(ChoiceChipTheme, &E::selectedTextStyle, &E::textStyle, &E::selectedColor, &E::backgroundColor,
            &E::borderColor)
HALVEX_LERP(FileDropZoneTheme, &E::idleBorderColor, &E::activeBorderColor, &E::titleStyle, &E::textStyle)
HALVEX_LERP(TableTheme, &E::titleStyle, &E::backgroundColor)
HALVEX_LERP(ChartTheme, &E::borderColor, &E::dotStrokeColor)
HALVEX_LERP(WebViewTheme, &E::textStyle)
HALVEX_LERP(ParagraphTheme, &E::titleStyle, &E::textStyle)
HALVEX_LERP(ToastTheme, &E::darkForegroundColor, &E::lightForegroundColor, &E::borderRadius, &E::infoBackgroundColor,
            &E::infoAccentColor, &E::warningBackgroundColor, &E::warningAccentColor, &E::errorBackgroundColor,
            &E::errorAccentColor, &E::successBackgroundColor, &E::successAccentColor, &E::darkTitleStyle,
            &E::darkContentStyle, &E::lightTitleStyle, &E::lightContentStyle)
HALVEX_LERP(PopupTheme, &E::barrierColor)
HALVEX_LERP(ModalTheme, &E::titleStyle, &E::backgroundColor)
HALVEX_LERP(CustomTooltipTheme, &E::backgroundColor, &E::textStyle)
HALVEX_LERP(HeaderTheme, &E::backgroundColor, &E::accentColor)
HALVEX_LERP(DesktopHeaderNavigationActionsTheme, &E::selectedColor, &E::unselectedColor, &E::disabledColor,
            &E::selectedLabelStyle, &E::unselectedLabelStyle)
HALVEX_LERP(TabletHeaderNavigationActionsTheme, &E::selectedColor, &E::unselectedColor, &E::disabledColor,
            &E::selectedLabelStyle, &E::unselectedLabelStyle)
HALVEX_LERP(PopupMenuTileTheme, &E::selectedBackgroundColor, &E::backgroundColor, &E::dividerColor,
            &E::selectedIconColor, &E::iconColor, &E::textStyle, &E::hoveredTextStyle, &E::selectedTextStyle)
HALVEX_LERP(PopupMenuPrimaryTileTheme, &E::iconColor, &E::backgroundColor, &E::hoveredBackgroundColor, &E::textStyle)
HALVEX_LERP(BreadcrumbTheme, &E::textStyle, &E::color, &E::currentColor, &E::separatorIconSize)
HALVEX_LERP(InfoBoxTheme, &E::backgroundColor, &E::labelStyle, &E::valueStyle, &E::descriptionStyle)
HALVEX_LERP(InfoBoxListTileTheme, &E::labelStyle, &E::valueStyle, &E::backgroundColor, &E::height)
HALVEX_LERP(ListItemThemeExtension, &E::titleStyle, &E::textStyle)
HALVEX_LERP(TileTheme, &E::contentColor, &E::frameColor)
HALVEX_LERP(ExpandableTheme, &E::iconColor, &E::iconSize)
HALVEX_LERP(StepProgressIndicatorTheme, &E::connectorColor, &E::completedColor, &E::currentColor, &E::upcomingColor,
            &E::currentNumberStyle, &E::upcomingNumberStyle)
HALVEX_LERP(LinearProgressIndicatorTheme, &E::first, &E::second, &E::textStyle)
HALVEX_LERP(PrimaryDestructiveButtonTheme, &E::foregroundColor, &E::disabledBackgroundColor,
            &E::pressedBackgroundColor, &E::hoveredBackgroundColor, &E::backgroundColor, &E::hoveredShadowColor)
HALVEX_LERP(SecondaryDestructiveButtonTheme, &E::foregroundColor, &E::disabledForegroundColor, &E::overlayColor,
            &E::backgroundColor, &E::disabledBorderColor, &E::pressedColor, &E::hoveredColor, &E::borderColor)
HALVEX_LERP(SemanticColorsExtension, &E::warning, &E::info, &E::success, &E::error)

#undef HALVEX_LERP

// The decoration is not blended: the second value's is taken as it is.
MobileHeaderTheme MobileHeaderTheme::lerp(const MobileHeaderTheme& a, const MobileHeaderTheme& b, double t) {
  // Written out by hand because the macro returns the blended copy directly and leaves no room for
  // a further step. At this point the result still carries the first value's decoration, as
  // lerpFields copies that value before blending the background colour.
  MobileHeaderTheme result = lerpFields(a, b, t, &MobileHeaderTheme::backgroundColor);
  // Does not depend on t, so the second decoration is in place from the first step of a
  // transition, even at t = 0 where the background colour is still the first one.
  result.decoration = b.decoration;
  return result;
}

}  // namespace halvex::ui_library
