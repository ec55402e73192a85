/*
 * Turns report states into screens and passes the user's actions back to the cubit.
 * midReportScreen chooses the page by the state's screen: forms are made of section cards,
 * pictures of cards with a fading image and a comment field. MidReportView wires the actions,
 * gives follow the builder together with onlyCommentsChanged, and in react handles what outlives a
 * single screen: the toasts, the success hook and the one-time opening of the PDF.
 */
#include "ui/workflows/mid/mid_report_view.h"

#include <cmath>

#include <QPainter>
#include <QPointer>

#include "application/report/report_file.h"
#include "application/workflows/mid/mid_report_content.h"
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/message_dialog.h"
#include "ui/device_view/parameter_list.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/services/translated_string_extension.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::mid {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

// The section as the report started, against which the cards mark what was changed.
const SectionUiModel* referenceSection(const MidReportState& state, bool additional, size_t index) {
  const auto& model = state.device.referenceProfileUiModel;
  if (!model || !model->midReportUiModel || !state.reportTemplate) return nullptr;
  const auto* definition = contentDefinitionOf(*model->midReportUiModel, *state.reportTemplate);
  if (!definition) return nullptr;
  const auto& sections = additional ? definition->additionalInformationSections : definition->informationSections;
  // The reference model was built from another configuration and may have fewer sections; the card
  // then simply gets no reference.
  return index < sections.size() ? &sections[index] : nullptr;
}

QWidget* informationSections(const Theme& theme, const l10n::AppLocalizations& t, const MidReportState& state,
                             bool additional, const MidReportActions& actions) {
  std::vector<QWidget*> cards;
  const auto& model = state.device.profileUiModel;
  // An empty column is returned in place of null, so the page still gets a widget to lay out.
  if (!model || !model->midReportUiModel || !state.reportTemplate) return column(cards);
  const auto* definition = contentDefinitionOf(*model->midReportUiModel, *state.reportTemplate);
  if (!definition) return column(cards);
  const auto& sections = additional ? definition->additionalInformationSections : definition->informationSections;
  for (size_t i = 0; i < sections.size(); ++i) {
    const auto& section = sections[i];
    // Sections without parameters give no card, but i still counts them. That keeps the index
    // passed to referenceSection in step with the full list.
    if (section.parameters.empty()) continue;
    SectionCardOptions options;
    options.texts = &t;
    options.onChanged = actions.onPropertyChanged;
    options.reference = referenceSection(state, additional, i);
    // The records remembered for the section are offered on its first parameter.
    if (actions.autofillForSection && section.title && section.title->name)
      if (auto remembered = actions.autofillForSection(*section.title->name))
        for (const auto& [value, ignored] : *remembered) options.autofillOptions.push_back({ui::qtext(value)});
    cards.push_back(sectionCard(theme, section, actions.unitSettings, options));
  }
  return column(cards);
}

}  // namespace

double pictureAspectRatio(int windowWidth) {
  // A card 400 wide gets a picture area 225 high in a landscape tablet window and 320 high in the
  // others.
  return screenTypeOf(windowWidth) == ScreenType::tabletLandscape ? 16.0 / 9.0 : 1.25;
}

namespace {

// The picture at the card's width, as high as the window's width class gives it: it shrinks with
// a narrow dialog instead of pushing the card wider than the dialog. It fades in as it arrives.
class CardPicture final : public QWidget {
public:
  explicit CardPicture(QImage image) : image_(std::move(image)) {
    setObjectName("midReportPicture");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Together with hasHeightForWidth this tells the layout that the height has to be worked out
    // from the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(1000);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      opacity_ = value.toDouble();
      // The opacity is also kept as a dynamic property, so it can be read from outside without
      // knowing this class.
      setProperty("opacity", opacity_);
      update();
    });
    // Gives the property its starting value of 0 before the fade has run.
    setProperty("opacity", opacity_);
  }
  QSize sizeHint() const override { return {400, heightForWidth(400)}; }
  // The small minimum lets the card shrink with its dialog: at 80 wide it asks for 64 high, or 45
  // in a landscape tablet window.
  QSize minimumSizeHint() const override { return {80, heightForWidth(80)}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The ratio depends on the window's width but the height on the card's own. A card 333 wide at
    // ratio 1.25 gives 266.4, rounded to 266.
    return static_cast<int>(std::lround(width / pictureAspectRatio(ui::windowWidthOf(this))));
  }
  const QImage& image() const { return image_; }

protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // The final window is known only when the widget is shown inside it, so the filter is
    // installed here. If the widget has moved to another window since the last show, the filter
    // moves along.
    if (watched_ != window()) {
      if (watched_) watched_->removeEventFilter(this);
      watched_ = window();
      watched_->installEventFilter(this);
      ratio_ = pictureAspectRatio(ui::windowWidthOf(this));
    }
    // Zero opacity means that the fade has not run yet, so showing the widget again after a hide
    // does not repeat it.
    if (fade_.state() == QAbstractAnimation::Stopped && opacity_ == 0.0) fade_.start();
  }
  // The layout keeps heights by width: a window that changes its width class asks again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::Resize) {
      const double ratio = pictureAspectRatio(ui::windowWidthOf(this));
      // Both values come from the same two constants, so an exact comparison is enough. Resizes
      // within a width class cause no new layout request.
      if (ratio != ratio_) {
        ratio_ = ratio;
        updateGeometry();
      }
    }
    // The result of the base class lets the resize go on to the window, which must still handle
    // it.
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fitted without distortion and centred: an 800 by 600 image in a widget of 400 by 320 is
    // drawn 400 by 300, with 10 pixels free above and below.
    const QSize shown = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, image_);
  }

private:
  QImage image_;
  QVariantAnimation fade_;
  double opacity_ = 0.0;
  double ratio_ = 0.0;
  // Becomes null by itself when the window is destroyed, so showEvent does not touch a dead window
  // when it removes the filter.
  QPointer<QWidget> watched_;
};

// None when the picture cannot be decoded.
QWidget* pictureOf(const report::MidReportPicture& picture) {
  // Read from disk whenever the cards are built. A missing file gives a null image just like one
  // that cannot be decoded.
  QImage image(QString::fromStdString(picture.file));
  if (image.isNull()) return nullptr;
  return new CardPicture(std::move(image));
}

QWidget* pictureCards(const Theme& theme, const l10n::AppLocalizations& t, const MidReportState& state,
                      const MidReportActions& actions) {
  std::vector<QWidget*> cards;
  for (size_t i = 0; i < state.pictures.size(); ++i) {
    const auto& picture = state.pictures[i];
    std::vector<QWidget*> parts;
    // The heading sits inside the first card and not above the list, so it appears once.
    if (i == 0) parts.push_back(titleText(theme, str(t.pictures())));
    // A picture already flagged is not read again; it goes straight to the error card.
    QWidget* shown = picture.invalid ? nullptr : pictureOf(picture);
    if (!shown) {
      // Only a newly found bad picture is reported. The report sets invalid, so the next build
      // skips this branch and the cycle of report and rebuild ends.
      if (!picture.invalid && actions.onPictureInvalid)
        // Reported after this screen is built: the report gives a new state and a new screen.
        QTimer::singleShot(0, [report = actions.onPictureInvalid, i] { report(i); });
      parts.push_back(messageScreen(theme, MessageKind::error, str(t.invalidPicture()),
                                    {str(t.pictureWillNotBeIncludedInReport())}));
    } else {
      parts.push_back(shown);
      CommentInputFieldOptions comment;
      // Brings the typed comment back when the cards are built again, for instance after another
      // picture was flagged.
      comment.initialText = ui::qtext(picture.comment);
      comment.hintText = ui::qtext(t.textHere());
      comment.maxLength = 100;
      if (actions.onPictureCommentChanged)
        comment.onChanged = [report = actions.onPictureCommentChanged, i](const QString& text) {
          // The index was captured by value, so each field reports for its own picture after the
          // loop has ended.
          report(text.toStdString(), i);
        };
      auto* field = new CommentInputField(theme, comment);
      field->setObjectName("pictureComment");
      parts.push_back(field);
    }
    cards.push_back(outlinedCard(theme, column(parts, 8)));
  }
  return column(cards);
}

}  // namespace

