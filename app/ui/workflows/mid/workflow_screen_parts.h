#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_models/ui_models.h"
#include "domain/units/unit.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/form/autofill_input_field.h"
#include "l10n/app_localizations.h"
#include "halvex_ui_library/theme/theme.h"
#include "shared/async/stream.h"
#include "ui/cubit/safe_cubit.h"

// Small pieces the workflow screens of this folder, ownership, copy/paste and Trivex are built
// from: a page with its footer, titled texts, section cards and the message screens.
namespace halvex::ui::workflow_parts {

QWidget* column(const std::vector<QWidget*>& children, int spacing = 16);
QWidget* titleText(const ui_library::Theme& theme, const std::string& text);
// A card in the secondary colour around content that brings no padding of its own.
QWidget* outlinedCard(const ui_library::Theme& theme, QWidget* content,
                      ui_library::HalvexCardType type = ui_library::HalvexCardType::secondary);
QWidget* bodyText(const ui_library::Theme& theme, const std::string& text);
// The thin line between the rows of a list.
QWidget* divider();
// The content above a footer with the buttons and, when given, the back arrow.
QWidget* page(const ui_library::Theme& theme, QWidget* content, std::vector<ui_library::HalvexButton*> buttons,
              std::function<void()> onBack);
ui_library::HalvexButton* primary(const ui_library::Theme& theme, const std::string& text, std::function<void()> onPressed,
                                  bool disabled = false);
ui_library::HalvexButton* secondary(const ui_library::Theme& theme, const std::string& text, std::function<void()> onPressed,
                                    bool disabled = false);

struct SectionCardOptions {
  std::optional<std::string> titlePrefix;  // "Trivex - " before the section's title
  // Editable rows call this with the parameter and the entered text; none: read-only.
  std::function<void(const DisplayParameter&, const std::string&)> onChanged{};
  // Rows with a check box; none: no check boxes.
  std::function<bool(const std::string& parameter)> isSelected{};
  std::function<void(const DisplayParameter&, bool)> onSelected{};
  // The reference the changed values are marked against.
  const SectionUiModel* reference = nullptr;
  bool accent = false;  // drawn in the primary colour (values not yet read)
  // The profile's texts in the user's language; none: English.
  const l10n::AppLocalizations* texts = nullptr;
  std::vector<ui_library::AutofillOption> autofillOptions{};  // offered by the first text row
};
// The device view's parameter card of a section: options, hints, translated texts, and numbers
// shown and read in `units`, the units in which the caller's value editing takes them.
QWidget* sectionCard(const ui_library::Theme& theme, const SectionUiModel& section, const units::UnitSettings& units,
                     const SectionCardOptions& options);

enum class MessageKind { success, error, progress, info };
// A centred screen: picture (check mark, exclamation mark or spinner), title, texts.
QWidget* messageScreen(const ui_library::Theme& theme, MessageKind kind, const std::string& title,
                       const std::vector<std::string>& texts);

// A view that shows one screen at a time: the screen built from the state holder's current state,
// rebuilt on every new state.
class StateView : public QWidget {
public:
  explicit StateView(QWidget* parent = nullptr);
  void showScreen(QWidget* screen);
  QWidget* screen() const { return screen_; }

  // `shows` (shown state, new state) true: the screen shows the new state already (what a field
  // took as typed), so it stays, with the focus and the cursor where they are.
  template <typename S>
  void follow(ui::SafeCubit<S>& cubit, std::function<QWidget*(const S&)> build,
              std::function<bool(const S&, const S&)> shows = {}) {
    auto shown = std::make_shared<S>(cubit.state());
    showScreen(build(*shown));
    subscription_ = cubit.stream().listen([this, build, shows, shown](const S& state) {
      const bool same = shows && shows(*shown, state);
      *shown = state;
      if (!same) showScreen(build(state));
    });
  }

private:
  QWidget* screen_ = nullptr;
  Subscription subscription_;
};

inline std::string str(std::string_view text) { return std::string(text); }

}  // namespace halvex::ui::workflow_parts
