// A PRBS pattern belongs to its project: what the Bit Stream tab shows comes from the project,
// Cancel leaves the engine's pattern files as they were, and every run writes the pattern of the
// project it runs, even when another project in the same folder wrote that file last. The
// window comes from the program's own start-up path with the shipped examples; the engine is a
// stand-in script in the folder the installation settings name.
#include "app/tests/JourneyFixture.h"
#include "framework/PrbsSection.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/RunWindowPrompts.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "widgets/CpTreeWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QRegularExpression>

#include "QStringPrinter.h"

namespace journey {
namespace {

// The range dialog as the user leaves it: split 1, column 1, Ok.
class RunOncePrompts : public harlo::RunWindowPrompts {
public:
    int ExecRangeDialog(SimulationInputDialog*) override { return QDialog::Accepted; }
    void ShowInformation(QWidget*, const QString&, const QString&) override {}
    bool AskRunProjectEngine(QWidget*, const QString&, const QString&) override { return false; }
    bool AskPrecision(QWidget*, int&) override { return false; }
};

const harlo::PrbsSettings kOwnPattern{9, QStringLiteral("000000111"), 511, false};
const harlo::PrbsSettings kOtherPattern{9, QStringLiteral("010101111"), 511, false};

class PrbsPatternJourney : public DialogJourney {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.Install());
        MainWindow::SetRunWindowPrompts(runPrompts_);
        // The stand-in engine writes no results; the results tab's word on that is not asked.
        ResultsTab::SetWarningPresenter([](QWidget*, const QString&, const QString&) {});
        DialogJourney::SetUp();
    }
    void TearDown() override {
        DialogJourney::TearDown();
        MainWindow::SetRunWindowPrompts({});
        ResultsTab::SetWarningPresenter({});
    }
    QString Pattern(const QString& name) const { return folder_.filePath(name); }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A shipped example with the transmitter on PRBS, naming the pattern file in the test folder.
    QString ExampleOnPrbs(const QString& example,
                          const QString& patternName = QStringLiteral("PRBS9.txt")) const {
        QString text = ExampleText(example);
        const QRegularExpression coding(
            "(<param name=\"Coding\"[^>]*gui_index=\"20\"[^>]*>\\s*<column no=\"1\" "
            "value=\")disable(\"/>)");
        EXPECT_TRUE(coding.match(text).hasMatch());
        text.replace(coding, "\\1enable\\2");
        const QString empty =
            "gui_index=\"21\" user_profile=\"0\" source=\"prbs\">\n     <column no=\"1\" "
            "value=\"\"/>";
        EXPECT_TRUE(text.contains(empty));
        text.replace(empty,
                     "gui_index=\"21\" user_profile=\"0\" source=\"prbs\">\n     <column "
                     "no=\"1\" value=\"" +
                         Pattern(patternName) + "\"/>");
        return text;
    }
    // A project saved before the pattern section: only the pattern file holds the seed.
    QString OlderProjectWithItsPattern(const QString& example, const QString& fileName,
                                       const QString& patternName = QStringLiteral("PRBS9.txt")) {
        QFile pattern(Pattern(patternName));
        EXPECT_TRUE(pattern.open(QIODevice::WriteOnly));
        pattern.write(harlo::PrbsPatternText(kOwnPattern, false).toLatin1());
        pattern.close();
        return OpenWithMenu(ExampleOnPrbs(example, patternName), fileName);
    }
    static void Press(BitStreamTab* tab, QDialogButtonBox::StandardButton which) {
        auto* dialog = tab->window();
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    }
    // Types into the field and leaves it with Tab (Return would press the default button).
    static void TypeAndLeave(QLineEdit* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    // The installation's engine: keeps the pattern file it finds in its working folder.
    void InstallEngine() {
        ASSERT_FALSE(site_.InstallVeldraEngine("{ cat PRBS9.txt; echo; } >> \"$0.seen\"\nexit 0\n")
                         .isEmpty());
    }
    QStringList PatternsTheEngineRead() const {
        return QString::fromLatin1(Bytes(site_.filePath("engines/run_tarsa.py.seen")))
            .split('\n', Qt::SkipEmptyParts);
    }
    // Environment Settings > Set Default, then Simulate on the tool bar; waits for the engine.
    void SimulateWithTheInstalledEngine() {
        ASSERT_NO_FATAL_FAILURE(PressSetDefault());
        const int before = PatternsTheEngineRead().size();
        ASSERT_NO_FATAL_FAILURE(ClickSimulate());
        // Until the run has ended: Simulate is offered again once the engine has gone.
        SpinUntil([&] { return window_->simulateAction()->isEnabled(); });
        ASSERT_EQ(PatternsTheEngineRead().size(), before + 1)
            << LogText().toStdString() << prompts_->criticals.join("\n").toStdString();
    }

    EngineSite site_;
    std::shared_ptr<RunOncePrompts> runPrompts_ = std::make_shared<RunOncePrompts>();
};

// Randomize, then Cancel: the pattern file is byte for byte the same and the dialog shows the
// old seed again; orders typed and cancelled leave no file of theirs.
TEST_F(PrbsPatternJourney, CancelLeavesThePatternFileAndTheSeed) {
    OlderProjectWithItsPattern("repeater_link.harlo", "repeater_link.harloe");
    const QByteArray before = Bytes(Pattern("PRBS9.txt"));
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->prbsButton()->isChecked());
    ASSERT_EQ(tab->orderEdit()->text(), "9");
    ASSERT_EQ(tab->seedEdit()->text(), kOwnPattern.seed);
    KeepShot(tab, "bit_stream_prbs9");

