// The "Parallel Simulation" button of the window against a real OpenSSH server on 127.0.0.1:
// the dialog it opens reaches the host with the installation's ssh client and options when the
// user tests scp.
#include "PrivateSshServer.h"
#include "RunControlTestSupport.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace harlo {
namespace testing_window {
namespace {

class ParallelSimulationButton : public RunControlFixture {
protected:
    void SetUp() override {
        HARLO_SKIP_WITHOUT_SSHD(server_);
        RunControlFixture::SetUp();
        server_.WriteClientSettings(settingsStore_.filePath("install.ini"));
    }
    void TearDown() override {
        if (!server_.failure().isEmpty()) return;
        RunControlFixture::TearDown();
    }
    test::PrivateSshServer server_;
};

TEST_F(ParallelSimulationButton, ScpTestOfTheDialogReachesTheProjectsHost) {
    OpenLink();
    Configuration::instance()->SetEnvironmentElementAttribute("linux_tolvar", "linux_host",
                                                              test::PrivateSshServer::host());
    QToolButton* button = nullptr;
    for (QToolButton* candidate : window_->findChildren<QToolButton*>())
        if (candidate->toolTip() == "Parallel Simulation") button = candidate;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    QDialog* dialog = nullptr;
    for (QDialog* candidate : window_->findChildren<QDialog*>())
        if (candidate->windowTitle() == "Parallel Simulation" && candidate->isVisible())
            dialog = candidate;
    ASSERT_NE(dialog, nullptr);
    QPushButton* testScp = nullptr;
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
        if (candidate->text() == "Test SCP") testScp = candidate;
    ASSERT_NE(testScp, nullptr);
    QTest::mouseClick(testScp, Qt::LeftButton);
    auto* pane = dialog->findChild<QTextEdit*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->toPlainText().contains("Test Scp passed."))
        << pane->toPlainText().toStdString();
    EXPECT_TRUE(pane->toPlainText().contains(" on 127.0.0.1 using scp"));
    // The test leaves its copy in the host's "/tmp", which is this machine's.
    test::RemoveScpTestCopy(pane->toPlainText());
    dialog->close();
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
