// The window's own synthesis set-up wizard and connection dialog, and the wizard's crosstalk
// count bounding what a synthesis writes back.
#include "WindowFixture.h"

#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "channel_builder/connections/ConnectionDlg.h"
#include "channel_builder/wizard/CBSetupWizard.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

namespace window_test {
namespace {

// One four-port component sits in cell (1,1): its ports 1 2 take the source link and its ports 3 4
// feed the sink link. The OPTIONS element is empty, so an option a test finds later was not in
// this text.
const char kChannel[] =
    "<DOVEL><OPTIONS/><CascadeList><Source type='Source' row='0' column='0'/>"
    "<Sink type='Sink' row='-1' column='-1'/>"
    "<Component row='1' column='1' type='Spar' ports='4' filename='a.s4p' left_ports='1 2' "
    "right_ports='3 4'/>"
    "<Link type='src' from_row='0' from_column='0' to_row='1' to_column='1' "
    "port_mapping='[1 2;1 2]'/>"
    "<Link type='sink' from_row='1' from_column='1' to_row='-1' to_column='-1' "
    "port_mapping='[3 4;1 2]'/></CascadeList></DOVEL>"
    "<param name='Port list' gui_index='54'><column no='1' value=''/></param>";

// The timer in RunAndCancel fills the shown and split members while the wizard exists; the tests
// compare them once runDOVEL has returned.
class CbWizardWindowTest : public CbWindowTest {
protected:
    // Has to come first in each test: it opens the project, and it sets engine_, which the port
    // tracking test overwrites with its own script.
    void OpenChannel() {
        Open(kChannel);
        engine_ = Path("dovel.sh");
        ASSERT_TRUE(WriteText(engine_, "#!/bin/sh\nexit 0\n"));
        // The script is started as a program, so it needs the execute bit besides read and write.
        ASSERT_TRUE(
            QFile::setPermissions(engine_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(Path("runtime")));
        // The project's own stand-in engine: the user said yes to it before.
        harlo::RememberConfirmedProgram(engine_);
        harlo::RememberConfirmedRuntimeFolder(Path("runtime"));
        // One attribute carries both paths, the engine first and the runtime folder after a space.
        Configuration::instance()->SetEnvironmentAttribute("dovel",
                                                           engine_ + " " + Path("runtime"));
    }
    // Runs the window's synthesis request; the wizard it shows is looked at and cancelled as
    // soon as it runs modally.
    void RunAndCancel(bool skip) {
        // The timer has to run before runDOVEL is called, because that call does not return while
        // the wizard is modal. The wizard's own event loop then delivers the timeouts.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this, &watch] {
            // Until the wizard is the active modal widget the cast gives null, and the next
            // timeout tries again 10 ms later.
            auto* wizard = qobject_cast<CBSetupWizard*>(QApplication::activeModalWidget());
            if (!wizard) return;
            watch.stop();
            shownTitle_ = wizard->windowTitle();
            shownStart_ = wizard->startId();
            splitOnly_ = wizard->splitOnly();
            // Rejecting skips CBSetupWizard::accept, so no path assignment or split range is
            // stored by the run.
            wizard->reject();
        });
        watch.start(10);
        window_->runDOVEL(skip);
    }

