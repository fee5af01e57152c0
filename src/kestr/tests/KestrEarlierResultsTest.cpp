// The results a run would replace are kept aside until it has written its own: a run that
// writes nothing gets them back byte for byte, one that writes results replaces them, and only
// the very files that were moved aside are ever removed.
#include "kestr/KestrEarlierResults.h"
#include "kestr/tests/support/KestrFixture.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace kestr {
namespace {

class KestrEarlierResultsTest : public kestr_test::KestrFixture {
protected:
    QString Folder() const { return dir_.filePath("res"); }
    // The results of an earlier run, named as the engine names them.
    void WriteEarlier() {
        WriteFile("res/out_file_ber_meas.dat", "EYE_WIDTH\n0.6\n");
        WriteFile("res/out_file.eye_Vref.dat", "x,u0,d0\n0,0.1,-0.1\n");
        WriteFile("res/out_file_ber_mat_load_1.bin", QByteArray("\x00\x01\x02\xff", 4));
        WriteFile("res/kestrxml_p.kxmle", "input");  // not a result
    }
    QByteArray Read(const QString& relative) const {
        QFile file(dir_.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList Entries() const {
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
    static quint64 Inode(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }
    QStringList Logged(const QString& prefix) const { return lines_.filter(prefix); }
};

TEST_F(KestrEarlierResultsTest, RunWritingNothingGetsTheEarlierResultsBackUnchanged) {
    WriteEarlier();
    const QByteArray bin = Read("res/out_file_ber_mat_load_1.bin");
    const quint64 inode = Inode(dir_.filePath("res/out_file_ber_meas.dat"));
    for (bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded);
        lines_.clear();
        auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
        ASSERT_EQ(earlier->names().size(), 3) << lines_.join("");
        // While the run goes, the folder holds no result, only the input and the keep folder.
        const QStringList during = Entries();
        ASSERT_EQ(during.size(), 2) << during.join(" ");
        EXPECT_TRUE(during.contains("kestrxml_p.kxmle"));
        EXPECT_TRUE(during.filter(KestrEarlierResults::kFolderPrefix).size() == 1);

        earlier->Finish(succeeded);
        EXPECT_EQ(Entries(), (QStringList{"kestrxml_p.kxmle", "out_file.eye_Vref.dat",
                                          "out_file_ber_mat_load_1.bin", "out_file_ber_meas.dat"}));
        EXPECT_EQ(Read("res/out_file_ber_mat_load_1.bin"), bin);
        EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.6\n");
        EXPECT_EQ(Inode(dir_.filePath("res/out_file_ber_meas.dat")), inode);
        ASSERT_EQ(Logged("INFO: The KESTR run").size(), 1) << lines_.join("");
        EXPECT_TRUE(Logged("INFO: The KESTR run")[0].contains("are back in place"));
    }
}

TEST_F(KestrEarlierResultsTest, RunWritingResultsReplacesThemAndSaysWhich) {
    WriteEarlier();
    auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
    WriteFile("res/out_file_ber_meas.dat", "EYE_WIDTH\n0.7\n");
    earlier->Finish(true);
    EXPECT_EQ(Entries(), (QStringList{"kestrxml_p.kxmle", "out_file_ber_meas.dat"}));
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.7\n");
    EXPECT_EQ(Logged("INFO: The KESTR run replaced"),
              QStringList{"INFO: The KESTR run replaced the earlier results in " + Folder() +
                          ": out_file.eye_Vref.dat, out_file_ber_mat_load_1.bin, "
                          "out_file_ber_meas.dat.\n"});
}

// A failed run's file of the same name stays, and so does the earlier one, kept aside; the
// others go back.
TEST_F(KestrEarlierResultsTest, FailedRunKeepsBothWhereItWroteAName) {
    WriteEarlier();
    auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
    const QString keep = earlier->keepFolder();
    WriteFile("res/out_file_ber_meas.dat", "partial");
    earlier->Finish(false);
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "partial");
    EXPECT_EQ(Read("res/out_file.eye_Vref.dat"), "x,u0,d0\n0,0.1,-0.1\n");
    ASSERT_TRUE(QFileInfo(keep).isDir());
    QFile kept(QDir(keep).filePath("out_file_ber_meas.dat"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "EYE_WIDTH\n0.6\n");
    ASSERT_EQ(Logged("WARNING: ").size(), 1) << lines_.join("");
    EXPECT_TRUE(Logged("WARNING: ")[0].contains(QDir(keep).filePath("out_file_ber_meas.dat")));
}

// Only what was moved aside is removed: a file put into the keep folder, or one swapped for
// another of the same name there, stays, and so does the folder.
TEST_F(KestrEarlierResultsTest, RemovesOnlyTheFilesItMovedAside) {
    WriteEarlier();
    auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
    const QString keep = earlier->keepFolder();
    const QString stranger = QDir(keep).filePath("notes.txt");
    WriteFile(QDir(dir_.path()).relativeFilePath(stranger), "mine");
    const QString swapped = QDir(keep).filePath("out_file.eye_Vref.dat");
    QFile::remove(swapped);
    WriteFile(QDir(dir_.path()).relativeFilePath(swapped), "someone else's");
    WriteFile("res/out_file_ber_meas.dat", "EYE_WIDTH\n0.7\n");
    earlier->Finish(true);
    EXPECT_TRUE(QFile::exists(stranger));
    QFile other(swapped);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's");
    EXPECT_FALSE(QFile::exists(QDir(keep).filePath("out_file_ber_mat_load_1.bin")));
    EXPECT_TRUE(Logged("INFO: The KESTR run replaced")[0].endsWith(
        ": out_file_ber_mat_load_1.bin, out_file_ber_meas.dat.\n"))
        << lines_.join("");
}

// A run that could not start puts everything back; an empty folder keeps nothing aside.
TEST_F(KestrEarlierResultsTest, NothingToKeepAndARunThatDidNotStart) {
    QDir().mkpath(Folder());
    auto none = KestrEarlierResults::SetAside(Folder(), log_);
    EXPECT_TRUE(none->names().isEmpty());
    EXPECT_TRUE(none->keepFolder().isEmpty());
    EXPECT_TRUE(Entries().isEmpty());
    none->Finish(true);
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("");

    WriteEarlier();
    auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
    earlier->PutBack();
    EXPECT_EQ(Entries().size(), 4) << Entries().join(" ");
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.6\n");
}

// What an interrupted run left aside (ours, its holder gone) comes back at the next run when
// nothing took its place; a look-alike folder without our mark, or with a live holder, stays.
TEST_F(KestrEarlierResultsTest, InterruptedRunsKeepFolderComesBackAtTheNextRun) {
    WriteEarlier();
    auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
    const QString keep = earlier->keepFolder();
    // A run still going (this process holds it) is left alone by another run's start.
    {
        auto other = KestrEarlierResults::SetAside(Folder(), log_);
        EXPECT_TRUE(other->names().isEmpty());
        EXPECT_TRUE(QFileInfo(keep).isDir());
        EXPECT_TRUE(QFile::exists(QDir(keep).filePath("out_file_ber_meas.dat")));
    }
    // Its holder ended: a number above the largest process number is no process.
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    const QByteArray dead =
        "pid " + QByteArray::number(pidMax.readAll().trimmed().toLongLong() + 1);
    QFile mark(QDir(keep).filePath(".harlo_kept"));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    QByteArray text = mark.readAll();
    mark.close();
    const QByteArray pidLine = "pid " + QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(text.contains(pidLine));
    WriteFile(QDir(dir_.path()).relativeFilePath(mark.fileName()), text.replace(pidLine, dead));
    const QString lookAlike = Folder() + "/" + KestrEarlierResults::kFolderPrefix + "mine";
    WriteFile(QDir(dir_.path()).relativeFilePath(lookAlike + "/a.dat"), "user's");

    lines_.clear();
    auto next = KestrEarlierResults::SetAside(Folder(), log_);
    EXPECT_FALSE(QFileInfo::exists(keep));
    EXPECT_EQ(next->names().size(), 3) << lines_.join("");
    EXPECT_EQ(Logged("INFO: An interrupted KESTR run had kept results aside").size(), 1)
        << lines_.join("");
    next->Finish(false);
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.6\n");
    QFile user(lookAlike + "/a.dat");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "user's");
}

}  // namespace
}  // namespace kestr
