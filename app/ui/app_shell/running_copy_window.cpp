/*
 * Puts up a small window while another copy of the program blocks this start, and holds the caller
 * in a local event loop until the wait is decided. A timer polls the caller's check and the window
 * reports a close request; whichever comes first ends the loop and settles the returned number.
 */
#include "ui/app_shell/running_copy_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include "hostlink/user_locale_settings.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/app_shell/unrecoverable_state_app.h"

namespace halvex::ui {
namespace {
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

RunningCopyWindow::RunningCopyWindow(const l10n::AppLocalizations& texts, QWidget* parent) : QWidget(parent) {
  setObjectName("runningCopyWindow");
  setWindowTitle(fromUtf8(texts.runningCopySilentTitle()));
  useLightPalette(*this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  addPlainMessage(*layout, "runningCopy", QStyle::SP_MessageBoxInformation, 48, fromUtf8(texts.runningCopySilentTitle()),
                  fromUtf8(texts.runningCopySilentBody()), this);
  auto* close = new QPushButton(fromUtf8(texts.close()), this);
  connect(close, &QPushButton::clicked, this, &RunningCopyWindow::closeRequested);

  layout->addWidget(close, 0, Qt::AlignCenter);
  setMinimumWidth(420);
  resize(480, sizeHint().height());
}

// Closing from the title bar ends in the same signal as the button. The button only emits it, so
// the window stays up until the waiting function returns.
void RunningCopyWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closeRequested();
}

int waitForRunningCopy(const std::function<int()>& check) {
  const auto system = l10n::Locale::parse(hostlink::UserLocaleSettings().localeName());
  const auto texts = l10n::lookupAppLocalizations(l10n::resolveLocale(system, l10n::allSupportedLocales()));
  RunningCopyWindow window(*texts);
  QEventLoop loop;
  // This variable, not the loop's exit code, is what gets returned; it is still 0 when the window
  // is closed.
  int outcome = 0;
  QObject::connect(&window, &RunningCopyWindow::closeRequested, &loop, [&loop] { loop.exit(0); });
  QTimer poll;
  // Runs on this thread between events, so a slow check also holds up the window. With results 0,
  // 0, 2 the third tick, about 1.5 s in, ends the wait and 2 is returned.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    outcome = check();
    if (outcome != 0) loop.exit(outcome);
  });
  poll.start(500);
  window.show();
  loop.exec();
  return outcome;
}

}  // namespace halvex::ui
