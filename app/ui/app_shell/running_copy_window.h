#pragma once
#include <functional>

#include <QWidget>

#include "l10n/app_localizations.h"

namespace halvex::ui {

// What a second start shows when the copy already running holds the single-instance lock but
// does not answer: that it runs and is silent, and that this start waits for it to end. In the
// light theme and the system's language, as the error screen (no services run yet).
class RunningCopyWindow final : public QWidget {
  Q_OBJECT
public:
  explicit RunningCopyWindow(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);

signals:
  void closeRequested();

protected:
  void closeEvent(QCloseEvent* event) override;
};

// Shows the window and asks `check` twice a second: 1 (this start now holds the lock) and 2 (the
// running copy answered after all) end the wait with that value; closing the window gives 0.
int waitForRunningCopy(const std::function<int()>& check);

}  // namespace halvex::ui
