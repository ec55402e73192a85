/*
 * Runs the gallery program as a separate process and judges it by its exit code and the files it
 * leaves. The first test splits the rendering over several processes that write to one folder,
 * then compares that folder with the list of shots planned in this process. The second checks that
 * bad command lines are refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "ui_gallery/gallery.h"

namespace halvex::gallery {
namespace {

TEST(UiGalleryTest, ProgramRendersOnePictureForEveryComponentState) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Four processes share the work, as a developer would run it; together they must leave
  // exactly the gallery one process leaves.
  constexpr int kShards = 4;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Qt's offscreen platform draws without a display, so the test also runs on a machine that has
  // none.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // A QProcess can be neither copied nor moved, so the vector holds pointers.
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int shard = 0; shard < kShards; ++shard) {
    auto& program = programs.emplace_back(std::make_unique<QProcess>());
    program->setProcessEnvironment(environment);
    // Returns without waiting for the program to end, so all shards are under way before the loop
    // below waits for the first.
    program->start(QStringLiteral(HALVEX_UI_GALLERY_PROGRAM),
                   {folder.path(), QStringLiteral("--shard=%1/%2").arg(shard).arg(kShards)});
  }
  for (auto& program : programs) {
    // -1 means no time limit, as rendering may take long.
    ASSERT_TRUE(program->waitForFinished(-1));
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
  }

  const std::vector<GalleryShot> shots = plannedShots();
  // With no shots planned, the loops below would check nothing and pass.
  ASSERT_FALSE(shots.empty());
  QSet<QString> components;
  for (const GalleryShot& shot : shots) {
    components.insert(shot.component);
    // The image is null if the file is missing or cannot be decoded, so one check covers both.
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
        // A set drops duplicates: two shots with the same state and width class would leave it
        // smaller than the count.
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

TEST(UiGalleryTest, RefusesAMissingFolderOrABadShard) {
  // In order: no arguments, a shard without a folder, an index equal to the count (two shards are
  // 0 and 1), a count of zero, a shard that is not numeric, and one argument too many.
  const std::vector<QStringList> cases = {
      {},
      {QStringLiteral("--shard=0/2")},
      {QStringLiteral("out"), QStringLiteral("--shard=2/2")},
      {QStringLiteral("out"), QStringLiteral("--shard=0/0")},
      {QStringLiteral("out"), QStringLiteral("--shard=a/b")},
      {QStringLiteral("out"), QStringLiteral("extra")},
  };
  for (const QStringList& arguments : cases) {
    QProcess program;
    program.start(QStringLiteral(HALVEX_UI_GALLERY_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForFinished(60000));
    // Exit code 2 marks a refused command line, whereas a successful rendering ends with 0.
    EXPECT_EQ(program.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
  }
}

}  // namespace
}  // namespace halvex::gallery
