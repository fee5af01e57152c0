// The About box, licence texts, the issue report and the fix-paths dialog, offscreen.
#include "framework/AllParamsModel.h"
#include "framework/PathHelpers.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"
#include "mainwindow/FixPathsDlg.h"
#include "mainwindow/tests/window/ProjectFilesTestSupport.h"
#include "widgets/help/HelpBrowser.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace harlo {
namespace testing_window {
namespace {

// The texts come in the order findChildren walks the whole child tree, and hidden labels are
// included. Callers should check for membership, not for positions.
QStringList LabelTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// Under Xvfb, HARLO_SHOT_DIR keeps each grabbed picture for a look.
bool IsBlank(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("HARLO_SHOT_DIR");
    // With the variable unset or empty nothing is written. The result of save() is ignored, so a
    // folder that does not exist loses the picture but does not change the answer.
    if (!folder.isEmpty()) image.save(folder + "/" + name + ".png");
    // The top-left pixel is the reference colour, so the image must hold at least one pixel; a
    // null image has no valid position (0, 0).
    const QRgb first = image.pixel(0, 0);
    // Only each third pixel in both directions is compared. An image of 800 by 500 pixels takes
    // 267 columns by 167 rows, 44589 reads in place of 400000. A picture whose only other colour
    // falls on skipped pixels counts as blank.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return false;
    return true;
}

using AboutTest = WindowFixture;

TEST_F(AboutTest, AboutOpenedTwiceIsOneDialogAndCloseOnlyHidesIt) {
    window_->showAboutDlg();
    // The search goes by parentage, so a single entry also shows that the window had no other
    // QDialog child before the first call.
    auto dialogs = window_->findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    QDialog* about = dialogs.first();
    EXPECT_EQ(about->windowTitle(), "About HARLO");
    EXPECT_EQ(about->size(), QSize(800, 500));
    EXPECT_FALSE(about->isModal());
    const QLabel* version = about->findChild<QLabel*>("Version Label");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().startsWith("\tversion 4.200.15\n\nexternal build: "));
    EXPECT_EQ(about->findChild<QGroupBox*>()->title(), "Licenses");
    EXPECT_EQ(about->findChild<QGroupBox*>()->findChildren<QLabel*>().size(), 8);
    EXPECT_FALSE(IsBlank(about->grab().toImage(), "about"));

