/*
 * Drives the local channel build against a stub engine script, from constructing the builder
 * through preparing a split to synthesising it. Prepare writes the engine input and predicts the
 * output paths under a key folder; Synthesise takes that record and either runs the engine or
 * skips it when the wanted outputs exist. The fixture shares one channel entry, one settings
 * object and one abort flag, and makes a new builder for each call, so a changed option or setting
 * counts from the next call on. The stub adds a line to a record file at each run, which is how
 * the tests count runs.
 */
#include "channel_builder/CBLocalBuilder.h"
#include "channel_builder/tests/support/ChannelFixtures.h"

#include <QTimer>

#include <csignal>
#include <stdexcept>

namespace cb_data {
namespace {

using cb_test::ReadLines;
using cb_test::WriteFile;

// The port text goes into the option unchanged, so an empty string gives a channel without a
// usable port count. The extra option has the form name=value, like the others. The model path may
// start with a tilde, which Prepare has to expand, and the lumped component names no file on disk.
QString ChannelXml(const QString& model, const QString& ports, const QString& extraOption) {
    return cb_test::DovelXml(
        {"Number of Ports=" + ports, "Save Step .csv=1", "Save full channel .snp=1",
         "Working Directory=", "Result Directory=~/cb_out", "Brisvel Path=/opt/brisvel",
         extraOption},
        "<Source type=\"Source\" row=\"0\" column=\"0\" right_used_ports=\"1 2\"/>"
        "<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"4\" filename=\"" +
            model +
            "\" "
            "label=\"pkg\"/><Component type=\"LumpedRLC\" row=\"1\" column=\"2\" "
            "filename=\"Lump\"/>"
            "<Link type=\"src\" from_row=\"0\" from_column=\"0\" to_row=\"1\" to_column=\"1\" "
            "port_mapping=\"[1 2;1 2]\"/><Sink type=\"Sink\" row=\"-1\" column=\"-1\" "
            "left_used_ports=\"3 4\"/>");
}

// Each test starts with a loaded four-port channel whose model file exists. Tests then change the
// document, the settings or the environment and build again.
class CBLocalBuilderTest : public cb_test::ChannelTest {
protected:
    // The base set-up comes first because the paths and settings used here belong to it. The
    // engine runs as a child process and inherits the environment, so the record path is handed
    // over that way.
    void SetUp() override {
        ChannelTest::SetUp();
        ASSERT_TRUE(WriteFile(Path("work/models/a.s4p"), "model bytes"));
        record_ = Path("dovel.log");
        qputenv("DOVEL_RECORD", record_.toUtf8());
        Load(ChannelXml("~/models/a.s4p", "4", "Mode=fast"));
    }
    // The environment belongs to the whole process: a variable left set, such as the exit code,
    // would change how the stub behaves in the next test.
    void TearDown() override {
        for (const char* name :
             {"DOVEL_RECORD", "DOVEL_PID_FILE", "DOVEL_EXIT", "DOVEL_RUNTIME_RECORD"})
            qunsetenv(name);
    }
    // The entry holds the address of the document and a handle on its DOVEL element, so it must be
    // rebuilt whenever the document is replaced; an old handle would go on pointing into the
    // former tree.
    void Load(const QString& channelXml) {
        document_ = cb_test::Document("<HARLO><component name=\"CH\">" + channelXml +
                                      "</component></HARLO>");
        entry_ = {&document_, document_.elementsByTagName("DOVEL").item(0).toElement(), "CH"};
    }
    // Label and value change places here: the accessor takes the value before the label.
    void SetOption(const QString& label, const QString& value) {
        harlo::VeldraProjectAccessor::SetParamValueByLabel(entry_, value, label);
    }
    // The third argument is a path prefix, not a folder. For split 3 it ends in cb_split_3_, and
    // the builder's file names add another underscore, hence cb_split_3__dovel.xml. The abort flag
    // is passed by address, so setting it later reaches a builder that is already running.
    CBLocalBuilder Builder(int split = 3) {
        return CBLocalBuilder(
            entry_, "CH", QStringLiteral("%1/cb_split_%2_").arg(settings_.resultsPath).arg(split),
            &abort_, settings_, log_);
    }
    CbSplitResult Prepare(int split = 3) { return Builder(split).Prepare(); }
    int EngineRuns() const { return ReadLines(record_).size(); }

