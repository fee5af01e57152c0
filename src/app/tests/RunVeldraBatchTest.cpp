#include "app/VeldraBatch.h"

#include "channel_builder/CbRunSettings.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include "QStringPrinter.h"
#include "SharedEngine.h"

namespace harlo {
namespace {

// Fake checks and channel synthesis that record what they were given.
struct Recorder {
    // One entry per call, in call order; tests compare the whole list, so a repeated or reordered
    // step shows up too.
    QStringList calls;
    bool checkAnswer = true;
    bool prepareAnswer = true;
    // Collected during the check itself, which shows whether a split table was merged before the
    // check ran.
    QStringList variablesSeenByCheck;
    CbRunSettings settings;

    // The lambdas capture `this`, so the recorder must outlive the services and stay where it is.
    VeldraRunServices Services() {
        VeldraRunServices services;
        services.checkRange = [this](HarloProjectXml& project, int c0, int c1, int s0, int s1,
                                     const std::shared_ptr<Logger>&) {
            calls << QStringLiteral("check %1:%2 %3:%4").arg(c0).arg(c1).arg(s0).arg(s1);
            for (const QString& name : project.splitVariablesTable()->VariableNames())
                variablesSeenByCheck << name;
            return checkAnswer;
        };
        services.prepareChannels = [this](HarloProjectXml& project, int s0, int s1,
                                          const CbRunSettings& given, const QString&) {
            // The helper count is read at call time and so describes the project as this step
            // receives it.
            calls << QStringLiteral("prepare %1:%2 helpers=%3")
                         .arg(s0)
                         .arg(s1)
                         .arg(project.helperCount());
            settings = given;
            return prepareAnswer;
        };
        services.synthesiseChannels = [this](HarloProjectXml&, int s0, int s1, const CbRunSettings&,
                                             const QString&) {
            calls << QStringLiteral("synthesise %1:%2").arg(s0).arg(s1);
            return true;
        };
        return services;
    }
};

class RunVeldraBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid() && temp_.isValid());
        // `qApp` is shared by the tests of this process, so the previous value is kept for
        // `TearDown`.
        oldTemp_ = qApp->property("proc_temp_dir");
        qApp->setProperty("proc_temp_dir", temp_.path());
        // The stand-in engine is named by the project, not installed.
        QSettings(settingsFile(), QSettings::IniFormat)
            .setValue("engines/allow_project_engines", true);
        // The temporary `QSettings` above is destroyed at the end of its statement, which writes
        // the file before the variable points to it.
        qputenv("HARLO_SETTINGS_FILE", settingsFile().toUtf8());
        // A trace left by an earlier test would make `EngineRan` true without a run.
        QFile::remove(SharedEngine() + ".args");
        request_.projectFile = dir_.filePath("link.harloe");
        request_.columnRange = "1:2";
        // The project below has three rows, hence splits 1 to 3, so this range ends exactly at the
        // last one.
        request_.splitRange = "2:3";
        request_.useDefaultEngines = false;
        WriteProject(
            "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"1\"/>"
            "<row value1=\"2\"/><row value1=\"3\"/></variables>");
    }
    void TearDown() override {
        // If the property was not set before, `oldTemp_` is an invalid `QVariant`, and setting
        // that removes the dynamic property again.
        qApp->setProperty("proc_temp_dir", oldTemp_);
        qunsetenv("HARLO_SETTINGS_FILE");
    }
    QString settingsFile() const { return temp_.filePath("harlo.ini"); }
    // Replaces the whole project file, so a test can call it again after `SetUp`. Both texts go
    // into one `arg` call, so a percent sign in the engine path is not taken for a placeholder.
    void WriteProject(const QString& variables) {
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(
            QStringLiteral("<HARLO><environment veldra=\"%1\" veldra_workdir=\"work\"/>%2</HARLO>")
                .arg(SharedEngine(), variables),
            request_.projectFile, quiet_, true));
    }
    bool EngineRan() { return QFile::exists(SharedEngine() + ".args"); }
    // Each call replaces `err_`, so messages must be checked before the next run. The run may also
    // change `request_`: with a split table, `projectFile` names another file afterwards.
    int Run(const VeldraRunServices& services) {
        testing::internal::CaptureStderr();
        const int result = runVeldraBatch(request_, services);
        err_ = QString::fromStdString(testing::internal::GetCapturedStderr());
        return result;
    }

    TestKey key_;
    ConverterInstall install_;
    // Holds the project and what the run puts beside it, such as the `.bak` file and the engine's
    // input; settings and the process temp folder stay apart in `temp_`.
    QTemporaryDir dir_;
    QTemporaryDir temp_;
    QVariant oldTemp_;
    BatchRunRequest request_;
    QString err_;
    Recorder recorder_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(RunVeldraBatch, WithoutChecksAndSynthesisItRefusesBeforeTouchingAnything) {
    QFile file(request_.projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so even a rewrite with the same content would be noticed.
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_TRUE(defaultVeldraRunServices().complete());
    EXPECT_EQ(Run(VeldraRunServices()), -1);
    EXPECT_EQ(err_, "FATAL: Headless Veldra runs are not available in this build. Exiting...\n\n");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(EngineRan());
}

TEST_F(RunVeldraBatch, FullRunChecksSynthesisesConvertsAndRunsTheEngine) {
    qputenv("ENGINE_EXIT", "5");
    const int result = Run(recorder_.Services());
    // Unset before the next test, whose run expects 0 from the engine.
    qunsetenv("ENGINE_EXIT");
    EXPECT_EQ(result, 5) << err_.toStdString();
    // The column range reaches only the check; the later steps are given the splits alone.
    EXPECT_EQ(recorder_.calls,
              (QStringList{"check 1:2 2:3", "prepare 2:3 helpers=1", "synthesise 2:3"}));
    EXPECT_TRUE(EngineRan());
    EXPECT_TRUE(QFile::exists(request_.projectFile + ".bak"));
    EXPECT_EQ(recorder_.settings.projectFolder, dir_.path());
    EXPECT_EQ(recorder_.settings.projectBaseName, "link");
    EXPECT_EQ(recorder_.settings.generationMode, 1u);
    EXPECT_NE(recorder_.settings.abortFlag, nullptr);

    HarloProjectXml saved(request_.projectFile, quiet_);
    // `WriteProject` did not write this variable, so the run added it and saved it in the project.
    // `cleanPath` folds the parent step: `/opt/x/bin/..` becomes `/opt/x`.
    EXPECT_EQ(saved.splitVariablesTable()->Get("HARLO_INSTALL_DIR", 3),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."));
    EXPECT_EQ(
        saved.document()->documentElement().firstChildElement("environment").attribute("veldra"),
        SharedEngine());
}

// A local run uses only the first data-channel model path: the engine's input lacks the
// others, the user's project keeps them all, and the run copy goes at the end.
TEST_F(RunVeldraBatch, EngineInputLacksTheSurplusDataChannelModelsTheProjectKeeps) {
    WriteProject(
        "<topology><component name=\"DATA_CHANNEL\" type=\"DATA_CHANNEL\">"
        "<param name=\"Channel type\" gui_index=\"10\"><column no=\"1\" value=\"Channel file\"/>"
        "</param>"
        "<param name=\"Data channel model 1 path\"><column no=\"1\" value=\"a.s4p\"/></param>"
        "<param name=\"Data channel model 2 path\"><column no=\"1\" value=\"b.s4p\"/></param>"
        "<param name=\"Data channel model 3 path\"><column no=\"1\" value=\"c.s4p\"/>"
        "<column no=\"2\" value=\"d.s4p\"/></param>"
        "</component></topology>"
        "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"1\"/>"
        "<row value1=\"2\"/><row value1=\"3\"/></variables>");
    ASSERT_EQ(Run(recorder_.Services()), 0) << err_.toStdString();
    ASSERT_TRUE(EngineRan());

    // Returns -1 when no parameter has that name, so 0 means the parameter is still there but has
    // no columns.
    const auto columnsOf = [](const QDomDocument& document, const QString& name) {
        const QDomNodeList params = document.elementsByTagName("param");
        for (int i = 0; i < params.count(); ++i)
            if (params.item(i).toElement().attribute("name") == name)
                return params.item(i).toElement().elementsByTagName("column").count();
        return -1;
    };
    QDomDocument input;
    int mode = kReadDetect;
    const QStringList inputs =
        QDir(dir_.path()).entryList({"veldraxml_link_run_??????.xmle"}, QDir::Files);
    ASSERT_EQ(inputs.size(), 1);
    ASSERT_TRUE(ReadXmlFile(dir_.filePath(inputs[0]), quiet_, input, mode));
    EXPECT_EQ(columnsOf(input, "Data channel model 1 path"), 1);
    EXPECT_EQ(columnsOf(input, "Data channel model 2 path"), 0);
    EXPECT_EQ(columnsOf(input, "Data channel model 3 path"), 0);

    HarloProjectXml saved(request_.projectFile, quiet_);
    EXPECT_EQ(columnsOf(*saved.document(), "Data channel model 2 path"), 1);
    EXPECT_EQ(columnsOf(*saved.document(), "Data channel model 3 path"), 2);
    // Names starting with a dot count as hidden on Unix; without `QDir::Hidden` a leftover copy
    // would be missed there.
    EXPECT_TRUE(QDir(dir_.path()).entryList({".run_*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RunVeldraBatch, EndSplitBeyondTheProjectStopsTheRun) {
    request_.splitRange = "1:4";
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_TRUE(
        err_.contains("FATAL: End split number: 4 > available splits in project: 3. "
                      "Exiting...\n"));
    // Without a variables table the project has 0 splits, so even 1:1 is beyond the end.
    WriteProject("");
    request_.splitRange = "1:1";
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_TRUE(
        err_.contains("FATAL: End split number: 1 > available splits in project: 0. "
                      "Exiting...\n"));
    EXPECT_TRUE(recorder_.calls.isEmpty());
    EXPECT_FALSE(EngineRan());
}

TEST_F(RunVeldraBatch, BadRangesAndFailedStepsStopTheRun) {
    request_.splitRange = "2:1";
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_TRUE(err_.contains("Incorrect parameter 'splits' format:'2:1'"));
    // The range must be valid again for the next runs to get as far as the check.
    request_.splitRange = "2:3";

    recorder_.checkAnswer = false;
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_TRUE(err_.contains("FATAL: Check fail on harlo project file: '" + request_.projectFile +
                              "'. Exiting...\n"));

    recorder_.checkAnswer = true;
    recorder_.prepareAnswer = false;
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_TRUE(err_.contains("ERROR: Channel builder build preparation failed.\n"));
    // Covers all three runs, since the trace is removed only in `SetUp`.
    EXPECT_FALSE(EngineRan());
}

TEST_F(RunVeldraBatch, SplitTableIsMergedIntoATemporaryCopyThatGoesAtTheEnd) {
    QFile csv(dir_.filePath("extra.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // One value for each of the project's three splits, under the new variable's name.
    csv.write("width\n4\n5\n6\n");
    csv.close();
    request_.splitTableFile = csv.fileName();
    // Kept because the run points `request_.projectFile` at its temporary copy.
    const QString project = request_.projectFile;
    EXPECT_EQ(Run(recorder_.Services()), 0) << err_.toStdString();
    EXPECT_TRUE(recorder_.variablesSeenByCheck.contains("width"));
    EXPECT_NE(request_.projectFile, project);
    EXPECT_FALSE(QFile::exists(request_.projectFile));
    HarloProjectXml original(project, quiet_);
    // Still only `length`: neither `width` nor the install folder variable reached the user's
    // project.
    EXPECT_EQ(original.splitVariablesTable()->VariableCount(), 1);
}

TEST_F(RunVeldraBatch, AnEngineNamedByTheProjectNeedsTheInstallationsTrust) {
    // With the key absent the engine is refused, so permission has to be given explicitly.
    QSettings(settingsFile(), QSettings::IniFormat).remove("engines/allow_project_engines");
    QFile file(request_.projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_EQ(Run(recorder_.Services()), -1);
    EXPECT_EQ(err_,
              "FATAL: The Veldra engine named by the project is not allowed by the "
              "installation. Exiting...\n\n");
    EXPECT_TRUE(recorder_.calls.isEmpty());
    EXPECT_FALSE(EngineRan());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
}  // namespace harlo