    QTest::mouseClick(tab->randomizeButton(), Qt::LeftButton);
    EXPECT_EQ(tab->seedEdit()->text().size(), 9);
    Press(tab, QDialogButtonBox::Cancel);
    EXPECT_FALSE(tab->isVisible());
    EXPECT_EQ(Bytes(Pattern("PRBS9.txt")), before);

    tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->seedEdit()->text(), kOwnPattern.seed);
    TypeAndLeave(tab->orderEdit(), "10");
    ASSERT_EQ(tab->lengthEdit()->text(), "1023");
    TypeAndLeave(tab->orderEdit(), "11");
    ASSERT_EQ(tab->lengthEdit()->text(), "2047");
    Press(tab, QDialogButtonBox::Cancel);
    EXPECT_FALSE(QFileInfo::exists(Pattern("PRBS10.txt")));
    EXPECT_FALSE(QFileInfo::exists(Pattern("PRBS11.txt")));
    EXPECT_EQ(Bytes(Pattern("PRBS9.txt")), before);

    tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->orderEdit()->text(), "9");
    EXPECT_EQ(tab->lengthEdit()->text(), "511");
    EXPECT_EQ(tab->seedEdit()->text(), kOwnPattern.seed);
    // Kept, the change writes its file.
    TypeAndLeave(tab->orderEdit(), "10");
    const QString kept = tab->seedEdit()->text();
    Press(tab, QDialogButtonBox::Ok);
    EXPECT_EQ(Bytes(Pattern("PRBS10.txt")),
              harlo::PrbsPatternText({10, kept, 1023, false}, false).toLatin1());
    EXPECT_EQ(Bytes(Pattern("PRBS9.txt")), before);
}

// An older project whose pattern file has a name of the user's own: its 512 bits are the
// order-9 sequence, so the tab shows that order, its length and the seed, as for PRBS9.txt.
TEST_F(PrbsPatternJourney, APatternUnderTheUsersOwnNameShowsItsOrder) {
    OlderProjectWithItsPattern("short_link.harlo", "own_name.harloe", "mypat.txt");
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->prbsButton()->isChecked());
    EXPECT_EQ(tab->orderEdit()->text(), "9");
    EXPECT_EQ(tab->lengthEdit()->text(), "511");
    EXPECT_EQ(tab->seedEdit()->text(), kOwnPattern.seed);
    KeepShot(tab, "bit_stream_own_pattern_name");
    Press(tab, QDialogButtonBox::Cancel);
}

