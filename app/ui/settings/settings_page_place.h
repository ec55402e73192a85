#pragma once
#include <QObject>

#include <memory>

class QScrollArea;

namespace halvex::ui {

class SettingsScreen;

// Where the settings page stands: the card at the top of its view (by its place in the page, which
// stays the same when a card shows or hides itself) and how far the view begins below that card's
// top. A page built anew for another language opens where the old one stood.
struct SettingsPagePlace {
  int card = -1;  // none yet: the page's top
  int offset = 0;
};

// Keeps a settings page at its place: while the page is still being laid out (cards showing
// themselves above) it goes back there, until the user scrolls; otherwise the place follows the view.
class SettingsPagePlaceKeeper final : public QObject {
public:
  SettingsPagePlaceKeeper(SettingsScreen* page, std::shared_ptr<SettingsPagePlace> place);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void update();
  void hold();
  void note();

  QWidget* column_;
  QScrollArea* scroll_;
  // Compared only: the filter sees them while they are being destroyed.
  const QObject* viewport_;
  const QObject* bar_;
  std::shared_ptr<SettingsPagePlace> place_;
  bool holding_;
  bool placing_ = false;
};

}  // namespace halvex::ui
