// The program's component dialogs as the window opens them, offscreen: the transmitter,
// receiver and repeater get their own dialogs, every other type is left to the window.
#include "app/ComponentDialogs.h"

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Preferences.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/RepeaterPropertyDlg.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTreeWidget.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Answers the window's questions at once, so no test waits for a user. Critical messages are kept,
// because several tests require that there were none.
class QuietPrompts : public WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override { return CloseAnswer::Close; }
    bool ShowMessage(const QString&, const QString&, bool) override { return false; }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    QStringList criticals;
};

// Titles come in tab order, so comparing the whole list also fixes the order of the tabs.
QStringList TabTitles(const PropertyDialog* dialog) {
    QStringList titles;
    for (int i = 0; i < dialog->tabWidget()->count(); ++i)
        titles << dialog->tabWidget()->tabText(i);
    return titles;
}

// The example link with a repeater added, so that every core type is in the diagram.
QString ExampleWithRepeater() {
    // The macro must be a string literal, as it is joined to the file name at compile time. An
    // unreadable file gives an empty string, which the fixture's check for the repeater then
    // catches.
    QFile example(QStringLiteral(HARLO_EXAMPLE_PROJECTS "/short_link.harlo"));
    if (!example.open(QIODevice::ReadOnly)) return {};
    // The new component goes in just before the closing tag. Without that tag the text would come
    // back unchanged and with no repeater.
    return QString::fromUtf8(example.readAll())
        .replace("</topology>",
                 "<component name=\"RRR\" type=\"RRR\" previous=\"-1\" next=\"-1\" xloc=\"200\" "
                 "yloc=\"200\" tool_scope=\"veldra\" user_profile=\"2\"/>\n </topology>");
}

// The window with the program's component dialogs installed, settings and projects in
// temporary folders.
class DialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid() && projectFolder_.isValid());
        // QSettings applies a new path only to objects made afterwards, so this has to come before
        // the configuration and preferences are touched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        Configuration::ResetInstance();
        // Removes preferences saved by an earlier test, so each test starts without them.
        QFile::remove(Preferences::instance()->filePath());
        // Prompts and dialog factory are set on the class, not on a window, and are in place
        // before the window is first asked for.
        MainWindow::SetWindowPrompts(prompts_);
        InstallComponentDialogs();
        window_ = MainWindow::instance();
    }
    void TearDown() override {
        // The window goes first, while its prompts are still installed. Deleting is harmless if
        // setup stopped before there was a window, as the pointer is then null. Clearing the
        // factory and prompts keeps them from reaching the next test.
        delete window_.data();
        MainWindow::SetComponentDialogFactory({});
        MainWindow::SetWindowPrompts({});
    }
    // Saves the project text enciphered, as the program keeps projects, and opens it.
    void OpenProject(const QString& text, const QString& fileName) {
        const QString project = projectFolder_.filePath(fileName);
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(text, project, std::make_shared<DevNullLogger>(), true));
        window_->openProjectFile(project);
        // The window takes on the file name when the project is open, so a mismatch means loading
        // failed; the log is printed to show why.
        ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    }
    QString LogText() const { return window_->form()->messageBox->toPlainText(); }
    // The one dialog of the class that opening the component made, shown and owned by the window.
    template <typename Dialog>
    Dialog* Opened(const QString& name) {
        // The search covers all descendants of the window, hidden ones too. No dialog, a hidden
        // one or a second one of the same class all give nullptr, so a duplicate fails just as a
        // missing dialog does.
        window_->componentChanged(name);
        const QList<Dialog*> found = window_->findChildren<Dialog*>();
        return found.size() == 1 && found.first()->isVisible() ? found.first() : nullptr;
    }

    QTemporaryDir settingsStore_;
    QTemporaryDir projectFolder_;
    // Shared with the window, while the fixture keeps its own pointer to read the recorded
    // messages.
    std::shared_ptr<QuietPrompts> prompts_ = std::make_shared<QuietPrompts>();
    // Becomes null by itself when the window is deleted, so it cannot be left dangling.
    QPointer<MainWindow> window_;
};

