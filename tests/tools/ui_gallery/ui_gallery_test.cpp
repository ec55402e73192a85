#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

TEST(UiGalleryTest, ProgramRendersOnePictureForEveryComponentState) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(HALVEX_UI_GALLERY_PROGRAM), {folder.path()});
  ASSERT_TRUE(program.waitForFinished(600000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

  const std::vector<GalleryShot> shots = plannedShots();
  ASSERT_FALSE(shots.empty());
  QSet<QString> components;
  for (const GalleryShot& shot : shots) {
    components.insert(shot.component);
    const QImage picture(QDir(folder.path()).filePath(shot.fileName()));
    EXPECT_FALSE(picture.isNull()) << shot.fileName().toStdString();
    EXPECT_GT(picture.width(), 16) << shot.fileName().toStdString();
  }
  // Each component names its states once: one picture each.
  for (const QString& component : components) {
    QSet<QString> states;
    int shotsOfComponent = 0;
    for (const GalleryShot& shot : shots)
      if (shot.component == component) {
        states.insert(shot.state + QLatin1Char('/') + shot.widthClass);
        ++shotsOfComponent;
      }
    EXPECT_EQ(states.size(), shotsOfComponent) << component.toStdString();
  }
  QFile index(QDir(folder.path()).filePath(QStringLiteral("index.html")));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(index.readAll());
  for (const GalleryShot& shot : shots) EXPECT_TRUE(html.contains(shot.fileName())) << shot.fileName().toStdString();
  // Nothing else but the planned pictures and the index.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), static_cast<qsizetype>(shots.size()) + 1);
}

TEST(UiGalleryTest, RefusesAMissingFolderArgument) {
  QProcess program;
  program.start(QStringLiteral(HALVEX_UI_GALLERY_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 2);
}

}  // namespace
}  // namespace halvex::gallery
