#include "framework/Encode8b10b.h"
#include "framework/PrbsSection.h"
#include "framework/ProjectDocumentLayout.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TableWidget.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <vector>

namespace harlo {
namespace {

using testing_support::PropertyDialogTest;

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class BitStreamTabTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        PropertyDialogTest::SetUp();
        dialog_ = std::make_unique<PropertyDialog>(log_, "TX", false);
        tab_ = new BitStreamTab(log_, dialog_.get());
        dialog_->tabWidget()->insertTab(0, tab_, "Bit Stream");
        dialog_->tabWidget()->setCurrentIndex(0);
        // As the transmitter's dialog does: a kept change writes the pattern file.
        QObject::connect(dialog_.get(), &PropertyDialog::saveParamChanges, tab_,
                         &BitStreamTab::writePatternFiles);
    }
    void TearDown() override {
        dialog_.reset();
        PropertyDialogTest::TearDown();
    }
    QString WorkFile(const QString& name) const {
        return QFileInfo(config_->workDirectory() + "/" + name).absoluteFilePath();
    }
    void SetOrder(const QString& order) {
        tab_->orderEdit()->setText(order);
        tab_->changePatternLength();
    }
    void Apply() {
        dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    }
    QDomElement Tx() const { return layout::FindComponent(*config_->document(), "TX"); }
    void SetParam21(const QString& value, const QString& source) {
        QDomElement param = Param(21, "TX");
        if (source.isNull())
            param.removeAttribute("source");
        else
            param.setAttribute("source", source);
        config_->SetParamValue(value, 21, "TX", 1);
    }

    std::unique_ptr<PropertyDialog> dialog_;
    BitStreamTab* tab_ = nullptr;
};

TEST_F(BitStreamTabTest, PatternLengthFollowsTheOrderAndIsWrittenWhole) {
    struct Case {
        const char* order;
        const char* length;
        qint64 fileSize;  // length + 1 characters; -1: no file
    };
    const Case cases[] = {{"7", "127", 128},
                          {"24", "16777215", 16777216},
                          {"25", "10000000", 10000001},
                          {"30", "10000000", 10000001},
                          {"", "0", -1},
                          {"1", "1", -1},
                          {"0", "0", -1}};
    config_->SetParamValue("enable", 20, "TX", 1);
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SetOrder(c.order);
        EXPECT_EQ(tab_->lengthEdit()->text(), c.length) << c.order;
        QFileInfo file(WorkFile(QStringLiteral("PRBS%1.txt").arg(QString(c.order).toInt())));
        EXPECT_FALSE(file.exists()) << c.order << ": written only when the change is kept";
        Apply();
        file.refresh();
        if (c.fileSize < 0)
            EXPECT_FALSE(file.exists()) << c.order;
        else
            EXPECT_EQ(file.size(), c.fileSize) << c.order;
    }
    const std::string refusals = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(refusals.find("Number of register stages must be bigger than 1"), std::string::npos);
}

// A user-defined length beyond the generator's limit: the user is told the limit, and neither
// the pattern file nor its coded form nor the project changes.
TEST_F(BitStreamTabTest, ALengthBeyondTheLimitIsRefusedWithTheLimitNamed) {
    config_->SetParamValue("enable", 20, "TX", 1);
    SetOrder("7");
    Apply();
    const QString path = WorkFile("PRBS7.txt");
    const QString before = ReadAll(path);
    ASSERT_EQ(before.size(), 128);
    ASSERT_EQ(Value(21, "TX"), path);
    SetParam21("kept.txt", "prbs");
    // The project's source, PRBS, is the one shown: its Randomize is live.
    tab_->loadFromProject();
    ASSERT_TRUE(tab_->prbsButton()->isChecked());
    lines_.clear();

    tab_->userDefinedBox()->setChecked(true);
    for (const char* length : {"16777216", "3000000000"}) {
        tab_->lengthEdit()->setText(length);
        tab_->randomizeButton()->click();
        EXPECT_EQ(lines_.filter("FATAL"),
                  QStringList{QStringLiteral("FATAL: PRBS Pattern Length::Pattern length %1 "
                                             "exceeds the limit of 16777215; no PRBS file was "
                                             "written.")
                                  .arg(length)})
            << length;
        lines_.clear();
    }
    tab_->encodingBox()->setChecked(true);
    EXPECT_EQ(lines_.filter("FATAL").size(), 1);
    Apply();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFileInfo::exists(WorkFile("PRBSEncode7.txt")));
    EXPECT_EQ(Value(21, "TX"), "kept.txt");
}