// Recognises the step between two states that differ at most in the comments. The input fields
// already hold that text, so building new cards would only take the field away from the user who
// is typing in it.
bool onlyCommentsChanged(const MidReportState& before, const MidReportState& after) {
  if (before.screen != MidReportScreen::pictures || after.screen != MidReportScreen::pictures) return false;
  if (before.picking || after.picking || before.pictures.size() != after.pictures.size()) return false;
  // A toast flag on either side rules the shortcut out, both when it is raised and when it is
  // cleared again.
  if (after.moreThanFivePicturesSelected || after.picturesCouldNotBePicked || before.moreThanFivePicturesSelected ||
      before.picturesCouldNotBePicked)
    return false;
  // The file and the invalid flag decide what a card contains, so a difference in either needs new
  // cards.
  for (size_t i = 0; i < after.pictures.size(); ++i)
    if (before.pictures[i].file != after.pictures[i].file || before.pictures[i].invalid != after.pictures[i].invalid)
      return false;
  return true;
}

// Builds a new widget tree from the state alone and keeps nothing between calls; handlers take
// copies of what they need.
QWidget* midReportScreen(const Theme& theme, const l10n::AppLocalizations& t, const MidReportState& state,
                         const MidReportActions& actions) {
  const std::string continueText = str(t.continueAction());
  switch (state.screen) {
    case MidReportScreen::selectTemplate: {
      // The templates as a list in a card labelled with the report language: a row each, with
      // dividers between them.
      auto* list = new QWidget;
      auto* rows = new QVBoxLayout(list);
      rows->setContentsMargins(0, 0, 0, 0);
      rows->setSpacing(0);
      const auto& model = state.device.profileUiModel;
      if (model && model->midReportUiModel) {
        const auto& templates = model->midReportUiModel->templates;
        for (size_t i = 0; i < templates.size(); ++i) {
          // A divider goes before each row except the first, so three templates get two dividers.
          if (i > 0) rows->addWidget(divider());
          ListItemOptions row;
          // An unknown icon name falls back to the list icon.
          row.leading = new HalvexIcon(HalvexIcons::iconDataFromValue("meterActivationReport").value_or(HalvexIcons::list), 24);
          row.title = ui::qtext(ui::translate(templates[i].name, t));
          row.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24);
          // The template is copied into the handler, because the model it comes from can be
          // replaced by a later state while the row still exists.
          row.onTap = [actions, reportTemplate = templates[i]] {
            if (actions.onTemplateSelected) actions.onTemplateSelected(reportTemplate);
          };
          auto* item = new ListItem(theme, row);
          item->setObjectName("midReportTemplate");
          rows->addWidget(item);
        }
      }
      // There is no continue button: tapping a row both chooses the template and moves on.
      return page(theme, column({new LabeledCard(theme, ui::qtext(t.reportLanguage()), list, nullptr, std::nullopt)}), {},
                  actions.onBack);
    }
    case MidReportScreen::information:
      // The false selects the sections of the information step; the additional information page
      // below passes true and otherwise works the same way.
      return page(theme, informationSections(theme, t, state, false, actions),
                  {primary(theme, continueText, actions.onContinue)}, actions.onBack);
    case MidReportScreen::selectPictures: {
      // The meter, square, at most 512 high and gone in a window too low for it.
      auto* device = ui::workflows::workflowPicture(
          [](QSize fits) {
            // The shorter side decides: in a space of 512 by 300 the picture is 300 by 300.
            const int side = std::min(fits.width(), fits.height());
            return new ui::AssetPicture("MID_Device.svg", QSize(side, side));
          },
          QSize(512, 512), "MID_Device");
      return page(theme,
                  column({titleText(theme, str(t.selectPictures())), bodyText(theme, str(t.selectPicturesText())), device}),
                  {secondary(theme, str(t.pictures()), actions.onSelectPictures), primary(theme, continueText, actions.onContinue)},
                  actions.onBack);
    }
    case MidReportScreen::pictures: {
      // While the picker is open the picture list is still empty, so a progress message is shown
      // with back as the only way on.
      if (state.picking) return page(theme, messageScreen(theme, MessageKind::progress, str(t.pictures()), {}), {}, actions.onBack);
      return page(theme, pictureCards(theme, t, state, actions), {primary(theme, continueText, actions.onContinue)},
                  actions.onBack);
    }
    case MidReportScreen::additionalInformation:
      return page(theme, informationSections(theme, t, state, true, actions),
                  {primary(theme, str(t.generateReport()), actions.onGenerateReport)}, actions.onBack);
    case MidReportScreen::creatingReport:
      // The 20 only fills the text; no time limit is tied to it here.
      return page(theme,
                  messageScreen(theme, MessageKind::progress, str(t.creatingReport()), {t.dataProcessingCanTakeUpToXSeconds(20)}),
                  {}, actions.onBack);
    case MidReportScreen::error: {
      // The cubit's side supplies only a key, and the translation is chosen here. The last branch
      // takes the general key, so a new key needs a branch of its own or it shows the general
      // text.
      const auto key = errorMessageKey(state.failure);
      const std::string message = key == "loggedOutDuringWorkflow"       ? str(t.loggedOutDuringWorkflow())
                                  : key == "halvexCloudUnderMaintenance" ? str(t.halvexCloudUnderMaintenance())
                                  : key == "cloudCouldNotBeReached"      ? str(t.cloudCouldNotBeReached())
                                                                         : str(t.reportCanNotBeUploaded());
      return page(theme, messageScreen(theme, MessageKind::error, str(t.reportCouldNotBeGenerated()), {message}),
                  {primary(theme, str(t.retry()), actions.onRetry, state.isQueuing),
                   secondary(theme, str(state.isQueuing ? t.queuing() : t.queue()), actions.onQueue, state.isQueuing)},
                  // What the queueing answers belongs to this screen: no way back until it has.
                  state.isQueuing ? std::function<void()>() : actions.onBack);
    }
    case MidReportScreen::completed: {
      std::vector<std::string> texts{str(t.workflowCompleted())};
      // The user must be able to find the PDF again, also when no program opens it.
      if (state.reportFile) texts.push_back(str(t.reportSavedIn(state.reportFile->parent_path().string())));
      // No key means that the report was downloaded, and the texts above are then enough.
      if (const auto key = completedMessageKey(state)) {
        texts.push_back(*key == "reportCreatedButCloudUnderMaintenance" ? str(t.reportCreatedButCloudUnderMaintenance())
                        : *key == "reportCreatedButProblemWithDownload" ? str(t.reportCreatedButProblemWithDownload())
                                                                        : str(t.reportWillBeAddedToOutbox()));
      }
      // Without a back action, Finish is the way out of the completed workflow.
      return page(theme, messageScreen(theme, MessageKind::success, str(t.success()) + "!", texts),
                  {primary(theme, str(t.finish()), actions.onFinish)}, {});
    }
  }
  // Each screen value returns above; this is for a value outside the enum, so that the caller
  // still gets a widget.
  return new QWidget;
}

