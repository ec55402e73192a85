#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/error_log/error_log_handler.h"

class QPlainTextEdit;

namespace halvex::ui {

// The log text in the app's modal frame (desktop widths): selectable, at least 480 square.
class ErrorLogModal final : public QWidget {
  Q_OBJECT
public:
  ErrorLogModal(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const std::string& log,
                std::function<void()> onClose, QWidget* parent = nullptr);
  QPlainTextEdit* text() const { return text_; }

private:
  QPlainTextEdit* text_;
};

// The log as a page (narrower windows): logo header, title, the text scrolled to its end, and a
// footer whose back button closes it. The file path is not shown.
class ErrorLogScreen final : public QWidget {
  Q_OBJECT
public:
  ErrorLogScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const ErrorLogData& data,
                 std::function<void()> onClose, QWidget* parent = nullptr);
  QPlainTextEdit* text() const { return text_; }

private:
  QPlainTextEdit* text_;
};

}  // namespace halvex::ui
