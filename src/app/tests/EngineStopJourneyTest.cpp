// Abort Simulation in the window ends the installed engine launcher and the engine it started:
// neither runs afterwards and the results folder gets nothing more; the kill due after the
// grace time spares a program that took the ended engine's number.
#include "app/tests/JourneyFixture.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/tests/support/ProgramOnNumber.h"
#include "framework/InstallSettings.h"
#include "framework/tests/support/ConverterInstall.h"
#include "mainwindow/RunWindowPrompts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QToolBar>

#include "ProcessProbes.h"
#include "QStringPrinter.h"

namespace journey {
namespace {

// The range dialog as the user leaves it: split 1, column 1, Ok.
class AcceptingRunPrompts : public harlo::RunWindowPrompts {
public:
    int ExecRangeDialog(SimulationInputDialog*) override { return QDialog::Accepted; }
    void ShowInformation(QWidget*, const QString&, const QString&) override {}
    bool AskRunProjectEngine(QWidget*, const QString& program, const QString&) override {
        asked << program;
        return false;
    }
    bool AskPrecision(QWidget*, int&) override { return false; }
    QStringList asked;
};

// A link that passes the local pre-run checks, with the installation's engine launcher and its
// runtime folder.
QString LinkText(const QString& veldra, const QString& results) {
    return QStringLiteral(
               "<HARLO columns=\"1\" rows=\"1\">"
               "<environment veldra=\"%1\" veldra_workdir=\"work\"/>"
               "<settings><simulation tool_scope=\"veldra\">"
               "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" value=\"32\"/>"
               "</param><param name=\"Impulse response step size\" gui_index=\"18\">"
               "<column no=\"1\" value=\"1e-12\"/></param>"
               "<param name=\"RX equalisation\" gui_index=\"140\"><column no=\"1\" "
               "value=\"analytical\"/></param></simulation>"
               "<outputs tool_scope=\"veldra\"><param name=\"Results path\" gui_index=\"400\">"
               "<column no=\"1\" value=\"%2\"/></param></outputs></settings>"
               "<topology name=\"link\">"
               "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/>"
               "<component name=\"RX\" type=\"RX\" previous=\"TX\" next=\"-1\" xloc=\"200\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/></topology>"
               "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"50\"/>"
               "</variables></HARLO>")
        .arg(veldra.toHtmlEscaped(), results.toHtmlEscaped());
}

class EngineStopJourney : public WorkbenchJourney {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.isValid() && site_.isValid());
        // The installation's settings, with its engine scripts in a folder of the test.
        const QString settings = site_.filePath("harlo.ini");
        QFile::copy(harlo::InstallSettingsPath(), settings);
        QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
        oldSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        qputenv("HARLO_SETTINGS_FILE", settings.toLocal8Bit());
        QSettings ini(settings, QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", site_.path());
        ini.setValue("engines/host_runtime_dir", site_.filePath("runtime"));
        ini.sync();
        ASSERT_TRUE(QDir().mkpath(site_.filePath("runtime")));
        launcher_ = site_.filePath("run_tarsa.py");
        ASSERT_TRUE(testing_process::WriteEngineLauncher(launcher_));
        qputenv("XDG_CACHE_HOME", site_.filePath("cache").toUtf8());
        MainWindow::SetRunWindowPrompts(runPrompts_);
        oldFolder_ = QDir::currentPath();
        WorkbenchJourney::SetUp();
    }
    void TearDown() override {
        WorkbenchJourney::TearDown();
        // Opening the project made its folder, which goes with the test, the current one.
        QDir::setCurrent(oldFolder_);
        MainWindow::SetRunWindowPrompts({});
        qputenv("HARLO_SETTINGS_FILE", oldSettings_);
        qunsetenv("ENGINE_TICKS");
        qunsetenv("XDG_CACHE_HOME");
    }
    // Clicks the tool-bar button of the action, as the user does.
    void ClickToolButton(QAction* action) {
        for (QToolBar* bar : window_->findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no tool-bar button for " << action->text().toStdString();
    }

    // Opens the link whose engine writes into `ticks`, presses Simulate and waits until the
    // engine has written.
    void SimulateUntilTheEngineRuns(const QString& ticks,
                                    testing_process::EngineProcesses* engine) {
        const QString results = QFileInfo(ticks).path();
        ASSERT_TRUE(QDir().mkpath(results));
        qputenv("ENGINE_TICKS", ticks.toUtf8());
        OpenWithMenu(LinkText(launcher_ + " " + site_.filePath("runtime"), results), "link.harloe");
        ClickToolButton(window_->simulateAction());
        ASSERT_TRUE(testing_process::SpinUntil([&] { return engine->Read(ticks); }))
            << LogText().toStdString();
    }

    harlo::ConverterInstall install_;
    QTemporaryDir site_;
    QByteArray oldSettings_;
    QString oldFolder_;
    QString launcher_;
    std::shared_ptr<AcceptingRunPrompts> runPrompts_ = std::make_shared<AcceptingRunPrompts>();
};

TEST_F(EngineStopJourney, AbortEndsTheEngineLauncherAndTheEngineItStarted) {
    const QString ticks = folder_.filePath("results/ticks.txt");
    testing_process::EngineProcesses engine;
    ASSERT_NO_FATAL_FAILURE(SimulateUntilTheEngineRuns(ticks, &engine));
    EXPECT_TRUE(runPrompts_->asked.isEmpty()) << "the installed engine runs without a question";
    ASSERT_TRUE(window_->abortAction()->isEnabled());

    ClickToolButton(window_->abortAction());
    // The window learns the launcher's end as a crash: it was ended by a signal.
    ASSERT_TRUE(testing_process::SpinUntil(
        [&] {
            return !testing_process::Runs(engine.launcher) &&
                   !testing_process::Runs(engine.engine) &&
                   LogText().contains("exit with status CrashExit");
        },
        harlo::ExternalProcess::kStopGraceMs + 10000))
        << LogText().toStdString();
    const qint64 written = QFileInfo(ticks).size();
    EXPECT_TRUE(LogText().contains("-I- Simulation aborted")) << LogText().toStdString();
    EXPECT_TRUE(window_->simulateAction()->isEnabled());
    EXPECT_FALSE(window_->abortAction()->isEnabled());
    EXPECT_EQ(QFileInfo(ticks).size(), written);
}

// An installed engine that is its process group alone: it notes its id as launcher and engine,
// writes one tick and waits.
bool WriteLoneEngine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(
        "#!/bin/sh\n"
        "echo $$ > \"$ENGINE_TICKS.launcher\"\necho $$ > \"$ENGINE_TICKS.engine\"\n"
        "echo tick >> \"$ENGINE_TICKS\"\nexec sleep 600\n");
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

TEST_F(EngineStopJourney, AbortSparesAProgramThatTookTheEngineGroupsNumber) {
    if (!harlo::test::RunsInOwnPidNamespace()) return;
    // Ended at the terminate request and reaped at once, the engine's number is free for an
    // unrelated program before the kill is due.
    ASSERT_TRUE(WriteLoneEngine(launcher_));
    const QString ticks = folder_.filePath("results/ticks.txt");
    testing_process::EngineProcesses engine;
    ASSERT_NO_FATAL_FAILURE(SimulateUntilTheEngineRuns(ticks, &engine));
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    ClickToolButton(window_->abortAction());
    ASSERT_TRUE(testing_process::SpinUntil([&] {
        return LogText().contains("exit with status CrashExit");
    })) << LogText().toStdString();
    harlo::test::ProgramOnNumber unrelated(engine.launcher);
    ASSERT_TRUE(unrelated.isValid()) << unrelated.error().toStdString();
    ASSERT_LT(sinceAbort.elapsed(), harlo::ExternalProcess::kStopGraceMs)
        << "taken after the kill was due";
    EXPECT_FALSE(testing_process::SpinUntil([&] { return !unrelated.Runs(); },
                                            harlo::ExternalProcess::kStopGraceMs + 1000));
    EXPECT_TRUE(window_->simulateAction()->isEnabled());
}

TEST_F(EngineStopJourney, SimulateRefusesTheWorkbenchItselfAsTheEngine) {
    // A link in the project's folder to the running workbench: trusted as a file beside it, it
    // would open a second workbench that never ends the run.
    const QString link = folder_.filePath("engine.py");
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    const QString results = folder_.filePath("results");
    ASSERT_TRUE(QDir().mkpath(results));
    OpenWithMenu(LinkText(link, results), "link.harloe");

    ClickToolButton(window_->simulateAction());
    ASSERT_TRUE(testing_process::SpinUntil([&] {
        return LogText().contains("No simulation was started.");
    })) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("The engine program named by the project, '" + link +
                                   "' is this workbench itself ("))
        << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(
        "starting: " + QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()))
        << LogText().toStdString();
    EXPECT_TRUE(runPrompts_->asked.isEmpty());
    EXPECT_TRUE(window_->simulateAction()->isEnabled());
}

}  // namespace
}  // namespace journey
