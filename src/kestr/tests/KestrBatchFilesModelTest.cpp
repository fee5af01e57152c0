/*
 * Drives the model that turns a project and a range of cases into engine input files and shell
 * scripts, and later merges the engine's results. CreateBatchFiles finds one step response file
 * per case, has the converter write the input, then writes the scripts and may start them.
 * CombineResults reads the used_tr0 notes that creation leaves in the output folder. Small shell
 * scripts replace both programs and log their calls, and a recorded callback replaces the real
 * start, so the tests can inspect each hand-over.
 */
#include "kestr/KestrBatchFilesModel.h"
#include "support/KestrFixture.h"

#include <QProcess>

namespace kestr {
namespace {

using kestr_test::KestrFixture;
using Model = KestrBatchFilesModel;

class KestrBatchFilesModelTest : public KestrFixture {
protected:
    // The folder "it's here" holds a quote and a blank on purpose, so a path that is not quoted
    // properly in a script breaks the tests. Each converter call adds one log line with its
    // arguments, each ended by a bar.
    KestrBatchFilesModelTest() {
        // Stand-ins: the converter writes its last argument and records its arguments; the
        // engine records the input it was given.
        converter_ = WriteFile("bin/converter",
                               "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\n"
                               "printf '%s|' \"$@\" >> \"" +
                                   dir_.filePath("converter.log").toUtf8() + "\"\necho >> \"" +
                                   dir_.filePath("converter.log").toUtf8() +
                                   "\"\nprintf 'case' > \"$last\"\n");
        engine_ = WriteFile("bin/engine", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                              dir_.filePath("engine.log").toUtf8() + "\"\n");
        // The programs are launched as executables, so the files need the execute permission.
        for (const QString& path : {converter_, engine_})
            QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        project_ = WriteFile("it's here/proj.harloe", "<HARLO/>");
        model_ = std::make_unique<Model>(engine_, converter_, dir_.filePath("out"));
        model_->setValue(Model::kProjectFile, project_);
        // The callback reads startResult_ when it is called, so a test can change the outcome
        // after the model was built. A test that replaces model_ loses both this callback and the
        // project field.
        model_->setShellStarter([this](const QString& script) {
            started_ << script;
            return startResult_;
        });
    }

    void WriteSteps(int count) {
        for (int c = 1; c <= count; ++c) WriteFile(QString("it's here/net_%1.tr0").arg(c), "x");
    }
    // A missing file is reported with EXPECT_TRUE, since the ASSERT macros cannot be used in a
    // function that returns a value.
    QString Read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        return QString::fromUtf8(file.readAll());
    }
    // The path the model has to derive for case c: beside the project, with its base name, the
    // case number and the .kxmle suffix.
    QString Input(int c) { return dir_.filePath(QString("it's here/proj_%1.kxmle").arg(c)); }

