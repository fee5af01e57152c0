/*
 * The engine is replaced by a shell script written to a temporary folder and named in the
 * project's environment, so Simulate starts a real process whose arguments and output files can be
 * read back. SetUp installs the static hooks of the window and the results tab, writes the script,
 * sets the environment variables it reads and then has WindowFixture set up the window. A test
 * opens the link, triggers Simulate, lets ScriptedRunPrompts fill the range dialog and waits for
 * the log to report the end of the process. Hooks and variables are process-wide, so TearDown
 * clears them for the next test.
 */
#pragma once
// Shared fixture of the run-control, farm and results tests: the window with scripted prompts,
// a stand-in engine that writes a flat result folder, a link project that passes the pre-run
// checks, and recorders for usage texts and warnings.
#include "ProjectFilesTestSupport.h"

#include "engine_runs/widgets/SimulationInputDialog.h"
#include "framework/tests/support/Waits.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/RunWindowPrompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSpinBox>
#include <QTextEdit>

namespace harlo {
namespace testing_window {

// Answers the range dialog with the scripted values (0 leaves a box as it is) and records what
// the dialog offered.
class ScriptedRunPrompts : public RunWindowPrompts {
public:
    // Works on the dialog without showing it. What the dialog offers is read before any box is
    // written, so splitLimit, missingText and columnsEnabled tell the window's choices, not the
    // script's. The four spin boxes must exist under these object names; only the text edit may be
    // absent.
    int ExecRangeDialog(SimulationInputDialog* dialog) override {
        ++rangeDialogs;
        auto box = [dialog](const char* name) { return dialog->findChild<QSpinBox*>(name); };
        splitLimit = box("splitMax")->maximum();
        // isHidden tells an explicit hide even while the dialog is off screen, where isVisible
        // would be false in either case.
        if (auto* missing = dialog->findChild<QTextEdit*>("missingVarsEdit"))
            missingText = missing->isHidden() ? QString() : missing->toPlainText();
        columnsEnabled = box("colMin")->isEnabled();
        // A spin box clamps setValue to its range, so a split of 0 can be entered only once the
        // minimum is lowered.
        if (allowZero)
            for (const char* name : {"splitMin", "splitMax"}) box(name)->setMinimum(0);
        const std::pair<const char*, int> values[] = {{"splitMin", firstSplit},
                                                      {"splitMax", lastSplit},
                                                      {"colMin", firstColumn},
                                                      {"colMax", lastColumn}};
        // With firstSplit 2 and lastSplit 0 only splitMin is written; with allowZero the 0 is
        // written too. Negative values leave the box alone in both cases.
        for (const auto& [name, value] : values)
            if (value > 0 || (allowZero && value == 0)) box(name)->setValue(value);
        // A rejected dialog still holds the scripted values, so a test can check that a cancelled
        // dialog starts nothing.
        return accept ? QDialog::Accepted : QDialog::Rejected;
    }
    void ShowInformation(QWidget*, const QString& title, const QString& text) override {
        informations << title + "|" + text;
    }
    bool AskRunProjectEngine(QWidget*, const QString& program, const QString&) override {
        engineQuestions << program;
        return runProjectEngine;
    }
    bool AskRunProjectRuntimeFolder(QWidget*, const QString& program,
                                    const QString& folder) override {
        runtimeQuestions << program + "|" + folder;
        return runProjectRuntimeFolder;
    }
    // Notes the offered value before overwriting it. The answer is written even when
    // precisionAccepted is false, so the return value alone tells the caller whether to use it.
    bool AskPrecision(QWidget*, int& value) override {
        precisionAsked << value;
        value = precisionAnswer;
        return precisionAccepted;
    }

