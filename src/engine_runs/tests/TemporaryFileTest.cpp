/*
 * Checks where temporary files and folders are created and when they disappear. The place depends
 * on the application's proc_temp_dir property, which the tests point at a fresh folder or clear.
 * Relative names go into that folder, or into the system one when the property is unset.
 */
#include "TestSupport.h"

#include "engine_runs/TemporaryFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace harlo {
namespace {

TEST(TemporaryFile, RelativeTemplatesLandInTheProcessFolder) {
    test::ProcTempDir temp;
    TemporaryFile bare("script_XXXXXX.sh");
    ASSERT_TRUE(bare.open());
    EXPECT_EQ(QFileInfo(bare.fileName()).absolutePath(),
              QFileInfo(temp.dir.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(bare.fileName()).fileName().startsWith("script_"));

    // An absolute template keeps its own folder even while proc_temp_dir is set.
    QTemporaryDir elsewhere;
    TemporaryFile absolute(elsewhere.path() + "/abs_XXXXXX");
    ASSERT_TRUE(absolute.open());
    EXPECT_EQ(QFileInfo(absolute.fileName()).absolutePath(),
              QFileInfo(elsewhere.path()).absoluteFilePath());
}

TEST(TemporaryDir, TwoFoldersDifferAndGoWithTheirObject) {
    test::ProcTempDir temp;
    QCoreApplication::setApplicationName("harlo");
    QString firstPath;
    {
        TemporaryDir first;
        TemporaryDir second;
        ASSERT_TRUE(first.isValid());
        ASSERT_TRUE(second.isValid());
        EXPECT_NE(first.path(), second.path());
        for (const TemporaryDir* d : {&first, &second}) {
            EXPECT_EQ(QFileInfo(d->path()).absolutePath(),
                      QFileInfo(temp.dir.path()).absoluteFilePath());
            EXPECT_TRUE(QFileInfo(d->path()).fileName().startsWith("harlo"));
        }
        firstPath = first.path();
        // A file inside makes the folder non-empty, so its removal at the end of the block has to
        // include the content.
        QFile script(firstPath + "/submit.sh");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("echo\n");
    }
    EXPECT_FALSE(QFileInfo::exists(firstPath));
}

TEST(TemporaryFile, WithoutProcessFolderTheSystemTempFolderIsUsed) {
    // The property is shared by the whole process, so its value is kept for restoring.
    const QVariant previous = QCoreApplication::instance()->property("proc_temp_dir");
    QCoreApplication::instance()->setProperty("proc_temp_dir", QVariant());
    const QString placed = PlaceInProcessTempDir("file4copy");
    TemporaryFile file("file4copyXXXXXX");
    const bool opened = file.open();
    // Restored before the checks, because a failing ASSERT_TRUE returns from the test at once and
    // would skip it.
    QCoreApplication::instance()->setProperty("proc_temp_dir", previous);
    EXPECT_EQ(placed, QDir::tempPath() + "/file4copy");
    ASSERT_TRUE(opened);
    EXPECT_EQ(QFileInfo(file.fileName()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
}

}  // namespace
}  // namespace harlo