MidReportView::MidReportView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                             std::shared_ptr<MidReportCubit> cubit, std::function<void()> close, MidReportViewHooks hooks,
                             QWidget* parent)
    : StateView(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), hooks_(std::move(hooks)),
      questions_(this, theme) {
  // The raw pointer is enough for handlers on the view's own widgets, as the view shares ownership
  // of the cubit through cubit_.
  auto* c = cubit_.get();
  MidReportActions actions;
  // Widget handlers are plain callbacks, so the cubit's coroutines are started here without being
  // waited for; their results arrive as new states.
  actions.onTemplateSelected = [c](const MidReportTemplateUiModel& t) { fireAndForget(c->onTemplateSelected(t)); };
  actions.onPropertyChanged = [c](const DisplayParameter& p, const std::string& v) { c->onPropertyChanged(p, v); };
  // What is typed into a field but not yet confirmed is taken first: the report holds what the
  // user typed. A field that refuses its text stays open with its hint, and the screen stays.
  actions.onContinue = [this, c] {
    if (takeOpenEntries()) fireAndForget(c->onContinue());
  };
  actions.onSelectPictures = [c] { fireAndForget(c->onSelectPictures()); };
  actions.onGenerateReport = [this, c] {
    if (takeOpenEntries()) fireAndForget(c->onGenerateReport());
  };
  actions.onRetry = [c] { fireAndForget(c->onRetry()); };
  actions.onQueue = [c] { fireAndForget(c->onQueue()); };
  // Back from the templates leaves the workflow: edits made since are asked about first.
  actions.onBack = [this, c, close] {
    const bool leaves = c->state().screen == MidReportScreen::selectTemplate;
    // The question appears only when the step leaves the workflow and something would be lost;
    // going back between screens keeps the edits in the device state.
    questions_.leaveAsking(leaves && c->hasUnsavedChanges(), *texts_, [c, close] {
      // onBack returns false from the template screen only, after it has sent the cancelled event,
      // and then the view is closed.
      if (!c->onBack() && close) close();
    });
  };
  actions.onFinish = close;
  actions.onPictureCommentChanged = [c](const std::string& text, size_t index) { c->onPictureCommentChanged(text, index); };
  // The report of a bad picture comes from a timer without a receiver, which can fire after the
  // view and its cubit are gone. A weak pointer lets it end quietly then.
  std::weak_ptr<MidReportCubit> weak = cubit_;
  actions.onPictureInvalid = [weak](size_t index) {
    if (auto s = weak.lock()) s->onPictureInvalid(index);
  };
  actions.autofillForSection = [c](const std::string& section) { return c->getAutofillForSection(section); };
  actions.unitSettings = cubit_->unitSettings();
  follow<MidReportState>(
      *cubit_, [theme, texts = texts_, actions](const MidReportState& state) { return midReportScreen(theme, *texts, state, actions); },
      onlyCommentsChanged);
  // Handles the state the cubit is in already, while the listener below takes care of the ones
  // that follow.
  react(cubit_->state());
  reactions_ = cubit_->stream().listen([this](const MidReportState& state) { react(state); });
}

