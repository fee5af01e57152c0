// The Result tab runs the transmission-line tool (a stand-in here) on the saved definition and
// takes the table it writes as the component's model file.
#include "DialogFixture.h"

#include "channel_builder/component_dialog/ResultTab.h"
#include "engine_runs/ExternalProcess.h"

#include <QSettings>
#include <QTimer>

namespace dialog_test {
namespace {

// "old.tab" marks the component's model file before a run; finding it afterwards shows that the
// run did not replace it.
const char kLine[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="PhysicalTLine" row="1" column="1" mult="1*0.0254" filename="old.tab"/>)";

// Points the program at a settings file inside the work folder through an environment variable,
// set before a test builds its dialog.
class ResultTabTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The installation names the tool: the stand-in.
        QSettings ini(work.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("channel_builder/tline_tool",
                     QStringLiteral(HARLO_CB_STUBS "/tline_tool_stub.sh"));
        // Writes the settings to disk now, so that whoever opens the file by its path finds the
        // tool entry.
        ini.sync();
        qputenv("HARLO_SETTINGS_FILE", work.filePath("harlo.ini").toUtf8());
    }
    void TearDown() override {
        // Environment variables belong to the whole process and would leak into later tests.
        // Clearing them here also covers a test that stopped early, and unsetting one that was
        // never set does no harm.
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("TLINE_BLOCK");
        DialogTest::TearDown();
    }
    // A line named m1 with the conductor count, its Result tab shown.
    ResultTab* OpenLine(const QString& conductors) {
        OpenChannel(kLine);
        DefinitionTabAccess tab = Edit(1, 1);
        tab.modelName()->setText("m1");
        DefinitionTabAccess::Type(tab.ports(), conductors);
        dialog_->onRestulTabVisibilityToggle();
        return dialog_->resultTab();
    }
    // Reads the file on disk rather than the dialog's document, so it shows what was really saved.
    // It fits only the model name m1, and the element must be a direct child of the root.
    QDomElement SavedDefinition(const char* element) const {
        QFile file(work.filePath("My_routing_models/m1.xml"));
        QDomDocument saved;
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && saved.setContent(&file));
        return saved.documentElement().firstChildElement(element);
    }
    // Matches a complete log entry, line break included, and gives -1 if there is none.
    int IndexOf(const QString& line) const { return log_.indexOf(line); }
};

TEST_F(ResultTabTest, RunMakesTheTableBesideTheDefinitionAndTheComponentTakesIt) {
    ResultTab* result = OpenLine("2");
    EXPECT_EQ(result->runButton()->text(), "Run TOVAN");
    EXPECT_EQ(result->outputLabel()->text(), "old.tab");
    // The click returns once the run is over, so the results can be checked straight away.
    QTest::mouseClick(result->runButton(), Qt::LeftButton);

    const QString table = work.filePath("My_routing_models/ORLA_Output/m1.tab");
    EXPECT_TRUE(QFileInfo(table).isFile());
    // The component stores the path relative to the work folder as "~/", while the definition
    // checked below holds the output folder as a full path.
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "~/My_routing_models/ORLA_Output/m1.tab");
    EXPECT_EQ(result->outputLabel()->text(), "~/My_routing_models/ORLA_Output/m1.tab");
    EXPECT_EQ(result->runButton()->text(), "Run TOVAN");
    EXPECT_GE(
        IndexOf("INFO: tline output file is created at " + QDir::toNativeSeparators(table) + "\n"),
        0);
    EXPECT_TRUE(log_.filter("ERROR").isEmpty()) << log_.join("").toStdString();

    const QDomElement definition = SavedDefinition("Definition");
    EXPECT_EQ(definition.attribute("Orla_output"), work.filePath("My_routing_models/ORLA_Output"));
    // The program recorded for the tool is the installation's, never one a file named.
    EXPECT_EQ(definition.attribute("exepath"),
              QCoreApplication::applicationDirPath() + "/TOVANRun");
    EXPECT_EQ(SavedDefinition("Settings").attribute("victim_conductor"), "1 2");
}

TEST_F(ResultTabTest, AProgramNamedInTheDefinitionFileIsNeverRun) {
    // The planted script would create this file if it were started, so its absence shows that the
    // script was not run.
    const QString marker = work.filePath("ran");
    const QString planted =
        WriteFile("planted.sh", QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // Made executable so that missing permission cannot be the reason it does not run.
    QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(work.filePath("lines"));
    WriteFile("lines/m1.xml",
              QString("<PHYSICAL_TLINE><Definition modelname=\"m1\" plot_only=\"0\" "
                      "exepath=\"%1\"/><Settings conductors=\"2\"/></PHYSICAL_TLINE>")
                  .arg(planted)
                  .toUtf8());
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="PhysicalTLine" row="1" column="1" mult="1" tline_definition="~/lines/m1.xml"/>)");
    // Called for the dialog it creates; the accessor is not needed.
    Edit(1, 1);
    dialog_->onRestulTabVisibilityToggle();
    dialog_->resultTab()->runORLA();
    // The table proves that a tool did run, which gives the missing marker its meaning. It lies
    // beside the definition, here under "lines".
    EXPECT_TRUE(QFileInfo(work.filePath("lines/ORLA_Output/m1.tab")).isFile());
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "~/lines/ORLA_Output/m1.tab");
}