    QString converter_;
    QString engine_;
    QString project_;
    std::unique_ptr<Model> model_;
    QStringList started_;
    bool startResult_ = true;
};

TEST_F(KestrBatchFilesModelTest, WrongCaseFieldGivesThreePieces) {
    // No step files exist here, so these messages also show that the field is checked before the
    // folder is searched. The pieces cover a reversed range, a wrong separator, a non-number, an
    // extra part and a missing lower bound.
    for (const char* field : {"5:1", "1-5", "a:3", "1:2:3", ":4"}) {
        model_->setValue(Model::kCases, field);
        EXPECT_FALSE(model_->CreateBatchFiles()) << field;
        EXPECT_EQ(model_->messages(),
                  (QStringList{"ERROR: Wrong 'cases to create' field: ", QString("ERROR: ") + field,
                               "ERROR: use 'low:high' format."}))
            << field;
    }
    model_->setValue(Model::kCases, "1:100001");
    EXPECT_FALSE(model_->CreateBatchFiles());
    EXPECT_TRUE(model_->messages().value(0).startsWith("ERROR: Too many cases"))
        << model_->messages().join("|");
}

TEST_F(KestrBatchFilesModelTest, OneCaseWritesOneScriptThatRunsTheEngine) {
    WriteSteps(3);
    model_->setValue(Model::kCases, "3:3");
    // Four scripts are requested for a single case, so the split is dropped: the main script holds
    // the command itself and no numbered script appears.
    model_->setValue(Model::kSplitCount, 4);
    ASSERT_TRUE(model_->CreateBatchFiles()) << model_->messages().join("\n");
    const QString script = project_ + ".sh";
    EXPECT_EQ(model_->mainScript(), script);
    // Inside single quotes the shell has no escape, so a quote in the path is written as '\'':
    // close, escaped quote, reopen.
    EXPECT_EQ(Read(script), Model::DefaultHeader(engine_) + "\n\"$KESTR\" '" +
                                QString(Input(3)).replace("'", "'\\''") + "'");
    EXPECT_FALSE(QFile::exists(project_ + "1.sh"));
    // In the default run mode the scripts are written but not started.
    EXPECT_TRUE(started_.isEmpty());
    // The converter got its argument list, one case.
    const QString step = dir_.filePath("it's here/net_3.tr0");
    // The same step file serves as both the rising and the falling response, and the output path
    // comes last. Filling the three places in one arg call keeps a percent sign in one path from
    // being taken as a place for another.
    EXPECT_EQ(Read(dir_.filePath("converter.log")),
              QString("-t|PELIX|-b|--use_tr0_r|%1|--use_tr0_f|%1|--out_file_suf|_3|%2|%3|\n")
                  .arg(step, project_, Input(3)));
    // This note links the case to its step file; CombineResults uses it for the File column.
    EXPECT_EQ(Read(dir_.filePath("out/used_tr0_3")), step);
    // The written script runs the engine with the input path intact, quote and blank included.
    ASSERT_EQ(QProcess::execute("/bin/sh", {script}), 0);
    EXPECT_EQ(Read(dir_.filePath("engine.log")), Input(3) + "\n");
}

TEST_F(KestrBatchFilesModelTest, SplitsCasesOverScriptsAndAMainScript) {
    WriteSteps(5);
    model_->setValue(Model::kCases, "1:5");
    model_->setValue(Model::kSplitCount, 2);
    model_->setValue(Model::kRunMode, Model::RunModes()[1]);
    ASSERT_TRUE(model_->CreateBatchFiles()) << model_->messages().join("\n");
    auto engineLines = [this](const QString& path) {
        return Read(path).split('\n').filter("\"$KESTR\"").size();
    };
    // Five cases over two scripts give 3 and 2 engine lines. With case 5 in the first script and
    // case 4 in the second, the cases are dealt out in turn and not cut into blocks such as 1-3
    // and 4-5.
    EXPECT_EQ(engineLines(project_ + "1.sh"), 3);
    EXPECT_TRUE(Read(project_ + "1.sh").contains("proj_5.kxmle"));
    EXPECT_EQ(engineLines(project_ + "2.sh"), 2);
    EXPECT_TRUE(Read(project_ + "2.sh").contains("proj_4.kxmle"));
    // Just the main script is handed to the starter; it runs the numbered ones itself.
    EXPECT_EQ(started_, QStringList{project_ + ".sh"});
    EXPECT_TRUE(model_->messages().contains("INFO:  was started successfully."));
    // The starter merely recorded the path, so the main script is run here. It must not return
    // before its parts have finished, because the log is read straight afterwards.
    ASSERT_EQ(QProcess::execute("/bin/sh", {project_ + ".sh"}), 0);
    QStringList ran = Read(dir_.filePath("engine.log")).split('\n', Qt::SkipEmptyParts);
    // The order in which the scripts reach the engine is not fixed, so the log is sorted before
    // comparing.
    ran.sort();
    EXPECT_EQ(ran, (QStringList{Input(1), Input(2), Input(3), Input(4), Input(5)}));

    // A failed start is reported, the creation itself stands.
    startResult_ = false;
    ASSERT_TRUE(model_->CreateBatchFiles());
    EXPECT_EQ(model_->messages().mid(model_->messages().size() - 2),
              (QStringList{"ERROR: Failed to start ", "ERROR: " + project_ + ".sh"}));
    EXPECT_TRUE(model_->ResultMessageHtml().contains("<FONT COLOR='#cc0000'>Failed to start "));
}

TEST_F(KestrBatchFilesModelTest, StepResponseSearchFailures) {
    // Leading zeros are ignored, so _5 and _005 both belong to case 5 and make it ambiguous. The
    // 17 in the third name must not be taken for case 7.
    WriteFile("it's here/x_5.tr0", "x");
    WriteFile("it's here/y_005.tr0", "x");
    WriteFile("it's here/net_17.tr0", "x");
    const QString folder = dir_.filePath("it's here");
    const struct {
        const char* cases;
        const char* suffix;
        QString last;
    } cases[] = {
        {"5:5", ".tr0", "ERROR: Multiple step response files were found for case = 5"},
        {"7:7", ".tr0", "ERROR: No step response files were found for case = 7"},
        {"1:1", ".csv",
         "ERROR: No step response files matching suffix '.csv' were found in folder '" + folder +
             "'\n"},
        {"1:1", "",
         "ERROR: File suffix field is empty. Please fill it with suffix for step responce files "
         "e.g. '.tr0' or '.csv'\n"},
    };
    // Each round sets both fields because the model keeps its values from the round before.
    for (const auto& c : cases) {
        model_->setValue(Model::kCases, c.cases);
        model_->setValue(Model::kSuffix, c.suffix);
        EXPECT_FALSE(model_->CreateBatchFiles()) << c.cases;
        EXPECT_EQ(model_->messages().last(), c.last);
    }
    // The suffix dot matches any character, which is why net_7xtr0 is in the result.
    EXPECT_EQ(
        Model::MatchCaseFiles({"net_7.tr0", "net_007.tr0", "net_17.tr0", "net_7xtr0"}, 7, ".tr0"),
        (QStringList{"net_7.tr0", "net_007.tr0", "net_7xtr0"}));
}

TEST_F(KestrBatchFilesModelTest, ProjectFieldWithoutProjectSuffixIsRefused) {
    // The converter's output would be the project itself.
    WriteSteps(1);
    const QString cfg = WriteFile("it's here/case.cfg", "keep");
    model_->setValue(Model::kProjectFile, cfg);
    model_->setValue(Model::kCases, "1:1");
    EXPECT_FALSE(model_->CreateBatchFiles());
    EXPECT_EQ(Read(cfg), "keep");
    // The log is created by the first converter call, so its absence proves that the refusal came
    // before any conversion.
    EXPECT_FALSE(QFile::exists(dir_.filePath("converter.log")));
    EXPECT_TRUE(model_->messages().join("").contains("must name a project file"));
}

TEST_F(KestrBatchFilesModelTest, FailedConversionStopsTheAction) {
    WriteSteps(2);
    // /bin/false ignores its arguments and exits with an error. The new model starts empty, so the
    // project has to be set again.
    model_ = std::make_unique<Model>(engine_, "/bin/false", dir_.filePath("out"));
    model_->setValue(Model::kProjectFile, project_);
    model_->setValue(Model::kCases, "1:2");
    EXPECT_FALSE(model_->CreateBatchFiles());
    // The message names case 1 and ends the list, so case 2 was not tried. Scripts are written
    // after the conversions, hence none exists.
    EXPECT_EQ(model_->messages().mid(model_->messages().size() - 2),
              (QStringList{"ERROR: Failed to generate ", "ERROR: " + Input(1)}));
    EXPECT_FALSE(QFile::exists(project_ + ".sh"));
}

TEST_F(KestrBatchFilesModelTest, CustomCommandStartsEachLine) {
    WriteSteps(1);
    model_->setValue(Model::kCases, "1:1");
    // No command text is set, so the script line starts with the blank that separates the command
    // from the quoted input.
    model_->setValue(Model::kUseCustomCommand, true);
    ASSERT_TRUE(model_->CreateBatchFiles());
    EXPECT_TRUE(
        Read(project_ + ".sh").endsWith("\n '" + QString(Input(1)).replace("'", "'\\''") + "'"));
}

TEST_F(KestrBatchFilesModelTest, CombinesResultsWithStepResponseColumn) {
    // The folder and the case number are dropped, and _cmb.csv replaces .dat.
    EXPECT_EQ(Model::CombinedFileName("/r/design_12_ber_meas.dat"), "design_ber_meas_cmb.csv");
    const QString out = dir_.filePath("out");
    // Only the first line and the first data line of a result are used, so 9,9 does not reach the
    // combined file.
    WriteFile("out/design_12_ber_meas.dat", "W,H\n1,2\n9,9\n");
    WriteFile("out/design_13_ber_meas.dat", "W,H\n");  // header only: left out
    WriteFile("out/design_14_ber_meas.dat", "W,H\r\n3,4\r\n");
    // One note ends in a newline and the other does not; the File column must come out the same.
    WriteFile("out/used_tr0_12", "/s/net_12.tr0\n");
    WriteFile("out/used_tr0_14", "/s/net_14.tr0");
    model_->setValue(Model::kCases, "12:14");
    ASSERT_TRUE(model_->CombineResults()) << model_->messages().join("\n");
    // The combined file goes beside the project, not into the output folder.
    const QString combined = dir_.filePath("it's here/design_ber_meas_cmb.csv");
    EXPECT_EQ(Read(combined), "File,W,H\n/s/net_12.tr0,1,2\n/s/net_14.tr0,3,4\n");
    EXPECT_EQ(model_->messages().last(), "INFO: Successfully combined to file " + combined);

    // A first line that already names the file column is copied and no column is added.
    WriteFile("out/design_12_ber_meas.dat", "File,W\na,1\n");
    WriteFile("out/design_14_ber_meas.dat", "File,W\nb,2\n");
    ASSERT_TRUE(model_->CombineResults());
    // The second run replaces the combined file instead of adding to it.
    EXPECT_EQ(Read(combined), "File,W\na,1\nb,2\n");

    // Case 15 has no result file at all, which is an error, whereas case 13 with just a header is
    // skipped quietly.
    model_->setValue(Model::kCases, "12:15");
    EXPECT_FALSE(model_->CombineResults());
    EXPECT_EQ(model_->messages().last(),
              "ERROR: No '.*_0*15_ber_meas.dat' files were found for case = 15");
    model_->setValue(Model::kCombineType, ".eq");
    EXPECT_FALSE(model_->CombineResults());
    EXPECT_EQ(model_->messages().last(), "ERROR: no .eq files in folder " + out);
}

TEST_F(KestrBatchFilesModelTest, ItemModelRowAndMessageColours) {
    EXPECT_EQ(model_->rowCount(), 1);
    EXPECT_EQ(model_->columnCount(), 13);
    EXPECT_TRUE(model_->hasChildren());
    // The table is flat: the root has one row, and a cell has nothing beneath it.
    EXPECT_FALSE(model_->hasChildren(model_->index(0, 3)));
    EXPECT_TRUE(model_->setData(model_->index(0, Model::kCases), "2:4"));
    EXPECT_EQ(model_->data(model_->index(0, Model::kCases)).toString(), "2:4");
    // Without a role argument setData uses Qt::EditRole, as in the call above; a tooltip cannot be
    // stored.
    EXPECT_FALSE(model_->setData(model_->index(0, Model::kCases), "x", Qt::ToolTipRole));
    EXPECT_FALSE(model_->data(model_->index(0, 0), Qt::ToolTipRole).isValid());
    // The default suffix, on which the tests that never set kSuffix depend.
    EXPECT_EQ(model_->data(model_->index(0, Model::kSuffix)).toString(), ".tr0");
    EXPECT_EQ(model_->flags(model_->index(0, 3)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

}  // namespace
}  // namespace kestr
