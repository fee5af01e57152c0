/*
 * Checks the start-up helpers that put the start folder and a per-process temporary folder on the
 * application object, the clean-up of such folders left by ended processes, and the version texts.
 * The property tests call a set-up function and read the result back from the one
 * QCoreApplication, so each sets its property anew before looking at it. The current folder and
 * TMPDIR belong to the whole process and are put back before the expectations run. The owner mark
 * ties the tests together: one pins its exact text, and the clean-up test writes marks of that
 * form by hand to decide which folders may go.
 */
#include "app/ProcessFolder.h"
#include "app/StartupProperties.h"
#include "framework/tests/support/Waits.h"

#include "framework/UsageReporter.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    // Moving back before the check shows that the property holds the folder of the time of the
    // call, not the current one.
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
        // The file left inside means that the folder's owner has to remove contents too. Declared
        // after the owner, it is closed before the folder goes.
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
    // Read while TMPDIR still names the plain file; after the restore it would give another path
    // than the one the property has to match.
    const QString fallback = QDir::tempPath();
    qputenv("TMPDIR", old);
    EXPECT_FALSE(folder->isValid());
    EXPECT_EQ(fallback, QFileInfo(notAFolder).canonicalFilePath());
    EXPECT_EQ(QCoreApplication::instance()->property("proc_temp_dir").toString(), fallback);
}

// Field 22 of /proc/<pid>/stat, the start time; read here on its own.
QByteArray StartTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The command name in field 2 may itself hold blanks and parentheses, so counting starts after
    // the last ')'. The first word there is field 3, which makes index 19 field 22.
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(19);
}

TEST(StartupProperties, ProcTempDirCarriesItsOwnersMark) {
    const auto folder = SetUpProcTempDir(*QCoreApplication::instance());
    ASSERT_TRUE(folder->isValid());
    QFile mark(folder->filePath(".harlo-process"));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_EQ(mark.readAll(), QByteArray::number(self) + ' ' + StartTimeOf(self) + ' ' +
                                  QFile::symLinkTarget("/proc/self/ns/pid").toUtf8() + '\n');
}

// Only a folder that is ours and whose owner is surely gone is removed.
TEST(StartupProperties, StaleProcessFoldersOfGoneOwnersAreRemoved) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray ns = QFile::symLinkTarget("/proc/self/ns/pid").toUtf8();
    const qint64 self = QCoreApplication::applicationPid();
    // A process that has ended: its id names nobody (or someone started later).
    QProcess ended;
    ended.start("/bin/true", QStringList());
    ASSERT_TRUE(test::Started(ended));
    const qint64 gone = ended.processId();
    // Waiting for the end also reaps the process; a zombie would still hold its id.
    ASSERT_TRUE(test::Ended(ended));
    const QByteArray goneMark = QByteArray::number(gone) + " 12345 " + ns + "\n";
    QProcess running;
    running.start("/bin/sleep", {"30"});
    ASSERT_TRUE(test::Started(running));
    const qint64 live = running.processId();
    // A folder goes only if name, namespace and owner all agree. The running id with start time 1
    // is removed as reused, yet our own id with the same wrong start time stays. An ended id
    // marked pid:[1] stays, since ids of another namespace say nothing here. "harlo-gone" fails
    // for having four characters after the dash instead of six.
    const struct {
        const char* name;
        QByteArray mark;  // null: no mark
        bool removed;
    } cases[] = {
        {"harlo-gone01", goneMark, true},
        // The id is someone's who started at another time: the owner is gone.
        {"harlo-reused", QByteArray::number(live) + " 1 " + ns + "\n", true},
        {"harlo-alive1", QByteArray::number(live) + ' ' + StartTimeOf(live) + ' ' + ns + "\n",
         false},
        {"harlo-myself", QByteArray::number(self) + " 1 " + ns + "\n", false},
        {"harlo-othrns", QByteArray::number(gone) + " 12345 pid:[1]\n", false},
        {"harlo-nomark", QByteArray(), false},
        {"harlo-garble", "not a mark\n", false},
        {"harlo-gone", goneMark, false},  // not a name of ours
        {"other-gone01", goneMark, false},
    };
    for (const auto& c : cases) {
        // The inner folder keeps each case from being empty, so removal has to be recursive.
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QString(c.name) + "/inner"));
        if (c.mark.isNull()) continue;
        QFile mark(tmp.filePath(QString(c.name) + "/.harlo-process"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write(c.mark);
    }
    // A link of our name to a gone owner's folder elsewhere: neither it nor its target goes.
    QTemporaryDir elsewhere;
    QFile target(elsewhere.filePath(".harlo-process"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(goneMark);
    // Closed by hand because the object lives to the end of the test, and the mark must be on disk
    // before the clean-up looks.
    target.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), tmp.filePath("harlo-linked")));

    const QStringList removed = RemoveStaleProcessFolders(tmp.path());
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(tmp.filePath(c.name)), !c.removed) << c.name;
    // The two are harlo-gone01 and harlo-reused; the count also catches a reported folder that is
    // not in the table, such as the link.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(QFileInfo(tmp.filePath("harlo-linked")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target.fileName()));
    running.kill();
    test::Ended(running);
}

TEST(VersionTexts, ProgramTextsAndBuildTextShape) {
    EXPECT_EQ(ProgramVersion(), "4.200.15");
    EXPECT_EQ(ProgramLongName(), "Harlo Link Workbench");
    const QRegularExpression form(
        "^external build: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} UTC ([0-9a-f]{7,}|unknown)$");
    EXPECT_TRUE(form.match(BuildString()).hasMatch()) << BuildString().toStdString();
    // The build tag takes the third and sixth blank-separated words: date and revision.
    const QStringList words = BuildString().split(' ', Qt::SkipEmptyParts);
    // The words are "external", "build:", date, time, "UTC" and revision, so the date is at index
    // 2. The count is asserted first because indexing a shorter list is invalid.
    ASSERT_EQ(words.size(), 6);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(words[2]).hasMatch());
}

}  // namespace
}  // namespace harlo