class ComponentDialogs : public DialogWindow {
protected:
    void SetUp() override {
        // The base setup has to run first, since opening a project needs the window it creates.
        DialogWindow::SetUp();
        const QString text = ExampleWithRepeater();
        ASSERT_TRUE(text.contains("type=\"RRR\""));
        OpenProject(text, "short_link.harloe");
    }
};

TEST_F(ComponentDialogs, EachCoreComponentOpensItsOwnDialog) {
    TXPropertyDlg* tx = Opened<TXPropertyDlg>("TX");
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->windowTitle(), "TX Properties");
    // The dialog is a child of the main window and yet a top-level window of its own, not a panel
    // inside it.
    EXPECT_TRUE(tx->isWindow());
    EXPECT_EQ(TabTitles(tx), QStringList({"Circuit", "Bit Stream", "EQ", "Jitter"}));

    RXPropertyDlg* rx = Opened<RXPropertyDlg>("RX");
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->windowTitle(), "RX Properties");
    EXPECT_TRUE(TabTitles(rx).contains("Jitter"));
    EXPECT_TRUE(TabTitles(rx).contains("Sampling"));

    RepeaterPropertyDlg* repeater = Opened<RepeaterPropertyDlg>("RRR");
    ASSERT_NE(repeater, nullptr);
    EXPECT_EQ(repeater->windowTitle(), "Repeater Properties");
    EXPECT_TRUE(TabTitles(repeater).contains("Termination"));

    // Opening again shows the same dialog.
    EXPECT_EQ(Opened<TXPropertyDlg>("TX"), tx);
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join("\n").toStdString();
}

// The factory leaves the data channel to the window, which opens its own dialog for it.
TEST_F(ComponentDialogs, DataChannelKeepsTheWindowsOwnDialog) {
    // A null result is how the factory says that it has no dialog for a type.
    for (const char* type : {"DATA_CHANNEL", "CLK_CHANNEL", "BUF"})
        EXPECT_EQ(MakeComponentPropertyDialog(window_, type, "X", false), nullptr) << type;
    window_->componentChanged("DATA_CHANNEL");
    const QList<PropertyDialog*> dialogs = window_->findChildren<PropertyDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    // The cast looks at the real class, as the search above would accept any property dialog.
    EXPECT_NE(qobject_cast<DCPropertyDlg*>(dialogs.first()), nullptr);
    EXPECT_EQ(dialogs.first()->windowTitle(), "DATA CHANNEL Properties");
}

// Each tab of each dialog opened from the window draws something; with HARLO_SHOT_DIR set the
// grabs are kept for a look.
TEST_F(ComponentDialogs, DialogsOpenedFromTheWindowAreNotBlank) {
    // Empty when the variable is not set, and then no picture is written.
    const QByteArray shots = qgetenv("HARLO_SHOT_DIR");
    for (const QString& name :
         {QStringLiteral("TX"), QStringLiteral("RX"), QStringLiteral("RRR")}) {
        window_->componentChanged(name);
        PropertyDialog* dialog = nullptr;
        // Dialogs from earlier rounds are hidden but still children of the window, so the right
        // one is picked by component name.
        for (PropertyDialog* candidate : window_->findChildren<PropertyDialog*>())
            if (candidate->componentName() == name) dialog = candidate;
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        // Opened no smaller than its tabs need: no label or field cut off.
        const QSize needed = dialog->layout()->minimumSize();
        EXPECT_GE(dialog->width(), needed.width()) << name.toStdString();
        EXPECT_GE(dialog->height(), needed.height()) << name.toStdString();
        for (int i = 0; i < dialog->tabWidget()->count(); ++i) {
            dialog->tabWidget()->setCurrentIndex(i);
            // Lets pending layout and paint events run, so the grab shows the tab just selected.
            QApplication::processEvents();
            const QImage image = dialog->grab().toImage();
            QSet<QRgb> colours;
            // Every fourth pixel in both directions is enough, about one in sixteen. An evenly
            // filled area gives a single colour, while drawn text and frames must bring the count
            // to at least five.
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 4)
                << name.toStdString() << " " << dialog->tabWidget()->tabText(i).toStdString();
            // Spaces and slashes are taken out of the tab title, since a slash would be read as a
            // folder: "Bit Stream" of TX is saved as TX_BitStream.png.
            if (!shots.isEmpty())
                image.save(QStringLiteral("%1/%2_%3.png")
                               .arg(QString::fromLocal8Bit(shots), name,
                                    dialog->tabWidget()->tabText(i).remove(' ').remove('/')));
        }
        dialog->hide();
    }
}

