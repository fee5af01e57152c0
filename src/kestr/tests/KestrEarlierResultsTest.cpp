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
    // The process holding the keep folder ended, as a killed workbench's does: a number above
    // the largest process number is no process.
    void HolderGone(const QString& keep) {
        QFile pidMax("/proc/sys/kernel/pid_max");
        ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
        const QByteArray dead =
            "pid " + QByteArray::number(pidMax.readAll().trimmed().toLongLong() + 1);
        QFile mark(QDir(keep).filePath(".harlo_kept"));
        ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
        QByteArray text = mark.readAll();
        mark.close();
        const QByteArray pidLine =
            "pid " + QByteArray::number(QCoreApplication::applicationPid());
        ASSERT_TRUE(text.contains(pidLine));
        WriteFile(QDir(dir_.path()).relativeFilePath(mark.fileName()),
                  text.replace(pidLine, dead));
    }
    QStringList KeepFolders() const {
        return QDir(Folder()).entryList({QString(KestrEarlierResults::kFolderPrefix) + "*"},
                                        QDir::Dirs | QDir::Hidden);
    }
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

// Only the earlier files whose names the run wrote are replaced; the others come back and are
// named as earlier results, and nothing stays aside. A failed run's files replace too.
TEST_F(KestrEarlierResultsTest, RunWritingResultsReplacesThemAndSaysWhich) {
    const QString earlier3 = "out_file.eye_Vref.dat, out_file_ber_mat_load_1.bin, "
                             "out_file_ber_meas.dat";
    struct Case {
        bool succeeded;
        QStringList written;
        QString replaced;  // the log's list, empty for no line
        QString back;
    };
    const Case cases[] = {
        {true, {"out_file_ber_meas.dat"}, "out_file_ber_meas.dat",
         "out_file.eye_Vref.dat, out_file_ber_mat_load_1.bin"},
        {false, {"out_file_ber_meas.dat"}, "out_file_ber_meas.dat",
         "out_file.eye_Vref.dat, out_file_ber_mat_load_1.bin"},
        {true, {"out_file_ber_meas.dat", "out_file.eye_Vref.dat", "out_file_ber_mat_load_1.bin"},
         earlier3, ""},
        // A new name replaces nothing: every earlier file comes back beside it.
        {true, {"out_file_ber_mat_load_2.bin"}, "", earlier3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.join(" ").toStdString() + (c.succeeded ? " ok" : " failed"));
        QDir(Folder()).removeRecursively();
        lines_.clear();
        WriteEarlier();
        auto earlier = KestrEarlierResults::SetAside(Folder(), log_);
        for (const QString& name : c.written) WriteFile("res/" + name, "new " + name.toUtf8());
        const KestrEarlierResults::Settled settled = earlier->Finish(c.succeeded);
        EXPECT_EQ(settled.written.size(), c.written.size());
        QStringList expected = c.written;
        expected << "kestrxml_p.kxmle";
        for (const QString& name : c.back.split(", ", Qt::SkipEmptyParts)) expected << name;
        expected.sort();
        EXPECT_EQ(Entries(), expected);
        for (const QString& name : c.written) EXPECT_EQ(Read("res/" + name), "new " + name);
        if (c.back.contains("out_file.eye_Vref.dat")) {
            EXPECT_EQ(Read("res/out_file.eye_Vref.dat"), "x,u0,d0\n0,0.1,-0.1\n");
        }
        EXPECT_EQ(Logged("INFO: The KESTR run replaced"),
                  c.replaced.isEmpty()
                      ? QStringList()
                      : QStringList{"INFO: The KESTR run replaced the earlier results in " +
                                    Folder() + ": " + c.replaced + ".\n"});
        const QStringList back = Logged("are back in place");
        if (c.back.isEmpty()) {
            EXPECT_TRUE(back.isEmpty()) << lines_.join("").toStdString();
        } else {
            ASSERT_EQ(back.size(), 1) << lines_.join("").toStdString();
            EXPECT_EQ(back[0], "INFO: The earlier results in " + Folder() +
                                   " that the KESTR run did not replace are back in place: " +
                                   c.back + ".\n");
        }
        EXPECT_TRUE(Logged("WARNING: ").isEmpty()) << lines_.join("").toStdString();
    }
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
    EXPECT_EQ(Read("res/out_file_ber_mat_load_1.bin"), QByteArray("\x00\x01\x02\xff", 4));
    ASSERT_EQ(Logged("INFO: The KESTR run replaced").size(), 1) << lines_.join("");
    EXPECT_TRUE(
        Logged("INFO: The KESTR run replaced")[0].endsWith(": out_file_ber_meas.dat.\n"))
        << lines_.join("");
    // The swapped file is named where it stays.
    ASSERT_EQ(Logged("WARNING: ").size(), 1) << lines_.join("");
    EXPECT_TRUE(Logged("WARNING: ")[0].contains(swapped)) << lines_.join("");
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
    ASSERT_NO_FATAL_FAILURE(HolderGone(keep));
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

// Runs killed while their earlier results were aside, one having written a result and the
// next none: each is settled when the folder is next looked at. What a killed run wrote
// replaces the earlier file of that name, everything else comes back, and no keep folder
// stays, however many runs were killed.
TEST_F(KestrEarlierResultsTest, KilledRunsAreSettledAndLeaveNoKeepFolder) {
    WriteEarlier();
    {
        auto killed = KestrEarlierResults::SetAside(Folder(), log_);
        WriteFile("res/out_file_ber_meas.dat", "EYE_WIDTH\n0.7\n");
        ASSERT_NO_FATAL_FAILURE(HolderGone(killed->keepFolder()));
    }
    lines_.clear();
    KestrEarlierResults::PutBackInterrupted(Folder(), log_);
    EXPECT_TRUE(KeepFolders().isEmpty()) << KeepFolders().join(" ");
    EXPECT_EQ(Entries(), (QStringList{"kestrxml_p.kxmle", "out_file.eye_Vref.dat",
                                      "out_file_ber_mat_load_1.bin", "out_file_ber_meas.dat"}));
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.7\n");
    EXPECT_EQ(Read("res/out_file.eye_Vref.dat"), "x,u0,d0\n0,0.1,-0.1\n");
    EXPECT_EQ(Logged("INFO: An interrupted KESTR run replaced"),
              QStringList{"INFO: An interrupted KESTR run replaced the earlier results in " +
                          Folder() + ": out_file_ber_meas.dat.\n"});
    EXPECT_EQ(Logged("back in place").size(), 1) << lines_.join("");
    EXPECT_TRUE(Logged("WARNING: ").isEmpty()) << lines_.join("");

    // Killed twice more before anything was written: the next run's start settles both.
    for (int i = 0; i < 2; ++i) {
        auto killed = KestrEarlierResults::SetAside(Folder(), log_);
        ASSERT_EQ(killed->names().size(), 3);
        ASSERT_NO_FATAL_FAILURE(HolderGone(killed->keepFolder()));
    }
    auto next = KestrEarlierResults::SetAside(Folder(), log_);
    EXPECT_EQ(next->names().size(), 3) << lines_.join("");
    EXPECT_EQ(KeepFolders().size(), 1);
    next->Finish(false);
    EXPECT_TRUE(KeepFolders().isEmpty()) << KeepFolders().join(" ");
    EXPECT_EQ(Read("res/out_file_ber_meas.dat"), "EYE_WIDTH\n0.7\n");
    EXPECT_EQ(Read("res/out_file_ber_mat_load_1.bin"), QByteArray("\x00\x01\x02\xff", 4));
}

// The engine input of a killed workbench's run goes when the run is settled, unless the next
// run's own input of that name is what the folder holds; a file someone put in its place stays;
// a run with nothing to keep aside still leaves its mark while its input is there.
TEST_F(KestrEarlierResultsTest, KilledRunsEngineInputIsRemovedWhenItIsSettled) {
    const QString input = Folder() + "/kestrxml_p.kxmle";
    const struct {
        bool earlier;  // earlier results to keep aside
        bool nextRun;  // settled by the next run's start (same input name) or by a look
        bool replacedByUser;
        bool inputStays;
    } cases[] = {{true, false, false, false},
                 {false, false, false, false},
                 {true, true, false, true},
                 {false, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.earlier << c.nextRun << c.replacedByUser);
        QDir(Folder()).removeRecursively();
        if (c.earlier) WriteEarlier();
        WriteFile("res/kestrxml_p.kxmle", "input");
        {
            auto killed = KestrEarlierResults::SetAside(Folder(), log_, input);
            ASSERT_FALSE(killed->keepFolder().isEmpty());
            ASSERT_NO_FATAL_FAILURE(HolderGone(killed->keepFolder()));
        }
        if (c.replacedByUser) {
            QFile::remove(input);
            WriteFile("res/kestrxml_p.kxmle", "the user's own");
        }
        lines_.clear();
        if (c.nextRun) {
            auto next = KestrEarlierResults::SetAside(Folder(), log_, input);
            next->Finish(true);
        } else {
            KestrEarlierResults::PutBackInterrupted(Folder(), log_);
        }
        EXPECT_TRUE(KeepFolders().isEmpty()) << KeepFolders().join(" ");
        EXPECT_EQ(QFile::exists(input), c.inputStays);
        EXPECT_EQ(Logged("an interrupted KESTR run left is removed").size(), c.inputStays ? 0 : 1)
            << lines_.join("");
        if (c.replacedByUser) {
            EXPECT_EQ(Read("res/kestrxml_p.kxmle"), "the user's own");
        }
    }
}

// A run that ends, however it ends, takes its mark with it when it kept nothing else.
TEST_F(KestrEarlierResultsTest, RunWithOnlyItsInputLeavesNoKeepFolder) {
    QDir().mkpath(Folder());
    WriteFile("res/kestrxml_p.kxmle", "input");
    auto run = KestrEarlierResults::SetAside(Folder(), log_, Folder() + "/kestrxml_p.kxmle");
    EXPECT_EQ(KeepFolders().size(), 1);
    EXPECT_TRUE(run->names().isEmpty());
    run->Finish(false);
    EXPECT_TRUE(KeepFolders().isEmpty()) << KeepFolders().join(" ");
    EXPECT_TRUE(QFile::exists(Folder() + "/kestrxml_p.kxmle"));
}

}  // namespace
}  // namespace kestr
