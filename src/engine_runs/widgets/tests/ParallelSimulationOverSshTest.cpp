// The "Parallel Simulation" dialog against a real OpenSSH server on 127.0.0.1, driven by clicks:
// the ssh settings panel's two tests, and a re-submission whose script the user chose under the
// installation with "...". The ssh client, its options, the console window and the feeder are
// the installation's settings; nothing in this process is replaced.
#include "PrivateSshServer.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/TvCommandStarter.h"
#include "engine_runs/widgets/ExternalProcessSshPanel.h"
#include "engine_runs/widgets/SimulationInputFactory.h"
#include "engine_runs/widgets/TvCommandStarterPanel.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace harlo {
namespace {

using test::AwaitCondition;

// A single arg() call fills both %1 markers, so the results folder always lies directly below the
// farm work folder. Two rows and one column keep the run small.
const char kProject[] = R"xml(<HARLO columns="1" rows="2">
 <environment veldra_workdir="work"><linux_tolvar linux_host="127.0.0.1" linux_work_directory="%1" tolvar_parameters="--queue q1 --qslot s1 --class c1"/></environment>
 <settings><outputs><param name="Results path" gui_index="400"><column no="1" value="%1/results"/></param></outputs></settings>
 <topology name="link"><component name="TX" type="TX"/><component name="RX" type="RX"/></topology>
</HARLO>)xml";