// Every shipped example as a new user first meets it: the options pane offers the settings to
// set, and every component's dialog opens from the diagram without the data tree missing a
// parameter the dialog looks up.
class ShippedExample : public DialogWindow, public ::testing::WithParamInterface<QString> {};

QStringList ShippedExampleNames() {
    // The pattern has to match the whole name, so files ending in .harloe are not picked up.
    // Sorting by name keeps the order of the test cases steady.
    return QDir(QStringLiteral(HARLO_EXAMPLE_PROJECTS))
        .entryList({QStringLiteral("*.harlo")}, QDir::Files, QDir::Name);
}

TEST_P(ShippedExample, OptionsPaneHasRowsAndEveryDialogOpensCleanly) {
    QFile source(QDir(QStringLiteral(HARLO_EXAMPLE_PROJECTS)).filePath(GetParam()));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The added letter turns short_link.harlo into short_link.harloe, the ending used for
    // enciphered projects.
    OpenProject(QString::fromUtf8(source.readAll()), GetParam() + "e");

    const QTreeWidget* pane = window_->form()->simOptionsTree;
    for (const char* group : {"empirical", "simulation", "outputs"}) {
        // Without the recursive flag only top-level rows are searched, so a nested row of the same
        // name does not count.
        const QList<QTreeWidgetItem*> found =
            pane->findItems(QString::fromLatin1(group), Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1) << group;
        // The check above does not stop the test, so this guards first() against an empty list.
        if (found.size() == 1) {
            EXPECT_GT(found.first()->childCount(), 0) << group;
        }
    }

    NamedMap<Component>* registry = GuiConfiguration::instance()->componentRegistry();
    ASSERT_NE(registry, nullptr);
    QStringList names = registry->hash().keys();
    // Hash keys have no fixed order; sorting opens the dialogs in the same order on each run, so a
    // failure can be repeated.
    names.sort();
    // Keeps the loop below from passing just because hardly any component was loaded.
    ASSERT_GE(names.size(), 3);
    const QByteArray shots = qgetenv("HARLO_SHOT_DIR");
    for (const QString& name : names) {
        window_->componentChanged(name);
        PropertyDialog* dialog = nullptr;
        for (PropertyDialog* candidate : window_->findChildren<PropertyDialog*>())
            if (candidate->componentName() == name) dialog = candidate;
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        EXPECT_TRUE(dialog->isVisible()) << name.toStdString();
        for (int i = 0; i < dialog->tabWidget()->count(); ++i) {
            // Each tab is brought up in turn, so whatever it logs when shown is in the log before
            // that is checked.
            dialog->tabWidget()->setCurrentIndex(i);
            QApplication::processEvents();
        }
        if (!shots.isEmpty()) {
            dialog->tabWidget()->setCurrentIndex(0);
            dialog->grab().save(QStringLiteral("%1/%2_%3.png")
                                    .arg(QString::fromLocal8Bit(shots), GetParam(), name));
        }
        dialog->hide();
    }
    // Read once after all dialogs, so a single failed lookup in any of them fails the example.
    EXPECT_FALSE(LogText().contains("Failed to find requested parameter"))
        << LogText().toStdString();
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExample, ::testing::ValuesIn(ShippedExampleNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so short_link.harlo becomes short_link_harlo. The copy is
                             // needed because replace() changes the string in place.
                             return QString(info.param).replace('.', '_').toStdString();
                         });

}  // namespace
}  // namespace harlo