    QString engine_;
    QString shownTitle_;
    int shownStart_ = 0;
    bool splitOnly_ = false;
};

TEST_F(CbWizardWindowTest, SynthesisRequestShowsTheSetupWizard) {
    OpenChannel();
    RunAndCancel(true);
    EXPECT_EQ(shownTitle_, QStringLiteral("Channel Synthesis Setup Wizard"))
        << prompts_.critical.join('\n').toStdString();
    // The wizard is split-only when it gets an empty port tracking file name, so this also shows
    // that skipping leaves the file name empty.
    EXPECT_TRUE(splitOnly_);
    EXPECT_EQ(shownStart_, CBSetupWizard::kSplitPage);
    EXPECT_EQ(Option("Number of Ports"), QStringLiteral("4"));

    // With port tracking: the stand-in engine ends well but writes nothing, so the wizard
    // opens on the crosstalk page.
    shownTitle_.clear();
    // The title was cleared above, so the check below passes only if this second request shows a
    // wizard of its own.
    RunAndCancel(false);
    EXPECT_EQ(shownTitle_, QStringLiteral("Channel Synthesis Setup Wizard"));
    EXPECT_FALSE(splitOnly_);
    EXPECT_EQ(shownStart_, CBSetupWizard::kCrosstalkPage);
}

TEST_F(CbWizardWindowTest, ConnectionsOpenTheConnectionDialog) {
    OpenChannel();
    ChannelComponent* item =
        window_->scene()->componentInCell(window_->scene()->cellItemAt({1, 1}), nullptr);
    ASSERT_NE(item, nullptr);
    ChannelConnection* link = nullptr;
    // The component has an incoming and an outgoing link. The one that ends at it is the source
    // link of kChannel.
    for (ChannelConnection* connection : item->connections())
        if (connection->endItem() == item) link = connection;
    ASSERT_NE(link, nullptr);
    const cb_canvas::CanvasDialogMakers& makers = window_->scene()->dialogMakers();
    ASSERT_TRUE(makers.connection);
    // The maker hands back a raw pointer; the unique_ptr deletes the dialog at the end of the
    // test, without it ever being shown.
    std::unique_ptr<QDialog> dialog(makers.connection(link));
    ASSERT_NE(qobject_cast<ConnectionDlg*>(dialog.get()), nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connection Properties"));
}

// With four crosstalk columns stored in parameter 52, a count of 2 cuts the entries to [2,3]. An
// empty count or 9, which is more than the four stored, leaves all four, [2,3,4,5].
TEST_F(CbWizardWindowTest, WizardsCrosstalkCountBoundsTheEntriesWrittenBack) {
    OpenChannel();
    Configuration::instance()->SetParamValue("4", 52, "DATA_CHANNEL");
    for (const char* quantity : {"2", "", "9"}) {
        cb_data::SetRunTimeValue(cb_data::kCciQuantity, QString::fromLatin1(quantity));
        // Emptied on each pass, so that the value read below comes from this pass and not from the
        // one before.
        Configuration::instance()->SetParamValue("", 54, "DATA_CHANNEL");
        window_->writeResultsToProject(QString(), QStringLiteral("1:1"));
        EXPECT_EQ(Param(54, "DATA_CHANNEL"),
                  QString(quantity) == "2" ? QStringLiteral("[2,3]") : QStringLiteral("[2,3,4,5]"))
            << quantity;
    }
}

TEST_F(CbWizardWindowTest, BuildChannelClickedAgainWhilePortTrackingRunsStartsOneEngine) {
    OpenChannel();
    // The stand-in engine counts its starts and runs until the test lets it end.
    const QString starts = Path("starts");
    const QString release = Path("release");
    // Each start appends one line to the first file, then the script polls every 0.02 s until the
    // second file exists. That keeps the first run alive long enough for the second click.
    ASSERT_TRUE(WriteText(engine_, QStringLiteral("#!/bin/sh\necho started >> '%1'\n"
                                                  "while [ ! -f '%2' ]; do sleep 0.02; done\n")
                                       .arg(starts, release)));
    QAction* build = window_->buildAction();
    bool clickedAgain = false;
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] {
        // The first set-up is waiting for its engine: the user clicks Build Channel again.
        if (!QFile::exists(starts)) return;
        // Stopped before the second trigger, so this handler cannot be entered again from an event
        // loop started below it.
        second.stop();
        clickedAgain = true;
        EXPECT_FALSE(build->isEnabled());
        // Qt ignores trigger() on a disabled action, so this click must not start another engine.
        build->trigger();
        WriteText(release, QStringLiteral("go"));
    });
    second.start(10);
    QTimer watch;
    // Keeps polling through the whole run and rejects the set-up wizard whenever it is modal;
    // otherwise the trigger below would wait for a user.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* wizard = qobject_cast<CBSetupWizard*>(QApplication::activeModalWidget()))
            wizard->reject();
    });
    watch.start(10);
    build->trigger();
    // Without this check the test could pass although the second click never took place.
    EXPECT_TRUE(clickedAgain);
    QFile counted(starts);
    ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
    // The script writes one newline per start, so the number of newlines is the number of engines
    // started.
    EXPECT_EQ(counted.readAll().count('\n'), 1);
    EXPECT_TRUE(build->isEnabled());
}

}  // namespace
}  // namespace window_test