    QStringList runtimeQuestions;
    bool runProjectRuntimeFolder = false;
    bool accept = true;
    bool allowZero = false;
    // The defaults ask for the single run of column 1 and split 1.
    int firstSplit = 1;
    int lastSplit = 1;
    int firstColumn = 1;
    int lastColumn = 1;
    int rangeDialogs = 0;
    int splitLimit = 0;
    QString missingText;
    bool columnsEnabled = true;
    bool runProjectEngine = false;
    QStringList engineQuestions;
    QStringList informations;
    int precisionAnswer = -1;
    bool precisionAccepted = true;
    QList<int> precisionAsked;
};

// Records its arguments; with ENGINE_WAIT it waits to be killed; otherwise it writes a flat
// result folder for every run of the ranges into RESULTS_DIR and exits with ENGINE_EXIT.
inline const char kEngineScript[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$ENGINE_RECORD"
printf '%s\n' "$ZVRT_CACHE_ROOT" > "$ENGINE_RECORD.cache"
[ -n "$ENGINE_WAIT" ] && exec sleep 600
c0=${3%%:*}; c1=${3##*:}; s0=${4%%:*}; s1=${4##*:}
mkdir -p "$RESULTS_DIR"
c=$c0
while [ "$c" -le "$c1" ]; do
  s=$s0
  while [ "$s" -le "$s1" ]; do
    printf 'Eye height,0.%s%s3456\nEye width,%s\nJitter,1.5 ps\nSplit note\n' "$c" "$s" "$s" > "$RESULTS_DIR/${c}_${s}.csv"
    cp "$PLOT_IMAGE" "$RESULTS_DIR/eye_${c}_${s}.png"
    cp "$PLOT_IMAGE" "$RESULTS_DIR/bathtub_curve_${c}_${s}.png"
    s=$((s+1))
  done
  c=$((c+1))
done
exit ${ENGINE_EXIT:-0}
)";

// A link that passes the local pre-run checks: steps, step size, analytical receiver.
inline QString LinkXml(const QString& veldra, const QString& results, int splits) {
    // One row per split with lengths in steps of 50: three splits give 50, 100 and 150, matching
    // value1, which var_list names "length".
    QString rows;
    for (int split = 1; split <= splits; ++split)
        rows += QStringLiteral("<row value1=\"%1\"/>").arg(split * 50);
    // The two paths are escaped because they land inside XML attributes. Each later arg call fills
    // the lowest marker left, so splits must come before rows to reach %3 and %4.
    return QStringLiteral(
               "<HARLO columns=\"2\" rows=\"%3\">"
               "<environment veldra=\"%1\" veldra_workdir=\"work\">"
               "<linux_tolvar linux_host=\"farmhost\" tolvar_parameters=\"--queue q1 --qslot s1 "
               "--class c1\" linux_tolvar_proxy=\"/opt/run_veldra.sh /opt/rt\" "
               "dovel_linux_tolvar_proxy=\"/opt/run_dovel.sh /opt/rt\" "
               "linux_work_directory=\"/scratch/harlo\" windows_mapped_work_directory=\"\" "
               "windows_mapped_results_path=\"\"/></environment>"
               "<settings><simulation tool_scope=\"veldra\">"
               "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" "
               "value=\"32\"/></param>"
               "<param name=\"Impulse response step size\" gui_index=\"18\"><column no=\"1\" "
               "value=\"1e-12\"/></param>"
               "<param name=\"RX equalisation\" gui_index=\"140\"><column no=\"1\" "
               "value=\"analytical\"/></param></simulation>"
               "<outputs tool_scope=\"veldra\">"
               "<param name=\"Results path\" gui_index=\"400\"><column no=\"1\" value=\"%2\"/>"
               "</param>"
               "<param name=\"Result file hierarchy\"><column no=\"1\" value=\"flat results\"/>"
               "</param>"
               "<param name=\"Plot File Type\"><column no=\"1\" value=\"png\"/></param>"
               "<param name=\"Eye plot\"><column no=\"1\" value=\"no plot\"/>"
               "<value_list a=\"plot\" b=\"no plot\"/></param>"
               "<param name=\"Bathtub\"><column no=\"1\" value=\"off\"/>"
               "<value_list a=\"on\" b=\"off\"/></param>"
               "</outputs></settings>"
               "<topology name=\"link\">"
               "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/>"
               "<component name=\"RX\" type=\"RX\" previous=\"TX\" next=\"-1\" xloc=\"200\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/></topology>"
               "<variables><var_list count=\"1\" value1=\"length\"/>%4</variables></HARLO>")
        .arg(veldra.toHtmlEscaped(), results.toHtmlEscaped())
        .arg(splits)
        .arg(rows);
}

class RunControlFixture : public WindowFixture {
protected:
    void SetUp() override {
        // Shared with the window, so a test can change the scripted answers through runPrompts_
        // after SetUp.
        runPrompts_ = std::make_shared<ScriptedRunPrompts>();
        MainWindow::SetRunWindowPrompts(runPrompts_);
        MainWindow::SetUsageReportSink([this](const QString& text) { usage_ << text; });
        // Reads engine_ at each call, which is why it can be installed before the path is known.
        MainWindow::SetInstalledEngineLookup([this] { return engine_; });
        ResultsTab::SetWarningPresenter(
            [this](QWidget*, const QString& title, const QString& text) {
                warnings_ << title + "|" + text;
            });
        ASSERT_TRUE(tools_.isValid());
        engine_ = tools_.filePath("run_veldra.sh");
        QFile script(engine_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kEngineScript);
        script.close();
        // Without the execute bit the script could not be started as a program; the close before
        // it has flushed its text to disk.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(tools_.filePath("runtime")));
        QImage plot(64, 48, QImage::Format_RGB32);
        plot.fill(Qt::darkCyan);
        ASSERT_TRUE(plot.save(tools_.filePath("plot.png")));
        // The engine process inherits these, so they must be set before a run starts.
        qputenv("ENGINE_RECORD", tools_.filePath("engine-args.txt").toUtf8());
        qputenv("PLOT_IMAGE", tools_.filePath("plot.png").toUtf8());
        qputenv("XDG_CACHE_HOME", tools_.filePath("cache").toUtf8());
        WindowFixture::SetUp();
        // The stand-in's runtime folder is the installation's; a project's other one is asked.
        SetInstallSetting("engines/host_runtime_dir", tools_.filePath("runtime"));
        // Only named here; the script makes the folder with mkdir -p when it runs.
        results_ = folder_.filePath("results");
        qputenv("RESULTS_DIR", results_.toUtf8());
    }
    void TearDown() override {
        // The window goes first, while the hooks that capture this fixture still stand; after that
        // they are dropped.
        WindowFixture::TearDown();
        MainWindow::SetRunWindowPrompts({});
        MainWindow::SetUsageReportSink({});
        MainWindow::SetInstalledEngineLookup({});
        ResultsTab::SetWarningPresenter({});
        // ENGINE_WAIT and ENGINE_EXIT are not set by SetUp; they are cleared as well so that one
        // test's choice cannot reach the next.
        for (const char* name : {"ENGINE_RECORD", "PLOT_IMAGE", "XDG_CACHE_HOME", "RESULTS_DIR",
                                 "ENGINE_WAIT", "ENGINE_EXIT"})
            qunsetenv(name);
    }

    QString EngineSetting() const { return engine_ + " " + tools_.filePath("runtime"); }
    // Writes the link and opens it in the window; gives the project path.
    QString OpenLink(int splits = 3, const QString& veldra = QString()) {
        const QString path = WriteProject(
            "link.harloe", LinkXml(veldra.isNull() ? EngineSetting() : veldra, results_, splits),
            true);
        window_->openProjectFile(path);
        EXPECT_EQ(window_->projectFileName(), path) << LogText().toStdString();
        return path;
    }
    // One entry per line of the record. The script's $3, the column range such as 1:2, is at index
    // 2 and $4, the split range, at index 3, provided no earlier argument is empty, since empty
    // lines are dropped.
    QStringList EngineArguments() const {
        QFile file(tools_.filePath("engine-args.txt"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The record is the first thing the script writes, so this also holds for a run that waits or
    // is killed later.
    bool EngineRan() const { return QFileInfo::exists(tools_.filePath("engine-args.txt")); }
    QString EngineCacheFolder() const {
        QFile file(tools_.filePath("engine-args.txt.cache"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    // Runs the event loop until the condition holds or a generous limit passes.
    template <typename Condition>
    static bool SpinUntil(Condition done, int limitMs = harlo::test::kWaitMs) {
        return harlo::test::SpinUntil(done, limitMs);
    }
    // No run going: Simulate is offered (when a project is open, the only time it is) and
    // Abort is not.
    bool Idle() const {
        return window_->simulateAction()->isEnabled() == !window_->projectFileName().isEmpty() &&
               !window_->abortAction()->isEnabled();
    }
    // Waits for the end of the engine process (the converter's end is logged the same way).
    bool WaitForEngineEnd(const QString& program = QString()) {
        // Any matching line in the log ends the wait, including one left by an earlier run of the
        // same program.
        const QString line = QStringLiteral("Process '%1' exit with status")
                                 .arg(program.isEmpty() ? engine_ : program);
        return SpinUntil([this, line] { return LogText().contains(line); });
    }
    // Presses Simulate and waits for the engine process to end.
    void SimulateAndWait() {
        window_->simulateAction()->trigger();
        ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    }

    QTemporaryDir tools_;
    QString engine_;
    QString results_;
    std::shared_ptr<ScriptedRunPrompts> runPrompts_;
    QStringList usage_;
    QStringList warnings_;
};

}  // namespace testing_window
}  // namespace harlo
