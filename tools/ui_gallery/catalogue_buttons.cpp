/*
 * Appends the button widgets to the gallery's list of entries, each with the names of the states
 * to show and a factory that builds the widget for one state on a given host. Buttons with a label
 * share a template factory, while the icon buttons and the close button have their own lambdas.
 * The enabled or disabled look follows from whether a press callback is set, and the shared
 * options are derived from the state name alone. Hover, pressed and focused build the same widget
 * as rest here, so those looks are not set by the factories.
 */
#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/primary_icon_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/secondary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/buttons/text_button.h"
#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

using namespace ui_library;
// The names are compared as plain strings in optionsFor and textButton. Renaming one here without
// changing the comparison makes that state fall back to the look of rest.
const QStringList buttonStates{"rest", "hover", "pressed", "focused", "disabled", "long texts", "with glyph"};

ButtonOptions optionsFor(const QString& state) {
  ButtonOptions o;
  o.text = state == QLatin1String("long texts")
               ? QStringLiteral("Write the configuration to every device of the bus line now")
               : QStringLiteral("Continue");
  // The empty lambda does nothing when called but makes the std::function non-empty. For
  // "disabled" the callback stays unset, and that is the sole difference from the options of
  // "rest".
  if (state != QLatin1String("disabled")) o.onPressed = [] {};
  if (state == QLatin1String("with glyph")) o.icon = HalvexIcons::iconDataFromValue("upload");
  return o;
}

template <class Button>
GalleryEntry textButton(const char* name) {
  // The lambda captures nothing, so it stays valid after this function returns, and the button
  // type is fixed by the template argument. Button needs a constructor taking theme, options and
  // parent.
  return {QString::fromLatin1(name), buttonStates, false, [](const Theme& theme, const QString& state, QWidget* host) {
            auto* b = new Button(theme, optionsFor(state), host);
            // The cap makes the long label fit into a given width instead of letting the button
            // grow with it.
            if (state == QLatin1String("long texts")) b->setMaximumWidth(260);
            return static_cast<QWidget*>(b);
          }};
}

}  // namespace

void addButtonEntries(std::vector<GalleryEntry>& entries) {
  entries.push_back(textButton<PrimaryButton>("PrimaryButton"));
  entries.push_back(textButton<SecondaryButton>("SecondaryButton"));
  entries.push_back(textButton<PrimaryDestructiveButton>("PrimaryDestructiveButton"));
  entries.push_back(textButton<SecondaryDestructiveButton>("SecondaryDestructiveButton"));
  entries.push_back(textButton<HalvexTextButton>("HalvexTextButton"));
  // "long texts" and "with glyph" are left out because these buttons clear their text and set an
  // icon in each state.
  const QStringList iconStates{"rest", "hover", "pressed", "focused", "disabled"};
  entries.push_back({"PrimaryIconButton", iconStates, false, [](const Theme& theme, const QString& state, QWidget* host) {
                       ButtonOptions o = optionsFor(state);
                       // Starts from the shared options to keep the disabled rule, then drops the
                       // "Continue" that optionsFor fills in.
                       o.text.clear();
                       o.icon = HalvexIcons::iconDataFromValue("reload");
                       return static_cast<QWidget*>(new PrimaryIconButton(theme, o, host));
                     }});
  entries.push_back({"SecondaryIconButton", iconStates, false,
                     [](const Theme& theme, const QString& state, QWidget* host) {
                       ButtonOptions o = optionsFor(state);
                       o.text.clear();
                       o.icon = HalvexIcons::search;
                       return static_cast<QWidget*>(new SecondaryIconButton(theme, o, std::nullopt, host));
                     }});
  entries.push_back({"HalvexCloseButton", iconStates, false, [](const Theme& theme, const QString& state, QWidget* host) {
                       std::function<void()> press;
                       // This constructor takes the callback itself rather than ButtonOptions, so
                       // the rule from optionsFor is repeated: an empty function for "disabled", a
                       // no-op otherwise.
                       if (state != QLatin1String("disabled")) press = [] {};
                       return static_cast<QWidget*>(new HalvexCloseButton(theme, press, std::nullopt, host));
                     }});
}

}  // namespace halvex::gallery
