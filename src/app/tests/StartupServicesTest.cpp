#include "app/StartupProperties.h"

#include "framework/UsageReporter.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "QStringPrinter.h"

namespace harlo {
namespace {

TEST(StartupProperties, CwdOnStartIsTheCurrentFolder) {
    QTemporaryDir folder;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    SetCwdOnStart(*QCoreApplication::instance());
    ASSERT_TRUE(QDir::setCurrent(old));
    EXPECT_EQ(QCoreApplication::instance()->property("cwd_on_start").toString(),
              QDir(folder.path()).canonicalPath());
}

TEST(StartupProperties, ProcTempDirLivesAsLongAsItsOwner) {
    QString path;
    {
        const auto folder = SetUpProcTempDir(*QCoreApplication::instance());
        ASSERT_TRUE(folder->isValid());
        path = QCoreApplication::instance()->property("proc_temp_dir").toString();
        EXPECT_EQ(path, folder->path());
        EXPECT_TRUE(QDir(path).exists());
        QFile file(path + "/left.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QDir(path).exists());
}

TEST(StartupProperties, ProcTempDirFallsBackToTheSystemTemporaryFolder) {
    // A plain file as the temporary folder: nothing can be made below it.
    QTemporaryDir scratch;
    const QString notAFolder = scratch.filePath("plain-file");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    const auto folder = SetUpProcTempDir(*QCoreApplication::instance());
    const QString fallback = QDir::tempPath();
    qputenv("TMPDIR", old);
    EXPECT_FALSE(folder->isValid());
    EXPECT_EQ(fallback, QFileInfo(notAFolder).canonicalFilePath());
    EXPECT_EQ(QCoreApplication::instance()->property("proc_temp_dir").toString(), fallback);
}

TEST(VersionTexts, ProgramTextsAndBuildTextShape) {
    EXPECT_EQ(ProgramVersion(), "4.200.15");
    EXPECT_EQ(ProgramLongName(), "Harlo Link Workbench");
    const QRegularExpression form(
        "^external build: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} UTC ([0-9a-f]{7,}|unknown)$");
    EXPECT_TRUE(form.match(BuildString()).hasMatch()) << BuildString().toStdString();
    // The build tag takes the third and sixth blank-separated words: date and revision.
    const QStringList words = BuildString().split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(words.size(), 6);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(words[2]).hasMatch());
}

}  // namespace
}  // namespace harlo