// Randomize names the pattern file and keeps order, seed and length in the project; the file
// itself is written when the change is kept.
TEST_F(BitStreamTabTest, RandomizeNamesThePrbsFileAndApplyWritesIt) {
    config_->SetParamValue("enable", 20, "TX", 1);
    SetOrder("7");
    tab_->randomizeButton()->click();
    const QString path = WorkFile("PRBS7.txt");
    EXPECT_EQ(Value(21, "TX"), path);
    EXPECT_TRUE(dialog_->isModified());
    EXPECT_FALSE(QFileInfo::exists(path));
    const std::optional<PrbsSettings> stored = ReadPrbsSection(Tx(), 1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->order, 7);
    EXPECT_EQ(stored->seed, tab_->seedEdit()->text());
    EXPECT_EQ(stored->length, 127);
    EXPECT_FALSE(stored->userDefined);

    Apply();
    const QString text = ReadAll(path);
    ASSERT_EQ(text.size(), 128);

    // The file is the order-7 sequence of the seed shown: s[k] = s[k-7] xor s[k-1].
    const QString seed = tab_->seedEdit()->text();
    ASSERT_EQ(seed.size(), 7);
    EXPECT_TRUE(seed.contains('1')) << "an all-zero seed is never used";
    const std::string s = (seed + text).toStdString();
    for (std::size_t k = 7; k < s.size(); ++k)
        ASSERT_EQ(s[k] - '0', (s[k - 7] - '0') ^ (s[k - 1] - '0')) << k;
}

// A length typed and then the coding switched on: the coded file holds the whole pattern of the
// seed shown at that length, and switching the coding off names the plain file again.
TEST_F(BitStreamTabTest, EncodingCodesTheWholePatternOfTheTypedLength) {
    config_->SetParamValue("enable", 20, "TX", 1);
    SetOrder("7");
    const QString seed = tab_->seedEdit()->text();
    tab_->userDefinedBox()->setChecked(true);
    tab_->lengthEdit()->setText("200");
    tab_->encodingBox()->setChecked(true);
    EXPECT_EQ(tab_->seedEdit()->text(), seed) << "the shown seed is kept";
    EXPECT_EQ(Value(21, "TX"), WorkFile("PRBSEncode7.txt"));
    EXPECT_FALSE(QFileInfo::exists(WorkFile("PRBSEncode7.txt")));
    Apply();

    // The order-7 sequence of the seed by its recurrence s[k] = s[k-7] xor s[k-1], 201 bits.
    std::string bits = seed.toStdString();
    for (int k = 0; k < 201; ++k)
        bits += char('0' + ((bits[bits.size() - 7] - '0') ^ (bits.back() - '0')));
    const QString prbs = QString::fromStdString(bits.substr(7));
    const QString coded = ReadAll(WorkFile("PRBSEncode7.txt"));
    ASSERT_EQ(coded.size(), 1 + 10 * 20);
    std::vector<unsigned char> buffer(prbs.size() + 1, 0);
    for (int i = 0; i < prbs.size(); ++i) buffer[i] = prbs.at(i) == '1';
    QString expected;
    ASSERT_TRUE(Encode8b10b(buffer.data(), buffer.size(), expected, 200));
    EXPECT_EQ(coded, expected);

    tab_->encodingBox()->setChecked(false);
    EXPECT_EQ(Value(21, "TX"), WorkFile("PRBS7.txt"));
    Apply();
    EXPECT_EQ(ReadAll(WorkFile("PRBS7.txt")), prbs);
}

TEST_F(BitStreamTabTest, SwitchingPrbsOffWritesThePatternPathAgain) {
    dialog_->show();
    tab_->prbsButton()->click();
    EXPECT_EQ(Value(20, "TX"), "enable");
    SetOrder("5");
    SetParam21("elsewhere.txt", "prbs");
    tab_->randomButton()->click();
    EXPECT_EQ(Value(20, "TX"), "disable");
    EXPECT_EQ(Value(21, "TX"), WorkFile("PRBS5.txt"));
}