TEST_F(ResultTabTest, VictimConductorsFollowTheConductorCount) {
    ResultTab* result = OpenLine("2");
    dialog_->onApply();
    const struct {
        const char* conductors;
        const char* victims;
    } cases[] = {{"3", "1 2"}, {"4", "3 4"}, {"6", "3 4"}, {"many", "1 2"}};
    // A handle on the dialog's own document: values set through it are seen by applyChanges(), and
    // the victims written there can be read back through it.
    QDomElement settings =
        dialog_->definitionDocument().documentElement().firstChildElement("Settings");
    for (const auto& c : cases) {
        // Set directly on the element, which lets a text that is no number through. "many" ends
        // with the same victims as 3 conductors, "1 2", while 4 and 6 give "3 4".
        settings.setAttribute("conductors", c.conductors);
        ASSERT_TRUE(result->applyChanges());
        EXPECT_EQ(settings.attribute("victim_conductor"), c.victims) << c.conductors;
    }
}

TEST_F(ResultTabTest, TheRunButtonAbortsARunningTool) {
    // A child process inherits the environment at its start, so this must be set before the run.
    qputenv("TLINE_BLOCK", "1");
    ResultTab* result = OpenLine("4");
    QString textDuringRun;
    // Once the tool runs, a second click of the user arrives in the wait.
    auto* process = result->findChild<harlo::ExternalProcess*>();
    ASSERT_NE(process, nullptr);
    // The lambdas use locals by reference, which works because the click below does not return
    // until the run has ended.
    QObject::connect(process, &harlo::ExternalProcess::childStarted, result, [&] {
        // The zero timer puts the second click off until the waiting run processes events, rather
        // than clicking inside the signal handler.
        QTimer::singleShot(0, result, [&] {
            textDuringRun = result->runButton()->text();
            QTest::mouseClick(result->runButton(), Qt::LeftButton);
        });
    });
    QTest::mouseClick(result->runButton(), Qt::LeftButton);
    EXPECT_EQ(textDuringRun, "Abort");
    EXPECT_EQ(result->runButton()->text(), "Run TOVAN");
    // An abort logs two entries, the warning first and then the general failure; comparing their
    // positions checks that order.
    const int aborted = IndexOf("WARNING: TAB file Synthesis WAS ABORTED.\n");
    const int failed = IndexOf("ERROR: TAB file Synthesis FAILED.\n");
    ASSERT_GE(aborted, 0);
    EXPECT_GT(failed, aborted);
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "old.tab");
    // The definition is saved before the tool starts, so it is on disk even after an abort.
    EXPECT_EQ(SavedDefinition("Settings").attribute("victim_conductor"), "3 4");
}

TEST_F(ResultTabTest, DialogDeletedDuringTheRunEndsItQuietly) {
    qputenv("TLINE_BLOCK", "1");
    ResultTab* result = OpenLine("2");
    auto* process = result->findChild<harlo::ExternalProcess*>();
    ASSERT_NE(process, nullptr);
    // The dialog is deleted while runORLA() is still on the call stack, so the run must not touch
    // the tab's members once its wait ends. This timer has no context object, unlike the one in
    // the abort test.
    QObject::connect(process, &harlo::ExternalProcess::childStarted, result,
                     [&] { QTimer::singleShot(0, [&] { dialog_.reset(); }); });
    result->runORLA();
    // `result` is gone with the dialog; from here the checks use only the fixture, the log and the
    // channel.
    EXPECT_EQ(dialog_, nullptr);
    EXPECT_GE(IndexOf("ERROR: TAB file Synthesis FAILED.\n"), 0);
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "old.tab");
}

TEST_F(ResultTabTest, NoModelNameNoRun) {
    ResultTab* result = OpenLine("2");
    DefinitionTabAccess(dialog_->definitionTab()).modelName()->clear();
    result->runORLA();
    // Comparing the whole list also checks that there is one fatal message and no second.
    EXPECT_EQ(Fatal(), QStringList{"FATAL: Model property is empty. Please provide a model name to "
                                   "use as filename to save tline definition.\n"});
    // The name is checked before anything is written, so not even the folder appears.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("My_routing_models")));
    EXPECT_EQ(result->runButton()->text(), "Run TOVAN");
}

TEST_F(ResultTabTest, AReloadedDefinitionShowsItsExistingTable) {
    ResultTab* result = OpenLine("2");
    // Saves m1.xml, which is reloaded below. WriteFile() makes no folders, so ORLA_Output also has
    // to exist before the table is written.
    dialog_->onApply();
    WriteFile("My_routing_models/ORLA_Output/m1.tab", "table\n");
    dialog_->onTlineFileChanged(work.filePath("My_routing_models/m1.xml"));
    EXPECT_EQ(result->outputLabel()->text(), work.filePath("My_routing_models/ORLA_Output/m1.tab"));
    // Reloading changes what the label shows; the component keeps its old model file, as no run
    // has produced the table.
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "old.tab");
}

}  // namespace
}  // namespace dialog_test