// A file that can't be opened reads as empty. Callers that poll for output can thus treat a file
// not yet written as one without the expected text.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// SetUp opens the project, writes the settings file and shows the dialog, in that order, and the
// tests then work through clicks. page_ and pane_ point into that dialog and are not owned here.
class ParallelSimulationOverSsh : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        // This comes before everything else, so a skipped test leaves nothing set up. TearDown
        // relies on that when it returns early.
        HARLO_SKIP_WITHOUT_SSHD(server_);
        ConfigurationTest::SetUp();
        // The blank in the folder name runs through the remote paths, so a command that failed to
        // quote one would break here.
        farm_ = PathOf("farm host");
        ASSERT_TRUE(QDir().mkpath(farm_));
        ASSERT_TRUE(Open(WriteProject("link.harloe", QString(kProject).arg(farm_))))
            << lines_.join("").toStdString();
        const QString settings = PathOf("harlo.ini");
        {
            // The inner block ends the life of the QSettings object, which writes its values to
            // disk on destruction. Only then does the server add its client settings to the same
            // file.
            QSettings ini(settings, QSettings::IniFormat);
            ini.setValue("console/terminal", QStringLiteral(HARLO_TEST_STUBS "/terminal_stub.sh"));
        }
        server_.WriteClientSettings(settings);
        // Both variables are set before the dialog is made, so the objects behind it find this
        // settings file from the start.
        qputenv("HARLO_SETTINGS_FILE", settings.toUtf8());
        qputenv("RECORD_FILE", PathOf("console").toUtf8());
        FileDialog::SetChooser(chooser_);

        ASSERT_TRUE(factory_.showParallelSimulationDialog(&window_, nullptr));
        QDialog* dialog = factory_.lastDialog();
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->findChild<QTabWidget*>("SimulationSubmissionTabs");
        ASSERT_NE(tabs, nullptr);
        page_ = qobject_cast<TvCommandStarterPanel*>(tabs->widget(0));
        ASSERT_NE(page_, nullptr);
        pane_ = dialog->findChild<QTextEdit*>();
        ASSERT_NE(pane_, nullptr);
    }
    void TearDown() override {
        // The same condition that skipped SetUp applies here. The base class was never set up in
        // that case, so its TearDown must not run.
        if (!server_.failure().isEmpty()) return;
        FileDialog::SetChooser(nullptr);
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("RECORD_FILE");
        ConfigurationTest::TearDown();
    }
    // Finds a button by its exact visible text and returns the first match. A missing button is
    // recorded as a failure and gives null, which Click tolerates, so the test goes on to its
    // later checks.
    QPushButton* Button(QWidget* inside, const QString& text) {
        for (QPushButton* button : inside->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    void Click(QWidget* inside, const QString& text) {
        QPushButton* button = Button(inside, text);
        if (button) QTest::mouseClick(button, Qt::LeftButton);
    }
    QString Pane() const { return pane_->toPlainText(); }

    test::PrivateSshServer server_;
    QString farm_;
    QWidget window_;
    SimulationInputFactory factory_;
    // FileDialog holds the same object, so a test can set the answer after SetUp and the next file
    // choice gives it.
    std::shared_ptr<testing::ScriptedFileChooser> chooser_ =
        std::make_shared<testing::ScriptedFileChooser>();
    TvCommandStarterPanel* page_ = nullptr;
    QTextEdit* pane_ = nullptr;
};

TEST_F(ParallelSimulationOverSsh, SshSettingsTestsReachTheHost) {
    ExternalProcessSshPanel* ssh = page_->sshPanel();
    ASSERT_NE(ssh, nullptr);
    // The host comes from the project; client and options from the installation.
    EXPECT_EQ(page_->starter()->executor()->sshOptions, server_.clientOptions());

    // The copy test has finished when the click returns, so the pane can be read straight away.
    Click(ssh, "Test SCP");
    EXPECT_TRUE(Pane().contains("Test Scp passed.")) << Pane().toStdString();
    EXPECT_FALSE(Pane().contains("verbose mode"));
    // The test leaves its copy in the host's "/tmp", which is this machine's.
    test::RemoveScpTestCopy(Pane());

    // This click only starts the command in a window of its own. The pane reports the start, and
    // the outcome has to be awaited in the window's output.
    Click(ssh, "Test SSH");
    EXPECT_TRUE(Pane().contains("SSH Test runs in separate window.")) << Pane().toStdString();
    // The console window ran the echo on the host.
    const QString console = PathOf("console.terminal");
    EXPECT_TRUE(AwaitCondition([&] {
        return ReadBytes(console).contains(
            "SSH Test PASSED: Successfully executed a command on "
            "host: ");
    })) << ReadBytes(console).toStdString();
}

TEST_F(ParallelSimulationOverSsh, ResubmitRunsAScriptChosenUnderTheInstallation) {
    // No re-submission script in this installation: none is proposed.
    EXPECT_TRUE(page_->resubmitScript().isEmpty());

    // A script under the installation folder (the one above the program's folder).
    const QString install =
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
    // The X's are replaced by random characters, and the folder is removed with this object. It is
    // a sibling of the program's folder, so the installation must be writable.
    QTemporaryDir scripts(install + "/resubmit_test_XXXXXX");
    ASSERT_TRUE(scripts.isValid());
    const QString script = scripts.filePath("harlo_tvflow.pl");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes its working folder into a file with a relative name. Both the place of
        // that file and its content then tell where the script ran.
        file.write("#!/bin/sh\npwd > resubmitted_here\n");
    }
    // The answer must be ready before the click, because the choice is made while the click is
    // handled.
    chooser_->answer = script;
    Click(page_, "...");
    const QString chosen =
        "%HARLO_INSTALL_DIR%/" + QFileInfo(scripts.path()).fileName() + "/harlo_tvflow.pl";
    // The path is kept with a marker in place of the installation folder: a script in
    // "resubmit_test_ab12cd" reads "%HARLO_INSTALL_DIR%/resubmit_test_ab12cd/harlo_tvflow.pl".
    EXPECT_EQ(page_->resubmitScript(), chosen);

    Click(page_, "Resubmit");
    EXPECT_FALSE(Pane().contains("Failed to re-submit.")) << Pane().toStdString();
    const QString marker = farm_ + "/results/resubmitted_here";
    // The script runs apart from this process, so the marker may appear only some time after the
    // click.
    ASSERT_TRUE(AwaitCondition([&] { return QFileInfo::exists(marker); }))
        << Pane().toStdString() << ReadBytes(PathOf("console.terminal")).toStdString();
    EXPECT_EQ(ReadBytes(marker).trimmed(), (farm_ + "/results").toUtf8());
    // The script reaches the results folder as an exact copy, under its own file name.
    EXPECT_EQ(ReadBytes(farm_ + "/results/harlo_tvflow.pl"), ReadBytes(script));
}

}  // namespace
}  // namespace harlo