    QDomDocument document_;
    harlo::ChannelBuilderEntry entry_;
    QString record_;
};

TEST_F(CBLocalBuilderTest, ConstructorRefusesMissingToolsInOrder) {
    ASSERT_TRUE(WriteFile(Path("plain_file"), "x"));
    struct Case {
        // A pointer to member lets each case spoil one setting while the loop stays the same for
        // all of them.
        QString CbRunSettings::*field;
        QString value;
        std::string message;
    };
    // The last case names a folder below a regular file, so creating the directory must fail
    // whatever the permissions are.
    const Case cases[] = {
        {&CbRunSettings::tlineRunnerPath, "",
         "Can't find TOVANRun.exe executable. Please "
         "re-install the product."},
        {&CbRunSettings::tlineToolPath, Path("none"),
         "Can't find TOVAN.exe executable. Please re-install the product."},
        {&CbRunSettings::dovelEnginePath, Path("none") + " /runtime",
         "CBLocalBuilder constr: parameter dovel_exe should point to dovel_exe executable."},
        {&CbRunSettings::resultsPath, Path("plain_file/results"),
         "CBLocalBuilder constr: failed to create directory using the parameter 'Result "
         "Directory' " +
             Path("plain_file/results").toStdString()},
    };
    // Settings are restored from this copy before each case, so a message can only come from the
    // one field that was changed.
    const CbRunSettings good = settings_;
    for (const Case& c : cases) {
        settings_ = good;
        settings_.*c.field = c.value;
        try {
            Builder();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // On Linux the engine entry is the program and the runtime folder: the program is run once
    // the runtime folder may be handed to it, as the program itself.
    settings_ = good;
    // The blank after the folder is deliberate: the message below must quote the folder without
    // it.
    settings_.dovelEnginePath = cb_test::Stub("dovel_stub.sh") + " /opt/runtime ";
    try {
        Builder();
        ADD_FAILURE() << "a project's runtime folder was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_TRUE(QString::fromLocal8Bit(error.what())
                        .contains("was not run: the runtime folder '/opt/runtime' that the "
                                  "project hands it is not the installation's"))
            << error.what();
    }
    // Nothing else changes between the refusal and this call, so the unconfirmed folder was the
    // only thing in the way.
    harlo::RememberConfirmedRuntimeFolder("/opt/runtime");
    EXPECT_NO_THROW(Builder());
}

TEST_F(CBLocalBuilderTest, PrepareWritesAnAbsoluteInputAndPredictsKeyedOutputs) {
    const CbSplitResult result = Prepare();
    ASSERT_TRUE(result.ready) << lines_.join("").toStdString();
    EXPECT_EQ(result.inputPath, Path("results/CH/cb_split_3__dovel.xml"));
    // The count comes from the Number of Ports option and also fixes the extension of the
    // predicted file: 4 gives .s4p.
    EXPECT_EQ(result.portCount, 4);
    const QFileInfo touchstone(result.touchstonePath);
    EXPECT_EQ(touchstone.fileName(), "cb_split_3__output.s4p");
    // The key is the name of the folder that holds the outputs, seven characters long and directly
    // below the component's folder. The file names themselves carry only the split number.
    EXPECT_EQ(touchstone.dir().dirName().size(), 7);
    EXPECT_EQ(touchstone.dir().absolutePath(), Path("results/CH/") + touchstone.dir().dirName());
    EXPECT_EQ(result.stepResponsePath, touchstone.dir().absolutePath() + "/cb_split_3__output.csv");

    // The input is read back from disk, so the checks cover what the engine will be given and not
    // the document in memory.
    const QDomDocument input =
        cb_test::Document(QString::fromUtf8(cb_test::ReadFile(result.inputPath)));
    const QDomElement root = input.documentElement();
    EXPECT_EQ(root.tagName(), "DOVEL");
    const QDomElement spar = root.firstChildElement("CascadeList").firstChildElement("Component");
    EXPECT_EQ(spar.attribute("filename"), Path("work/models/a.s4p"));
    EXPECT_EQ(spar.attribute("label"), "pkg");
    // The document pointer may stay null because this entry is only read through its element.
    const harlo::ChannelBuilderEntry written{nullptr, root, "CH"};
    EXPECT_EQ(harlo::VeldraProjectAccessor::ParamValueByLabel(written, "Working Directory"),
              Path("work"));
    // The real results folder does not appear here; the input holds a relative place instead of
    // the one set in the channel.
    EXPECT_EQ(harlo::VeldraProjectAccessor::ParamValueByLabel(written, "Result Directory"), "./");
    EXPECT_TRUE(Logged("INFO: CB file created: " + result.inputPath + "\n"));
}

TEST_F(CBLocalBuilderTest, EngineRunsOnceAndAnUnchangedChannelIsNotSynthesisedAgain) {
    const CbSplitResult prepared = Prepare();
    ASSERT_TRUE(prepared.ready);
    const CbSplitResult done = Builder().Synthesise(prepared);
    ASSERT_TRUE(done.ready) << lines_.join("").toStdString();
    const QString base =
        QFileInfo(prepared.stepResponsePath).absolutePath() + "/cb_split_3__output";
    // One recorded line means one run. It holds the input path, the output base without an
    // extension, and the format, joined by bars.
    EXPECT_EQ(ReadLines(record_), QStringList{prepared.inputPath + "|" + base + "|xml"});
    EXPECT_TRUE(QFile::exists(done.touchstonePath) && QFile::exists(done.stepResponsePath));

    // The model moved to another folder with the same bytes: same key, no second run.
    ASSERT_TRUE(QDir().rename(Path("work/models"), Path("work/moved")));
    Load(ChannelXml("~/moved/a.s4p", "4", "Mode=fast"));
    const CbSplitResult again = Prepare();
    ASSERT_TRUE(again.ready);
    EXPECT_EQ(again.touchstonePath, prepared.touchstonePath);
    EXPECT_TRUE(Builder().Synthesise(again).ready);
    EXPECT_EQ(EngineRuns(), 1);
    EXPECT_TRUE(Logged("INFO: Channel Synthesis skipping:  the output file already exists: " +
                       prepared.touchstonePath + "\n"));

    // A record whose caller wants no reuse runs the engine anyway.
    CbSplitResult fresh = again;
    // Both outputs still exist at this point, so the flag alone makes the difference between
    // skipping and a second run.
    fresh.active = false;
    EXPECT_TRUE(Builder().Synthesise(fresh).ready);
    EXPECT_EQ(EngineRuns(), 2);
}

// The entry's runtime folder (Set Default writes a blank on either side) reaches the engine
// first, as port tracking and the farm pass it.
TEST_F(CBLocalBuilderTest, TheEntrysRuntimeFolderGoesFirst) {
    // Besides the run record, the stub writes the runtime folder it was given to this file.
    qputenv("DOVEL_RUNTIME_RECORD", Path("runtime.log").toUtf8());
    settings_.dovelEnginePath = cb_test::Stub("dovel_stub.sh") + " " + Path("zvrt") + " ";
    // This has to come before Prepare, since the constructor already throws for a runtime folder
    // that has not been confirmed.
    harlo::RememberConfirmedRuntimeFolder(Path("zvrt"));
    const CbSplitResult prepared = Prepare();
    ASSERT_TRUE(prepared.ready);
    ASSERT_TRUE(Builder().Synthesise(prepared).ready) << lines_.join("").toStdString();
    EXPECT_EQ(ReadLines(Path("runtime.log")), QStringList{Path("zvrt")});
    EXPECT_EQ(EngineRuns(), 1);
}

// A DOVEL engine the project names from elsewhere is not run unless the user or the
// installation allowed it; a relative one is the project folder's, never the current folder's.
TEST_F(CBLocalBuilderTest, AForeignEngineRunsOnlyOnceConfirmed) {
    const QString foreign = Path("tools/run_dovel_x.sh");
    ASSERT_TRUE(QDir().mkpath(Path("tools")));
    ASSERT_TRUE(QFile::copy(cb_test::Stub("dovel_stub.sh"), foreign));
    // The first entry is an absolute path with a runtime folder, the second a path relative to the
    // project folder. Both must be reported as the same absolute program.
    for (const QString& entry : {foreign + " /opt/zvrt", QStringLiteral("tools/run_dovel_x.sh")}) {
        settings_.dovelEnginePath = entry;
        try {
            Builder();
            ADD_FAILURE() << "a foreign engine was accepted: " << entry.toStdString();
        } catch (const std::invalid_argument& error) {
            EXPECT_TRUE(QString::fromLocal8Bit(error.what())
                            .startsWith("DOVEL Engine Not Allowed::The DOVEL engine '" + foreign +
                                        "' named by the project"))
                << error.what();
        }
    }
    EXPECT_EQ(EngineRuns(), 0);
    // The settings still hold the loop's last entry, the relative one. Confirming the absolute
    // path is enough for it, so the entry is resolved before it is compared.
    harlo::RememberConfirmedProgram(foreign);
    const CbSplitResult prepared = Prepare();
    ASSERT_TRUE(prepared.ready);
    EXPECT_TRUE(Builder().Synthesise(prepared).ready) << lines_.join("").toStdString();
    EXPECT_EQ(EngineRuns(), 1);
}

TEST_F(CBLocalBuilderTest, KeyFollowsOptionsAndModelBytesButNotRunPlaces) {
    // The key is part of the path, so comparing the predicted paths compares the keys without
    // running the engine.
    const QString first = Prepare().touchstonePath;
    SetOption("Brisvel Path=", "/elsewhere");
    SetOption("Result Directory", "/other/results");
    EXPECT_EQ(Prepare().touchstonePath, first);
    SetOption("Mode", "slow");
    const QString second = Prepare().touchstonePath;
    EXPECT_NE(second, first);
    // Path and options stay as they were and only the bytes differ, so the new key must come from
    // the file's content.
    ASSERT_TRUE(WriteFile(Path("work/models/a.s4p"), "other model bytes"));
    EXPECT_NE(Prepare().touchstonePath, second);
}

TEST_F(CBLocalBuilderTest, OutputsWantedDecideWhetherTheEngineRuns) {
    const CbSplitResult prepared = Prepare();
    // The options change after the record was made. Synthesise still follows them, so it reads
    // what is wanted from the channel and not from the prepared record.
    SetOption("Save Step .csv", "0");
    SetOption("Save full channel .snp", "0");
    EXPECT_TRUE(Builder().Synthesise(prepared).ready);
    EXPECT_EQ(EngineRuns(), 0);

    // Only the step response wanted and present: no Touchstone file is needed.
    SetOption("Save Step .csv", "1");
    ASSERT_TRUE(WriteFile(prepared.stepResponsePath, "t,v\n"));
    EXPECT_TRUE(Builder().Synthesise(prepared).ready);
    EXPECT_FALSE(QFile::exists(prepared.touchstonePath));
    EXPECT_EQ(EngineRuns(), 0);

    // The Touchstone file is now wanted and missing, so the step response alone no longer saves
    // the run. The stub then exits with 2, which must make the result not ready.
    SetOption("Save full channel .snp", "1");
    qputenv("DOVEL_EXIT", "2");
    EXPECT_FALSE(Builder().Synthesise(prepared).ready);
    EXPECT_EQ(EngineRuns(), 1);
}

TEST_F(CBLocalBuilderTest, PreparationFailures) {
    // An empty port option counts as 0. The input file is written before that is found out, so it
    // exists although the result is not ready.
    Load(ChannelXml("~/models/a.s4p", "", "Mode=fast"));
    EXPECT_FALSE(Prepare().ready);
    EXPECT_TRUE(
        Logged("ERROR: Channel Synthesis Error::Invalid (0) number of ports of the "
               "synthesized channel\n"));
    EXPECT_TRUE(QFile::exists(Path("results/CH/cb_split_3__dovel.xml")));

    // Accepted with files out of reach is not good enough for a build here.
    Load(ChannelXml("~/models/a.s4p", "4", "Mode=fast"));
    // With the remote target the model's home path leads to a folder this machine cannot reach,
    // which validation reports as a failure for a local build.
    settings_.runTarget = CbRunSettings::kRemoteTarget;
    lines_.clear();
    // A different split number keeps the file check below honest: the input for split 3 was
    // already written above.
    const CbSplitResult refused = Prepare(5);
    EXPECT_FALSE(refused.ready);
    EXPECT_TRUE(refused.inputPath.isEmpty() && refused.touchstonePath.isEmpty());
    EXPECT_EQ(refused.portCount, 0);
    EXPECT_TRUE(
        Logged("ERROR: Local Channel Builder Synthesis (validation) failed for component "
               "CH.\n"));
    EXPECT_FALSE(QFile::exists(Path("results/CH/cb_split_5__dovel.xml")));
}

TEST_F(CBLocalBuilderTest, AbortStopsTheEngineAndWarnsOnce) {
    const CbSplitResult prepared = Prepare();
    ASSERT_TRUE(prepared.ready);
    const QString pidFile = Path("engine.pid");
    qputenv("DOVEL_PID_FILE", pidFile.toUtf8());
    // A single-shot timer fires only while this thread handles events, so Synthesise has to keep
    // doing that as it waits for the engine. A plain blocking wait would never see the flag
    // change.
    QTimer::singleShot(50, [this] { abort_ = true; });
    EXPECT_FALSE(Builder().Synthesise(prepared).ready);
    EXPECT_EQ(CountOf("WARNING: Channel Builder Synthesis WAS ABORTED.\n"), 1);
    const QStringList pid = ReadLines(pidFile);
    ASSERT_EQ(pid.size(), 1);
    // The stand-in would sleep for a minute: it is gone, so it was killed.
    EXPECT_NE(::kill(pid.front().toInt(), 0), 0);
}

}  // namespace
}  // namespace cb_data