    // findChild without a name returns the first push button it meets. A second button added to
    // the box could be picked here in its place.
    QPushButton* close = about->findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    close->click();
    // The box must be hidden and not deleted: the test goes on using the about pointer, and the
    // list compared below has to hold this same object after the second showAboutDlg().
    EXPECT_FALSE(about->isVisible());
    window_->showAboutDlg();
    EXPECT_EQ(window_->findChildren<QDialog*>(), QList<QDialog*>({about}));
    EXPECT_TRUE(about->isVisible());
}

// The installation's licence folder, filled by the build: every link of the box shows a text.
TEST_F(AboutTest, LicenceLinksShowTheShippedTextsAndUnknownAnchorsNothing) {
    window_->showAboutDlg();
    // Each anchor is paired with a phrase expected somewhere in the message it brings up. A new
    // licence link needs its own pair here to be covered.
    const std::pair<const char*, const char*> links[] = {
        {"#grid_fit", "gridfit"},
        {"#struct_arrays", "nested cell and struct arrays"},
        {"#excel_column", "column number to column name"},
        {"#fast_2d", "fast 2-D convolution"},
        {"#SXPParse_BSD", "S-parameter toolbox"},
        {"#Qwt_License", "Qwt License"},
    };
    for (const auto& [anchor, text] : links) {
        // Reset for each link, so an anchor that no label carries fails under its own name and
        // does not reuse the label of the link before.
        QLabel* label = nullptr;
        // The quotation marks around the anchor make the match cover a whole attribute value:
        // "#grid_fit" is not found inside a longer anchor that begins the same way. If several
        // labels match, the last one is used.
        for (QLabel* candidate : window_->findChildren<QLabel*>())
            if (candidate->text().contains(QString("\"%1\"").arg(anchor))) label = candidate;
        ASSERT_NE(label, nullptr) << anchor;
        // The recorder collects over calls, so it is emptied first. The size of 1 checked below
        // then means one message for this link, not for the links so far.
        prompts_->informations.clear();
        // The label's link goes to the window's handler.
        emit label->linkActivated(anchor);
        ASSERT_EQ(prompts_->informations.size(), 1) << anchor;
        EXPECT_TRUE(prompts_->informations[0].startsWith("License Information|")) << anchor;
        EXPECT_TRUE(prompts_->informations[0].contains(text)) << anchor;
    }
    prompts_->informations.clear();
    // The handler is called directly because the anchor belongs to no link. It must stay silent
    // here and not show a box with an empty text.
    window_->onLicenseLinkActivated("#no_such_anchor");
    EXPECT_TRUE(prompts_->informations.isEmpty());
}

// The Qwt licence runs to hundreds of lines: its box fits the screen, the text scrolls and Ok
// is on the screen to press.
TEST_F(AboutTest, LongLicenceTextScrollsInABoxThatFitsTheScreen) {
    QFile file(ResolveInstallPath("licenses/QwtLicenseVersion1_0.txt", nullptr));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Both answers of IsLongText are pinned: a whole licence counts as long, a message of one
    // sentence does not. The limit between them is left open.
    ASSERT_TRUE(IsLongText(text));
    EXPECT_FALSE(IsLongText("A zipped file is created to report the issue at location: x"));

    QDialog* box = MakeLongTextBox(window_, "License Information", text);
    box->show();
    // Frame size and scroll bar are read below, and both are settled only once the window system
    // has shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry() counts the title bar and borders as well. Checking height() alone would let
    // a box pass whose frame runs off the screen.
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    EXPECT_GT(box->width(), 300);
    auto* view = box->findChild<QPlainTextEdit*>("LongText");
    ASSERT_NE(view, nullptr);
    // toPlainText() gives "\n" at the line ends while the file is read as bytes, so this equality
    // also needs the licence file to be stored with plain "\n".
    EXPECT_EQ(view->toPlainText(), text);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(IsBlank(box->grab().toImage(), "licence_box"));

    QPushButton* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    // mapTo turns the button's corner into box coordinates. The whole button rectangle must lie
    // inside the box, so a long text that pushes Ok past the lower edge fails here even though the
    // button exists.
    EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(box->result(), QDialog::Accepted);
    EXPECT_FALSE(box->isVisible());
    // Accepting the box only hides it, which is why result() and isVisible() can still be read
    // after the click. The test then frees the box itself.
    delete box;
}

TEST_F(AboutTest, IssueReportPacksTheProjectWithTheConverter) {
    RecordConverterCalls();
    const QString project = WriteProject("issue.harloe", ExampleXml(), true);
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    window_->reportAnIssue();
    // The package goes into the process's current directory, not next to the project, so the
    // expected path is built from QDir::current().
    const QString target = QDir::current().filePath("issueReport.zip");
    EXPECT_EQ(RecordedArguments(), QStringList({"-p", project, target}));
    // Equal bytes show that the package was really made from the project, which the success
    // message in the log would not prove.
    EXPECT_EQ(FileBytes(target), FileBytes(project));
    // Log and message texts are compared letter for letter, spelling included. A change of wording
    // in the window needs the same change here.
    EXPECT_TRUE(LogText().contains("******** Repoting an issue started *************"));
    EXPECT_TRUE(
        LogText().contains("-I- Package is created to report the issue at location: " + target));
    EXPECT_EQ(prompts_->informations,
              QStringList({"Package Created|A zipped file is created to report the issue at "
                           "location: " +
                           target}));
}

TEST_F(AboutTest, AStaleIssuePackageDoesNotPassForANewOne) {
    const QString project = WriteProject("issue.harloe", ExampleXml(), true);
    window_->openProjectFile(project);
    const QString target = QDir::current().filePath("issueReport.zip");
    // A package from an earlier report is planted at the target. A report that only looked whether
    // the file exists after the converter ran would take this one for its own result.
    ASSERT_TRUE(WriteBytes(target, "stale"));
    // The converter stub is made to fail through its environment, which a child process inherits
    // at its start, so this must be set before reportAnIssue().
    qputenv("STUB_EXIT_CODE", "1");
    window_->reportAnIssue();
    // The old package has to be gone even though no new one was made; otherwise the user could
    // send it by mistake.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(prompts_->criticals,
              QStringList({"Package Creation Error|Package could not be created(maybe because of "
                           "disk space issue). Please check your current working directory"}));
    EXPECT_TRUE(prompts_->informations.isEmpty());
}

