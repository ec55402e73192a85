/*
 * Builds two views of a log, a modal frame and a full page. Both take their text box from
 * logText() and pass onClose on to the frame or footer around it, so what closing does is up to
 * the caller. The widgets are created once, in the constructors, from the log given there.
 */
#include "ui/error_log/error_log_views.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "halvex_ui_library/headers/mobile_header.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// The box is created without a parent and must be placed in a widget or layout that takes
// ownership.
QPlainTextEdit* logText(const Theme& theme, const std::string& log) {
  auto* text = new QPlainTextEdit(qtext(log));
  text->setObjectName("errorLogText");
  text->setReadOnly(true);
  // Has to follow setReadOnly(), which sets the interaction flags itself and would replace these.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setFrameShape(QFrame::NoFrame);
  QFont font = text->font();
  // The size is cut to whole pixels, so 12.5 becomes 12; without a theme size the widget's own
  // font size stays.
  if (theme.textTheme.bodySmall.size) font.setPixelSize(int(*theme.textTheme.bodySmall.size));
  text->setFont(font);
  return text;
}

}  // namespace

ErrorLogModal::ErrorLogModal(const Theme& theme, const l10n::AppLocalizations& t, const std::string& log,
                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), text_(logText(theme, log)) {
  setObjectName("errorLogModal");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ModalOptions options;
  options.title = qtext(t.errorLog());
  options.onClose = onClose;
  // Close and back lead to the same handler, which is why onClose is copied and not moved.
  options.onBack = onClose;
  options.body = text_;
  options.minWidth = 480;
  options.maxWidth = 720;
  options.minHeight = 480;
  layout->addWidget(new Modal(theme, options));
}

ErrorLogScreen::ErrorLogScreen(const Theme& theme, const l10n::AppLocalizations& t, const ErrorLogData& data,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), text_(logText(theme, data.logsOnErrorLogScreen)) {
  setObjectName("errorLogScreen");
  // A plain child widget does not fill its background by itself; with this on, the Window colour
  // set below covers what lies behind the page.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, theme.colorScheme.surface);
  setPalette(p);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new MobileHeader(theme, new ConfiguredLogo(true)));
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(24, 24, 24, 12);
  bodyColumn->setSpacing(24);
  bodyColumn->addWidget(new StyledText(qtext(t.errorLog()), theme.textTheme.titleSmall));
  // The stretch factor gives the log the spare height, while the title keeps its own.
  bodyColumn->addWidget(text_, 1);
  column->addWidget(body, 1);
  column->addWidget(new HalvexModalFooter(theme, {}, std::move(onClose)));
  // The newest lines first.
  text_->moveCursor(QTextCursor::End);
  // This moves only the view: the text keeps its order, with its last lines at the bottom.
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

}  // namespace halvex::ui
