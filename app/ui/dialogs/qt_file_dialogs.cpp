#include "ui/dialogs/qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include "shared/ioc/service_provider.h"

namespace halvex::ui {

std::string nameFilterOf(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return {};
  std::string filter = "Files (";
  for (size_t i = 0; i < extensions.size(); ++i) filter += (i ? " *." : "*.") + extensions[i];
  return filter + ")";
}

QCoro::Task<std::optional<std::string>> QtFileDialogs::openFile(std::vector<std::string> extensions) {
  auto path = QFileDialog::getOpenFileName(QApplication::activeWindow(), {}, {},
                                           QString::fromStdString(nameFilterOf(extensions)));
  if (path.isEmpty()) co_return std::nullopt;
  co_return path.toStdString();
}

QCoro::Task<std::optional<std::string>> QtFileDialogs::saveFile(std::vector<std::string> extensions, std::string title,
                                                                std::string proposedName) {
  auto path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(title),
                                           QString::fromStdString(proposedName),
                                           QString::fromStdString(nameFilterOf(extensions)));
  if (path.isEmpty()) co_return std::nullopt;
  co_return path.toStdString();
}

QCoro::Task<std::vector<std::string>> QtFileDialogs::openFiles(std::vector<std::string> extensions) {
  std::vector<std::string> paths;
  for (const auto& path : QFileDialog::getOpenFileNames(QApplication::activeWindow(), {}, {},
                                                        QString::fromStdString(nameFilterOf(extensions))))
    paths.push_back(path.toStdString());
  co_return paths;
}

void addFileDialogs(ioc::ServiceCollection& services) {
  auto instance = std::make_shared<QtFileDialogs>();
  services.addSingletonFactory<files::FileDialogs>([instance] { return instance; });
}

}  // namespace halvex::ui
