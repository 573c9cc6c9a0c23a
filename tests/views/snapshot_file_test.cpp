// The snapshot file (--snapshot): the window's picture of each tick it is
// shown, and a failure to write it said once until a write succeeds again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "BlankSnapshot.h"
#include "PictureRender.h"
#include "SamePicture.h"
#include "SnapshotFileView.h"

namespace {

// What was written to a temporary FILE so far.
std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(SnapshotFileView, WritesTheShownPhasesPictureAndSaysAFailureOnceUntilAWriteSucceeds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  // A folder that is not there yet: every write fails until it is made.
  const QString folder = dir.filePath("later");
  const QString path = folder + "/sign.png";
  SnapshotFileView view(path, err);
  EngineSnapshot snapshot = BlankSnapshot(96, 10, 1);
  snapshot.ledsA[0] = 1;  // one red LED in phase A, the phase shown first
  snapshot.flashPhase = 1;

  view.Show(snapshot);
  view.Show(snapshot);
  const std::string message = "signview: cannot write " + path.toStdString() + ": ";
  EXPECT_EQ(Count(Written(err), message), 1u) << Written(err);

  ASSERT_TRUE(QDir().mkpath(folder));
  view.Show(snapshot);
  const QImage written(path);
  ASSERT_FALSE(written.isNull());
  EXPECT_TRUE(SamePicture(RenderPicture(snapshot, true), written));
  // Phase A was shown: the picture differs from phase B's.
  EXPECT_FALSE(SamePicture(RenderPicture(snapshot, false), written));

  // Failing again after a success is said again.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  view.Show(snapshot);
  EXPECT_EQ(Count(Written(err), message), 2u) << Written(err);
  std::fclose(err);
}

}  // namespace