MidReportView::~MidReportView() {
  // The listener calls into this object, so it is cancelled before anything else is taken down.
  reactions_.cancel();
  // This toast is shown with a time of one day and would otherwise outlast the view it belongs to.
  if (queueToast_) queueToast_->remove();
}

bool MidReportView::takeOpenEntries() {
  // Without a screen there is no field that could hold unconfirmed text.
  if (!screen()) return true;
  // Collected before the first confirm and held by guarded pointers: confirming reports the value,
  // which can lead to a new state and a new screen, and the remaining fields may be deleted on the
  // way.
  std::vector<QPointer<ui::ExpandableInputField>> open;
  for (auto* field : screen()->findChildren<ui::ExpandableInputField*>())
    if (field->isExpanded()) open.emplace_back(field);
  for (auto& field : open)
    if (field) field->confirm();
  // A field that is still expanded has refused its text, which stops the step. One that was
  // deleted meanwhile does not block it.
  for (auto& field : open)
    if (field && field->isExpanded()) return false;
  return true;
}

Toast* MidReportView::pictureToast() const { return pictureToast_ ? pictureToast_->toast() : nullptr; }
Toast* MidReportView::queueToast() const { return queueToast_ ? queueToast_->toast() : nullptr; }
QWidget* MidReportView::notOpenedMessage() const { return notOpened_ && notOpened_->isShown() ? notOpened_->popup() : nullptr; }