TEST_F(BitStreamTabTest, LoadChoosesTheSourceFromTheProject) {
    config_->SetParamValue("enable", 20, "TX", 1);
    SetParam21("codes.txt", QString());
    tab_->loadFromProject();
    EXPECT_TRUE(tab_->codedRandomButton()->isChecked());
    EXPECT_TRUE(tab_->loadCodingFileButton()->isChecked());
    EXPECT_EQ(tab_->codingFilePath()->text(), "codes.txt");
    EXPECT_TRUE(tab_->codingFilePath()->isEnabled());
    EXPECT_EQ(tab_->orderEdit()->text(), "7");
    EXPECT_FALSE(tab_->lengthEdit()->isEnabled());
    EXPECT_FALSE(tab_->encodingBox()->isChecked());
    EXPECT_FALSE(tab_->bitPatternButton()->isEnabled()) << "analytical signalling";

    // A reload that checks "PRBS" keeps the pattern file the project names.
    SetParam21("/data/PRBS9.txt", "prbs");
    tab_->loadFromProject();
    EXPECT_TRUE(tab_->prbsButton()->isChecked());
    EXPECT_EQ(Value(21, "TX"), "/data/PRBS9.txt");

    config_->SetParamValue("disable", 20, "TX", 1);
    tab_->loadFromProject();
    EXPECT_TRUE(tab_->randomButton()->isChecked());
}