// Two projects in one folder, both on PRBS 9: each reopens with its own seed, and each run's
// engine reads the pattern of the project it runs.
TEST_F(PrbsPatternJourney, TwoProjectsInOneFolderKeepAndRunTheirOwnPattern) {
    InstallEngine();
    const QString own = OlderProjectWithItsPattern("short_link.harlo", "short_link.harloe");
    SaveWithKeys();  // the older project keeps its pattern in itself from now on

    // The other project, saved with its own seed: Ok in its dialog writes its pattern.
    QString text = ExampleOnPrbs("short_link.harlo");
    const int txEnd = text.indexOf("</component>", text.indexOf("<component name=\"TX\""));
    ASSERT_GT(txEnd, 0);
    text.insert(txEnd,
                "<prbs><column no=\"1\" order=\"9\" seed=\"010101111\" length=\"511\" "
                "user_defined=\"false\"/></prbs>");
    const QString other = OpenWithMenu(text, "mynew.harloe");
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->seedEdit()->text(), kOtherPattern.seed);
    Press(tab, QDialogButtonBox::Ok);
    SaveWithKeys();
    ASSERT_EQ(Bytes(Pattern("PRBS9.txt")), harlo::PrbsPatternText(kOtherPattern, false).toLatin1());

    // Each, reopened, shows its seed, and its run's engine reads its bits; the results shown
    // are the open project's own: the last project's go when another is opened.
    const std::pair<QString, harlo::PrbsSettings> projects[] = {{own, kOwnPattern},
                                                                {other, kOtherPattern}};
    for (const auto& [path, pattern] : projects) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_NO_FATAL_FAILURE(OpenExisting(path));
        EXPECT_EQ(window_->resultsTab(), nullptr);
        EXPECT_FALSE(ClickTab(window_->form()->PluginViewTabs, "Results"));
        tab = OpenBitStream();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->seedEdit()->text(), pattern.seed);
        Press(tab, QDialogButtonBox::Cancel);
        ASSERT_NO_FATAL_FAILURE(SimulateWithTheInstalledEngine());
        EXPECT_EQ(PatternsTheEngineRead().last(), harlo::PrbsPatternText(pattern, false));
        ASSERT_NE(window_->resultsTab(), nullptr) << "a run that ended shows its results";
    }
}

// A user-defined length: ticked, typed, Ok and saved, it is there again after quitting and
// reopening, and the pattern file has that length.
TEST_F(PrbsPatternJourney, AUserDefinedLengthSurvivesReopenAndMakesTheFile) {
    const QString path = OlderProjectWithItsPattern("repeater_link.harlo", "length.harloe");
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->userDefinedBox(), Qt::LeftButton);
    ASSERT_TRUE(tab->userDefinedBox()->isChecked());
    ASSERT_TRUE(tab->lengthEdit()->isEnabled());
    TypeAndLeave(tab->lengthEdit(), "1000");
    KeepShot(tab, "bit_stream_user_defined_length");
    Press(tab, QDialogButtonBox::Ok);
    SaveWithKeys();
    // The pattern's last index is the length: 1000 + 1 bits, from the seed kept.
    EXPECT_EQ(Bytes(Pattern("PRBS9.txt")),
              harlo::PrbsPatternText({9, kOwnPattern.seed, 1000, true}, false).toLatin1());
    EXPECT_EQ(Bytes(Pattern("PRBS9.txt")).size(), 1001);

    ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
    ASSERT_NO_FATAL_FAILURE(OpenExisting(path));
    tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->orderEdit()->text(), "9");
    EXPECT_TRUE(tab->userDefinedBox()->isChecked());
    EXPECT_TRUE(tab->lengthEdit()->isEnabled());
    EXPECT_EQ(tab->lengthEdit()->text(), "1000");
    EXPECT_EQ(tab->seedEdit()->text(), kOwnPattern.seed);
}

}  // namespace
}  // namespace journey
