#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/authentication/authentication_cubit.h"
#include "ui/navigation/route_stack.h"

class QScrollArea;

namespace halvex::ui {

// The invitation to sign in: a paragraph and a "Log in / Sign up" row that opens "/login".
// Empty while the cloud connection is off, and for good in a build without the cloud.
class AuthenticationSection final : public QWidget {
  Q_OBJECT
public:
  AuthenticationSection(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                        bool cloudSupported, Stream<bool> cloudConnectionEnabled, RouteStack* navigator,
                        QWidget* parent = nullptr);
  ~AuthenticationSection() override;
  bool isCloudUsageEnabled() const { return enabled_; }
  QWidget* invitationRow() const { return row_; }

private:
  void setEnabledFlag(bool enabled);

  QWidget* body_ = nullptr;
  QWidget* row_ = nullptr;
  bool enabled_ = false;
  Subscription cloudConnection_;
};

// Whether the build supports the cloud (its app configuration); false without one.
bool cloudSupportedOfLocator();
// The invitation as the program shows it: cloud support and the cloud connection setting of the
// service locator.
AuthenticationSection* authenticationSectionOfLocator(const ui_library::Theme& theme,
                                                      std::shared_ptr<const l10n::AppLocalizations> texts,
                                                      RouteStack* navigator);

// Lays its children out one below the other and moves the last one down to the bottom of the
// visible area (the window's height less header and navigation bar) when they all fit.
class AuthenticationLayout final : public QWidget {
  Q_OBJECT
public:
  explicit AuthenticationLayout(std::vector<QWidget*> children, QWidget* parent = nullptr);
  // The window height less the 56 of the header and the 56 of the navigation bar.
  static double visibleHeightOf(double windowHeight) { return windowHeight - 56 - 56; }
  // Each child's y for a width and a visible height; the last entry is the layout's height.
  std::vector<int> placements(int width, double visibleHeight) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Places the children again (a child changed its height).
  void relayout();

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  double visibleHeight() const;
  std::vector<QWidget*> children_;
};

// Content for a signed-in user; otherwise the same content with the sign-in invitation below it.
class AuthenticationWrapper final : public QWidget {
  Q_OBJECT
public:
  using SectionFactory = std::function<QWidget*()>;
  using ContentFactory = std::function<QWidget*()>;
  AuthenticationWrapper(std::shared_ptr<AuthenticationCubit> authentication, ContentFactory content,
                        SectionFactory section, QWidget* parent = nullptr);
  ~AuthenticationWrapper() override;
  bool showsInvitation() const { return showsInvitation_; }
  QScrollArea* scrollArea() const { return scroll_; }

private:
  void rebuild(bool authenticated);

  ContentFactory content_;
  SectionFactory section_;
  QScrollArea* scroll_ = nullptr;
  bool showsInvitation_ = false;
  bool built_ = false;
  Subscription states_;
};

}  // namespace halvex::ui