// A project saved before the PRBS section: the tab shows the order of the file it names, and
// the length and seed of that pattern where the file is a plain PRBS of that order.
TEST_F(BitStreamTabTest, ReloadWithoutTheSectionShowsThePatternFile) {
    config_->SetParamValue("enable", 20, "TX", 1);
    SetOrder("9");
    Apply();
    const QString seed = tab_->seedEdit()->text();
    const QString made = WorkFile("PRBS9.txt");
    ASSERT_EQ(Value(21, "TX"), made);
    ASSERT_EQ(ReadAll(made).size(), 512);
    Tx().removeChild(Tx().firstChildElement("prbs"));
    struct Case {
        QString file;
        QString order, length, seed;
    };
    QFile other(WorkFile("PRBS11.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(2048, '1'));  // not a sequence of order 11
    other.close();
    const Case cases[] = {
        {made, "9", "511", seed},
        {WorkFile("PRBSEncode9.txt"), "9", "511", ""},  // coded: the length the order gives
        {WorkFile("PRBS11.txt"), "11", "2047", ""},
        {WorkFile("PRBS12.txt"), "12", "4095", ""},  // no such file
        {WorkFile("bits.txt"), "7", "", ""},         // no order in the name: the default
        {WorkFile("PRBS31.txt"), "7", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        tab_->seedEdit()->clear();
        tab_->lengthEdit()->clear();
        SetParam21(c.file, "prbs");
        tab_->loadFromProject();
        EXPECT_TRUE(tab_->prbsButton()->isChecked());
        EXPECT_EQ(tab_->orderEdit()->text(), c.order);
        EXPECT_EQ(tab_->lengthEdit()->text(), c.length);
        EXPECT_EQ(tab_->seedEdit()->text(), c.seed);
        EXPECT_FALSE(tab_->seedEdit()->isEnabled());
        EXPECT_EQ(Value(21, "TX"), c.file) << "loading writes nothing";
    }
}

// The project's section is what the tab shows, whatever the pattern file is called: a renamed
// file shows the stored order, length, seed and tick, and applying writes no file over it.
TEST_F(BitStreamTabTest, ReloadShowsTheStoredSettingsForARenamedPattern) {
    config_->SetParamValue("enable", 20, "TX", 1);
    const QString renamed = WorkFile("my_pattern.txt");
    QFile file(renamed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0101");
    file.close();
    SetParam21(renamed, "prbs");
    WritePrbsSection(Tx(), 1, PrbsSettings{11, "00000000011", 1000, true});
    tab_->loadFromProject();
    EXPECT_EQ(tab_->orderEdit()->text(), "11");
    EXPECT_EQ(tab_->lengthEdit()->text(), "1000");
    EXPECT_EQ(tab_->seedEdit()->text(), "00000000011");
    EXPECT_TRUE(tab_->userDefinedBox()->isChecked());
    EXPECT_TRUE(tab_->lengthEdit()->isEnabled());
    Apply();
    EXPECT_EQ(ReadAll(renamed), "0101");
    EXPECT_FALSE(QFileInfo::exists(WorkFile("PRBS11.txt")));
}

// A length typed into the open field is kept with the seed shown, and used for the file.
TEST_F(BitStreamTabTest, ATypedLengthIsKeptAndUsedForTheFile) {
    dialog_->show();
    QApplication::setActiveWindow(dialog_.get());
    tab_->prbsButton()->click();
    SetOrder("9");
    const QString seed = tab_->seedEdit()->text();
    QTest::mouseClick(tab_->userDefinedBox(), Qt::LeftButton);
    ASSERT_TRUE(tab_->lengthEdit()->isEnabled());
    tab_->lengthEdit()->setFocus();
    tab_->lengthEdit()->selectAll();
    QTest::keyClicks(tab_->lengthEdit(), "1000");
    QTest::keyClick(tab_->lengthEdit(), Qt::Key_Tab);
    const std::optional<PrbsSettings> stored = ReadPrbsSection(Tx(), 1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (PrbsSettings{9, seed, 1000, true}));
    Apply();
    // L + 1 bits, the pattern's last index being the length.
    EXPECT_EQ(ReadAll(WorkFile("PRBS9.txt")), PrbsPatternText(*stored, false));
    EXPECT_EQ(ReadAll(WorkFile("PRBS9.txt")).size(), 1001);
}

TEST_F(BitStreamTabTest, CodingTableFollowsTheCountsWhileSwitchedOn) {
    tab_->codedRandomButton()->setChecked(true);
    tab_->codesSpinBox()->setValue(3);  // table off: counts change nothing
    TableWidget* table = tab_->codingTable();
    EXPECT_EQ(table->rowCount(), 1);

    tab_->codingTableButton()->setChecked(true);
    EXPECT_TRUE(table->isEnabled());
    EXPECT_EQ(table->rowCount(), 3);
    tab_->codesSpinBox()->setValue(5);
    ASSERT_EQ(table->rowCount(), 5);
    for (int row = 3; row < 5; ++row) EXPECT_EQ(table->item(row, 0)->text(), "0");
    tab_->bitsSpinBox()->setValue(4);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->item(0, 3)->text(), "0");
    tab_->codesSpinBox()->setValue(2);
    EXPECT_EQ(table->rowCount(), 2);

    // Off and on again with unchanged counts: every cell back to "0"; a click flips once.
    tab_->toggleValue(1, 2);
    EXPECT_EQ(table->item(1, 2)->text(), "1");
    tab_->loadCodingFileButton()->setChecked(true);
    tab_->codingTableButton()->setChecked(true);
    EXPECT_EQ(table->item(1, 2)->text(), "0");
    emit table->cellClicked(1, 2);
    EXPECT_EQ(table->item(1, 2)->text(), "1");
}

TEST_F(BitStreamTabTest, BitPatternSourceOnlyForEmpiricalSignalling) {
    QObject methods;
    methods.setProperty("clocking", "analytical");
    methods.setProperty("signaling", "empirical");
    config_->SyncSimulationMethods(&methods, false);
    tab_->loadFromProject();
    EXPECT_TRUE(tab_->bitPatternButton()->isEnabled());
    methods.setProperty("clocking", "empirical");
    config_->SyncSimulationMethods(&methods, false);
    tab_->loadFromProject();
    EXPECT_FALSE(tab_->bitPatternButton()->isEnabled());
}

TEST_F(BitStreamTabTest, ChosenFilesAreWrittenWhenThePathLosesTheFocus) {
    auto chooser = std::make_shared<testing::ScriptedFileChooser>();
    FileDialog::SetChooser(chooser);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    dialog_->activateWindow();
    tab_->codedRandomButton()->click();
    tab_->loadCodingFileButton()->setChecked(true);

    chooser->answer = dir_.filePath("codes.txt");
    tab_->getCodingFile();
    EXPECT_EQ(chooser->CaptionsWithFilters(":").last(),
              "Coding file:TXT Files(*.txt);;CSV files(*.csv)");
    EXPECT_EQ(tab_->codingFilePath()->text(), chooser->answer);
    tab_->randomButton()->setFocus();  // the path's focus-out writes it
    EXPECT_EQ(Value(21, "TX"), chooser->answer);

    // A cancelled chooser leaves the path alone and writes nothing new.
    chooser->answer.clear();
    config_->SetParamValue("kept", 21, "TX", 1);
    tab_->getCodingFile();
    tab_->randomButton()->setFocus();
    EXPECT_EQ(Value(21, "TX"), "kept");
    FileDialog::SetChooser(nullptr);
}

TEST_F(BitStreamTabTest, TabIsNotBlank) {
    dialog_->resize(760, 700);
    dialog_->show();
    const QImage image = tab_->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
}

}  // namespace
}  // namespace harlo