TEST_F(AboutTest, HelpMenuSlotsRequestTheirGuidePages) {
    // The help site: answers every request with 200 and records its path.
    QTcpServer site;
    // No port is given, so the system picks a free one. serverPort() reads it back for the base
    // address below, which is why the server must listen before the setting is written.
    ASSERT_TRUE(site.listen(QHostAddress::LocalHost));
    QStringList requested;
    QObject::connect(&site, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = site.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &requested] {
            const QByteArray head = socket->readAll();
            // The second word of the request line is the path: "GET /help/X HTTP/1.1" gives
            // "/help/X". value() yields an empty text if there is no second word, where at() would
            // be out of range.
            requested << QString::fromLatin1(head.split(' ').value(1));
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    SetInstallSetting("help/base_url",
                      QStringLiteral("http://127.0.0.1:%1/help/").arg(site.serverPort()));
    QStringList opened;
    // The recorder takes the place of a real browser. It refers to the local list opened, so it is
    // removed again before the test returns.
    HelpBrowser::SetUrlOpener([&opened](const QUrl& url) {
        opened << url.path();
        return true;
    });
    EXPECT_TRUE(window_->getStartingHelp());
    EXPECT_TRUE(window_->getTrainingHelp());
    EXPECT_TRUE(window_->getAdvancedHelp());
    EXPECT_TRUE(window_->getReferenceHelp());
    QTimer deadline;
    deadline.start(10000);
    while (opened.size() < 4 && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    HelpBrowser::SetUrlOpener({});
    // The four answers may arrive in any order, so both lists are sorted and pages is written in
    // sorted order. Comparing whole lists also catches a page asked for twice.
    requested.sort();
    opened.sort();
    const QStringList pages{"/help/Veldra+Advanced+User+Guide", "/help/Veldra+Basics+User+Guide",
                            "/help/Veldra+Parameter+Reference", "/help/Veldra+Quick+Start+Guide"};
    EXPECT_EQ(requested, pages);
    EXPECT_EQ(opened, pages);
}

// In-memory path values, standing in for the project's references.
class TextReference : public StringParameterReference {
public:
    // The string belongs to the caller and is only pointed to. It must outlive the reference and
    // stay at its address.
    explicit TextReference(QString* text) : text_(text) {}
    QString value() const override { return *text_; }
    void setValue(const QString& value) override { *text_ = value; }

private:
    QString* text_;
};

// Builds the chain the dialog works on: values_ holds the texts, references_ point at them, model_
// reads and writes through the references, and proxy_ filters the model. The members are declared
// in that order so that they are destroyed from the proxy back to the texts. A rebase in the
// dialog therefore shows up directly in values_.
class FixPathsTest : public WindowFixture {
protected:
    void SetUpModel(QStringList values) {
        // The list must be complete before the loop takes addresses of its elements. Appending to
        // values_ later could move the strings and leave the references pointing at freed memory.
        values_ = std::move(values);
        for (QString& value : values_)
            references_.push_back(std::make_unique<TextReference>(&value));
        model_ = std::make_unique<AllParamsModel>(
            &references_, std::make_shared<DevNullLogger>(),
            Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        // With dynamic filtering off, a row is not filtered again when its text changes. A path
        // rebased to "./a" is no longer absolute and would otherwise drop out of the list at once.
        proxy_.setDynamicSortFilter(false);
        proxy_.setSourceModel(model_.get());
    }
    QStringList Listed() const {
        QStringList texts;
        for (int row = 0; row < proxy_.rowCount(); ++row)
            texts << proxy_.index(row, 0).data().toString();
        return texts;
    }
    // Adds to the selection already there and takes each row with this text. A value the filter
    // does not list selects nothing, and no failure is reported.
    void Select(FixPathsDlg& dialog, const QString& value) {
        for (int row = 0; row < proxy_.rowCount(); ++row)
            if (proxy_.index(row, 0).data().toString() == value)
                dialog.table()->selectionModel()->select(proxy_.index(row, 0),
                                                         QItemSelectionModel::Select);
    }

    QStringList values_;
    StringParameterReferenceVector references_;
    std::unique_ptr<AllParamsModel> model_;
    ValueIsAbsPathSortFilterProxyModel proxy_;
};

TEST_F(FixPathsTest, RebasesOntoTheProjectAndWorkingDirectories) {
    // The project folder is /p and the working folder /w. A path below the base gets "./" or "~/"
    // in front. /q/b.txt lies outside both, so it goes up one level: "../q/b.txt" from /p and
    // "~/../q/b.txt" from /w.
    const struct {
        QString value;
        bool home;
        QString rebased;
    } cases[] = {
        {"/p/models/a.s4p", false, "./models/a.s4p"},
        {"/w/runs/x.csv", true, "~/runs/x.csv"},
        {"/q/b.txt", false, "../q/b.txt"},
        {"/q/b.txt", true, "~/../q/b.txt"},
    };
    for (const auto& c : cases) {
        // SetUpModel appends to references_, so the reference of the case before has to go first;
        // it points at a string that the new values_ replaces.
        references_.clear();
        SetUpModel({c.value});
        FixPathsDlg dialog(&proxy_, "/w", "/p");
        Select(dialog, c.value);
        // The second pass rebases a value that is already relative. It must come out unchanged,
        // not with another "./" or "~/" in front.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.home)
                dialog.RebaseSelectedOntoWorkingDir();
            else
                dialog.RebaseSelectedOntoProjectDir();
            EXPECT_EQ(values_.first(), c.rebased) << c.value.toStdString() << " pass " << twice;
        }
        // The row stays listed with its new text.
        EXPECT_EQ(Listed(), QStringList({c.rebased}));
    }
}

TEST_F(FixPathsTest, OnlySingleAbsolutePathsAreListedAndPlainModelsAreNotRebased) {
    // The first value is two paths joined by a semicolon, the second and fourth are relative. Only
    // the third is one absolute path.
    SetUpModel({"C:/a;D:/b", "rel/x.txt", "/abs/y.txt", "./z.txt"});
    EXPECT_EQ(Listed(), QStringList({"/abs/y.txt"}));
    // Over a model that is not the path filter, the buttons do nothing.
    FixPathsDlg dialog(model_.get(), "/w", "/abs");
    dialog.table()->selectAll();
    dialog.RebaseSelectedOntoProjectDir();
    // /abs/y.txt lies in the project folder /abs, so a rebase would have turned it into "./y.txt".
    // The unchanged text shows that nothing was done.
    EXPECT_EQ(values_.at(2), "/abs/y.txt");
}

TEST_F(FixPathsTest, WindowActionShowsTheDialogOverTheOpenProject) {
    QString xml = ExampleXml();
    const QString modelPath = folder_.filePath("models/a.s4p");
    // The data channel's S-parameter file of column 1 becomes an absolute model path.
    const QString channelFile = "<column no=\"1\" value=\"channels/trace_%length%mm.s4p\"/>";
    // QString::replace changes each occurrence and does nothing when there is none. The count of
    // exactly one makes sure that a single path becomes absolute.
    ASSERT_EQ(xml.count(channelFile), 1);
    xml.replace(channelFile, "<column no=\"1\" value=\"" + modelPath + "\"/>");
    const QString project = WriteProject("paths.harloe", xml, true);
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();

    QStringList seen;
    // trigger() below does not return while the modal dialog is open, so the checks are queued
    // beforehand. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // If some other widget or none is modal, seen stays empty, and the assertion after
        // trigger() reports it.
        if (!dialog) return;
        seen << dialog->windowTitle() << LabelTexts(dialog);
        auto* table = dialog->findChild<QTableView*>();
        seen << table->model()->headerData(0, Qt::Horizontal).toString();
        for (int row = 0; row < table->model()->rowCount(); ++row)
            seen << "row:" + table->model()->index(row, 0).data().toString();
        seen << dialog->findChild<QGroupBox*>()->title();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) seen << button->text();
        EXPECT_FALSE(IsBlank(dialog->grab().toImage(), "fix_paths"));
        table->selectAll();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Rebase selected using ./") button->click();
        // Closing the dialog ends its event loop and lets trigger() return. Without it the test
        // would wait here for a user.
        dialog->accept();
    });
    window_->form()->actionFixAbsPaths->trigger();
    ASSERT_FALSE(seen.isEmpty()) << "no dialog was shown";
    EXPECT_EQ(seen.first(), "Fix  Project Paths");
    const QStringList expectedLabels{
        "This project might contain absolute paths.\nIt might be practcal in some cases to "
        "replace absolute paths.\n\nEdit individual paths below or select a group of paths\nand "
        "apply the rebase buttons.",
        "Working dir (~):", "work", "Project dir (./):", folder_.path()};
    for (const QString& label : expectedLabels)
        EXPECT_TRUE(seen.contains(label)) << label.toStdString();
    EXPECT_TRUE(seen.contains("Path"));  // the model's own heading
    EXPECT_TRUE(seen.contains("row:" + modelPath)) << seen.join("|").toStdString();
    EXPECT_TRUE(seen.contains("Apply on selected:"));
    EXPECT_TRUE(seen.contains("Rebase selected using ~"));
    // The rebase went into the open document.
    EXPECT_TRUE(
        Configuration::instance()->document()->toString().contains("value=\"./models/a.s4p\""));
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