void MidReportView::react(const MidReportState& state) {
  const auto& t = *texts_;
  // Each new state takes an earlier queueing toast away; if this state asks for one, it is shown
  // again below.
  if (queueToast_) queueToast_->remove();
  // The picture toasts follow a moment after the screen, and only while the view is there.
  const auto pictureToast = [this](ToastKind kind, QString content) {
    // The kind and text are captured by value, because the state passed to react may be gone when
    // the timer fires.
    QTimer::singleShot(100, this, [this, kind, content] {
      // The toast host is made at first use and then reused, so a later picture message goes
      // through the same one.
      if (!pictureToast_) pictureToast_ = HalvexToast::of(this, theme_);
      ToastContent toast;
      toast.title = ui::qtext(texts_->pictureSelection());
      toast.content = content;
      toast.icon = HalvexIcons::attention;
      toast.onClosePressed = [this] { pictureToast_->remove(); };
      pictureToast_->show(kind, toast, std::nullopt);
    });
  };
  if (state.moreThanFivePicturesSelected) pictureToast(ToastKind::warning, ui::qtext(t.moreThanFivePicturesSelected()));
  if (state.picturesCouldNotBePicked) pictureToast(ToastKind::error, ui::qtext(t.imageCouldNotBeLoaded()));
  if (state.showFailedToQueueToast) {
    if (!queueToast_) queueToast_ = HalvexToast::of(this, theme_);
    ToastContent toast;
    toast.title = ui::qtext(t.failedToQueueReport());
    toast.content = ui::qtext(t.pleaseContactHalvexSupport());
    toast.icon = HalvexIcons::attention;
    toast.onClosePressed = [this] { queueToast_->remove(); };
    ButtonOptions support;
    support.text = ui::qtext(t.connectDeviceNfcContactSupport());
    support.onPressed = hooks_.contactSupport;
    toast.primaryButton = new PrimaryButton(theme_, support);
    // The long time keeps the toast up until it is closed or the next state removes it, so the
    // support button stays within reach.
    constexpr long long kOneDay = 86400;
    queueToast_->show(ToastKind::error, toast, kOneDay);
  }
  // The downloaded report opens once, when the success screen shows it, and only while the file
  // still is a PDF.
  if (state.screen != MidReportScreen::completed) return;
  // The completed state can arrive more than once; succeeded_ keeps the hook to a single call.
  if (!succeeded_ && hooks_.workflowSucceeded) hooks_.workflowSucceeded();
  succeeded_ = true;
  if (!state.reportFile || opened_ == state.reportFile) return;
  // Recorded before the checks below, so a file that fails them is not tried again when the state
  // comes back. A queued report has no file and never gets this far.
  opened_ = state.reportFile;
  if (!hooks_.openFile || !report::isPdfFile(*state.reportFile)) return;
  // The lambda captures nothing and takes what it needs as parameters, which are copied into the
  // coroutine. Captures would be lost with the temporary lambda as soon as the coroutine is
  // suspended.
  fireAndForget([](QPointer<MidReportView> view, QCoro::Task<ReportOpening> opening, std::filesystem::path file) -> QCoro::Task<void> {
    const auto outcome = co_await std::move(opening);
    // The guarded pointer is null if the view was closed while the file was opening, and there is
    // then no place for the message.
    if (view && outcome != ReportOpening::opened) view->showNotOpened(outcome, file);
  }(this, hooks_.openFile(*state.reportFile), *state.reportFile));
}

void MidReportView::showNotOpened(ReportOpening opening, const std::filesystem::path& file) {
  ui::showNotOpened(notOpened_, this, theme_, *texts_, opening, ui::OpenedThing::pdfFile, QString::fromStdString(file.string()));
}

}  // namespace halvex::mid
