/*
 * Runs the AMI parser on small files in a temporary folder and checks the tree it fills, the
 * questions it asks and the messages it logs. Scripted prompts replace the message boxes and
 * record each question, and a logger writes into a string list, so no test waits for a user. The
 * fixture's parse() hands makeCombo to the parser as the factory for value widgets, and find() and
 * combo() then look up the result by parameter name. The prompts are installed globally, so they
 * have to be removed after each test.
 */
#include "link_model/IbisAmiParser.h"

#include "framework/Logger.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Returns preset answers and keeps each question text, so a test can check the wording and also
// that nothing was asked. As set here, content errors abort and corner changes are accepted.
class ScriptedPrompts : public harlo::AmiParserPrompts {
public:
    bool ignore = false;
    bool yes = true;
    QStringList asked;
    bool IgnoreContentErrors(QWidget*, const QString& text) override {
        asked << text;
        return ignore;
    }
    bool ChangeAllCorners(const QString& text) override {
        asked << text;
        return yes;
    }
};

// The box is created without a parent; the tree takes ownership once it is set as an item widget.
QWidget* makeCombo(const QStringList& texts) {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->addItems(texts);
    return box;
}

class IbisAmiParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        harlo::SetAmiParserPrompts(&prompts_);
        tree_.setColumnCount(2);
        // A section that exists before parsing, so the tests can see that AMI sections are placed
        // above it and that replacing or removing them leaves it in place.
        tree_.addTopLevelItem(new QTreeWidgetItem(QStringList{"Veldra section"}));
    }
    // Puts the message boxes back before prompts_ is destroyed; otherwise the global pointer would
    // outlive its object.
    void TearDown() override { harlo::SetAmiParserPrompts(nullptr); }

    // Returns the full path of the new file. The file is closed when f goes out of scope, so its
    // content is on disk before a test parses it.
    QString write(const QString& name, const QByteArray& text) {
        QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    int parse(const QString& path) { return parser_.parseAmiFile(path, &tree_, makeCombo); }
    // Searches all levels, so members of groups are found too, and returns the first exact match
    // in column 0 or null.
    QTreeWidgetItem* find(const QString& name) {
        auto items = tree_.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Null means either that there is no such parameter or that its value is not shown in a combo
    // box.
    QComboBox* combo(const QString& name) {
        QTreeWidgetItem* item = find(name);
        return item ? qobject_cast<QComboBox*>(tree_.itemWidget(item, 1)) : nullptr;
    }
    QStringList topTexts() {
        QStringList out;
        for (int i = 0; i < tree_.topLevelItemCount(); ++i) out << tree_.topLevelItem(i)->text(0);
        return out;
    }

    QTemporaryDir dir_;
    ScriptedPrompts prompts_;
    // Declared before parser_, whose logger writes into it. Members are destroyed in reverse
    // order, so the list outlives the parser.
    QStringList log_;
    harlo::IbisAmiParser parser_{nullptr,
                                 std::make_shared<harlo::StringListPrefixLogger>(5, &log_)};
    QTreeWidget tree_;
};

// The parameters gain and late hold the same range and differ in whether Type or Format comes
// first, which changes the text shown. Corner values appear at section level and inside grp, so
// linking has to reach nested rows.
const QByteArray kModel = R"ami((m
 (Description "model")
 (Reserved_Parameters
   (AMI_Version (Usage Info) (Type String) (Format Value "7.0") (Description "Version"))
   (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description "x")))
 (Model_Specific
   (gain (Usage In) (Type UI) (Format Range 0.5 0.1 0.9) (Description "The gain"))
   (late (Usage In) (Format Range 0.5 0.1 0.9) (Type UI) (Description "d"))
   (val (Usage In) (Type UI) (Format Value 2) (Description "d"))
   (mode (Usage In) (Type String) (Format List a b c) (Default b) (Description "d"))
   (c1 (Usage In) (Type Float) (Format Corner 1 0.5 2) (Description "d"))
   (c2 (Usage In) (Type Float) (Format Corner 10 5 20) (Description "d"))
   (taps (Usage In) (Type Tap) (Format Table (Labels Row Tap) (-1 0.1)) (Description "t"))
   (jit (Usage In) (Type Float) (Format Gaussian 0 0.1) (Description "d"))
   (grp (a (Usage In) (Type Integer) (Format Value 3) (Description "member"))
        (c3 (Usage In) (Type Float) (Format Corner 1 0 2) (Description "d")))))
)ami";

TEST_F(IbisAmiParserTest, SectionsGoOnTopAndParsingAgainReplacesThem) {
    const QString path = write("m.ami", kModel);
    ASSERT_EQ(parse(path), 0);
    // The file lists the reserved parameters first, but each section is inserted at the top, so
    // the one read last ends up first.
    EXPECT_EQ(topTexts(), (QStringList{"AMI Model Specific Parameters", "AMI Reserved Parameters",
                                       "Veldra section"}));
    for (int i = 0; i < tree_.topLevelItemCount(); ++i)
        EXPECT_FALSE(tree_.topLevelItem(i)->isExpanded());
    EXPECT_EQ(tree_.topLevelItem(0)->childCount(), 9);
    // A second parse of the same file must replace both sections; adding them again would give
    // five top-level items instead of three.
    ASSERT_EQ(parse(path), 0);
    EXPECT_EQ(topTexts(), (QStringList{"AMI Model Specific Parameters", "AMI Reserved Parameters",
                                       "Veldra section"}));
    // The quotes of a string value are kept in the text. Init_Returns_Impulse has no Format, so
    // its Default supplies the value.
    EXPECT_EQ(find("AMI_Version")->text(1), "\"7.0\"");
    EXPECT_EQ(find("Init_Returns_Impulse")->text(1), "True");
}

TEST_F(IbisAmiParserTest, FormatsFillTheValueColumn) {
    ASSERT_EQ(parse(write("m.ami", kModel)), 0);
    // A range lists the typical, minimum and maximum value: 0.5 is shown, and 0.1 and 0.9 go into
    // the tooltip. The unit is added because Type UI was read before Format.
    EXPECT_EQ(find("gain")->text(1), "0.5*UI");
    EXPECT_EQ(find("gain")->toolTip(1), "Min Value: 0.1*UI, Max Value: 0.9*UI");
    EXPECT_EQ(find("gain")->toolTip(0), "The gain");
    // Here Format precedes Type, so the unit is not yet known when the range is read and the
    // numbers stay bare.
    EXPECT_EQ(find("late")->text(1), "0.5");
    EXPECT_EQ(find("late")->toolTip(1), "Min Value: 0.1, Max Value: 0.9");
    // The unit is added to ranges only: Type comes first here as well, yet a single value is shown
    // as it stands.
    EXPECT_EQ(find("val")->text(1), "2");
    // A table leaves the value column empty, while a Gaussian shows both its numbers and explains
    // them in the tooltip.
    EXPECT_EQ(find("taps")->text(1), "");
    EXPECT_EQ(find("jit")->text(1), "0 0.1");
    EXPECT_EQ(find("jit")->toolTip(1), "Mean: 0, Sigma: 0.1");
    ASSERT_NE(combo("mode"), nullptr);
    // Default b selects the second of the three list entries; without it the first would be
    // current.
    EXPECT_EQ(combo("mode")->currentText(), "b");
    EXPECT_EQ(combo("mode")->count(), 3);
    QTreeWidgetItem* grp = find("grp");
    ASSERT_EQ(grp->childCount(), 2);
    EXPECT_EQ(grp->child(0)->text(1), "3");
    EXPECT_EQ(grp->child(0)->toolTip(0), "member");
}

TEST_F(IbisAmiParserTest, CornerBoxesAreGreyedAndLinked) {
    ASSERT_EQ(parse(write("m.ami", kModel)), 0);
    QComboBox* c1 = combo("c1");
    QComboBox* c2 = combo("c2");
    QComboBox* c3 = combo("c3");
    ASSERT_TRUE(c1 && c2 && c3);
    // Index 0 is a heading, so the three values sit at 1 to 3. For c1 these are 1, 0.5 and 2, and
    // the typical value at index 1 is selected.
    EXPECT_EQ(c1->itemText(0), "Corner");
    EXPECT_EQ(c1->currentText(), "1");
    EXPECT_EQ(c1->property("AMI_FORMAT").toInt(), 14);
    // The heading is not a value, so it must be neither enabled nor selectable.
    auto* model = qobject_cast<QStandardItemModel*>(c1->model());
    EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsSelectable);

    // Index 3 is the maximum. After a yes, c2 (10, 5, 20) moves to 20 and the nested c3 (1, 0, 2)
    // to 2. There is still just one question, so boxes changed by the link must not ask again.
    c1->setCurrentIndex(3);
    ASSERT_EQ(prompts_.asked.size(), 1);
    EXPECT_EQ(prompts_.asked[0], "Do you want to change all 'corner' values to Max Value?");
    EXPECT_EQ(c2->currentText(), "20");
    EXPECT_EQ(c3->currentText(), "2");
    EXPECT_EQ(combo("mode")->currentText(), "b") << "list boxes are not corner boxes";

    // After a no, only the box that was changed moves: c2 takes its minimum 5 and c1 stays at its
    // maximum 2.
    prompts_.yes = false;
    c2->setCurrentIndex(2);
    EXPECT_EQ(c2->currentText(), "5");
    EXPECT_EQ(c1->currentText(), "2");

    // Index 0 is the heading and names no corner, so the slot logs the index as unexpected.
    parser_.onAmiCornerCboxChange(&tree_, 0);
    EXPECT_TRUE(log_.last().contains("Unexpected value for new_corner_cbox_index: 0"));
}

TEST_F(IbisAmiParserTest, SyntaxErrorIsOneFatalMessage) {
    // Four parentheses are opened and only two closed.
    const QString path = write("bad.ami", "(m (Reserved_Parameters (x (Usage In))");
    // A good file is parsed first so that there are sections to lose: the failed parse below takes
    // them away and leaves the Veldra section.
    ASSERT_EQ(parse(write("good.ami", kModel)), 0);
    EXPECT_EQ(parse(path), 1);
    EXPECT_EQ(topTexts(), QStringList{"Veldra section"});
    // The reason given by the parser kit must be part of the same message as the failure line, not
    // a second entry.
    QStringList fatal = log_.filter("Parsing AMI::");
    ASSERT_EQ(fatal.size(), 1);
    EXPECT_TRUE(fatal[0].contains("Parsing AMI::Failed to parse file " + path + "\n\n"));
    EXPECT_TRUE(
        fatal[0].contains("E4619 - The Parameter file " + path + " has mismatched parenthesis"));
    EXPECT_TRUE(prompts_.asked.isEmpty());
    // An empty path returns the same code as a file that does not parse; only the logged message
    // tells them apart.
    EXPECT_EQ(parser_.parseAmiFile("", &tree_, makeCombo), 1);
    EXPECT_TRUE(log_.last().contains("The input file parameter is empty."));
}

TEST_F(IbisAmiParserTest, ContentErrorsAskAbortOrIgnore) {
    // The syntax is sound but both defaults are wrong: 9 lies outside the range 0 to 2, and z is
    // not among a, b and c. Such errors go to the user instead of failing at once.
    const QString path =
        write("c.ami",
              "(m (Reserved_Parameters (p (Usage In) (Type Float) (Format Range 1 0 2) "
              "(Default 9) (Description \"d\")) (q (Usage In) (Type String) (Format List a b c) "
              "(Default z) (Description \"d\"))))");
    // Kept to check at the end that parsing leaves the working directory as it was.
    const QString cwd = QDir::currentPath();
    prompts_.ignore = false;
    EXPECT_EQ(parse(path), 2);
    EXPECT_EQ(topTexts(), QStringList{"Veldra section"});
    ASSERT_EQ(prompts_.asked.size(), 1);
    EXPECT_TRUE(prompts_.asked[0].startsWith("Failed to parse file " + path + "\n\n"));
    EXPECT_TRUE(prompts_.asked[0].contains("E4705 - Default 9 of parameter p is outside"));
    EXPECT_TRUE(prompts_.asked[0].endsWith(
        "\nDo you want to Abort using the file, or Ignore file content errors?"));
    // With Ignore the same file builds the tree. The value of p is its Default 9, which wins over
    // the typical value 1 although it is out of range.
    prompts_.ignore = true;
    EXPECT_EQ(parse(path), 0);
    EXPECT_EQ(topTexts(), (QStringList{"AMI Reserved Parameters", "Veldra section"}));
    EXPECT_EQ(find("p")->text(1), "9");
    ASSERT_NE(combo("q"), nullptr);
    EXPECT_EQ(combo("q")->currentText(), "a") << "a default that is no item leaves the first";
    EXPECT_EQ(QDir::currentPath(), cwd);
}

// A clean model file in the forms of published model kits: string tables of one or two
// columns, List_Tip, Dual-Dirac, a group, the older formats without the Format keyword.
const QByteArray kKitModel = R"ami(| a receiver as model kits ship it
(kit_rx
 (Reserved_Parameters
   (AMI_Version (Usage Info) (Type String) (Value "7.0") (Description "v"))
   (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description "i"))
   (GetWave_Exists (Usage Info) (Type Boolean) (Default True) (Description "g"))
   (Rx_Dj (Usage Info) (Type Float) (Format Dual-Dirac 0 0 1e-12) (Description "dj"))
   (Supporting_Files (Usage Info) (Type String) (Table ("kit_rx.ens")) (Description "f")))
 (Model_Specific
   (ctle (Usage In) (Type Integer) (List 0 1 2) (Default 1)
     (List_Tip "off" "low" "high") (Description "CTLE mode"))
   (files (Usage Info) (Type String) (Table ("a.txt" "b.txt")) (Description "f"))
   (dfe (Description "DFE")
     (taps (Usage In) (Type Integer) (Range 3 1 5) (Description "t")))))
)ami";

TEST_F(IbisAmiParserTest, KitFileWithTablesAndListTipsReadsWithoutQuestions) {
    // The log is joined into the failure text, since the return code alone would not tell why the
    // file was refused.
    ASSERT_EQ(parse(write("kit.ami", kKitModel)), 0) << log_.join("").toStdString();
    EXPECT_TRUE(prompts_.asked.isEmpty()) << prompts_.asked.join("").toStdString();
    EXPECT_TRUE(log_.filter("FATAL").isEmpty()) << log_.join("").toStdString();
    EXPECT_EQ(topTexts(), (QStringList{"AMI Model Specific Parameters", "AMI Reserved Parameters",
                                       "Veldra section"}));
    ASSERT_NE(find("Supporting_Files"), nullptr);
    EXPECT_EQ(find("Supporting_Files")->text(1), "");
    ASSERT_NE(combo("ctle"), nullptr);
    // Default 1 matches the second list entry, and the List_Tip texts do not replace the values in
    // the box.
    EXPECT_EQ(combo("ctle")->currentText(), "1");
    ASSERT_NE(find("dfe"), nullptr);
    // The group's description leaf is an item of its own, then the member.
    ASSERT_EQ(find("dfe")->childCount(), 2);
    EXPECT_EQ(find("dfe")->child(1)->text(0), "taps");
    // The older form without the Format keyword is read the same way: of 3, 1 and 5 the first is
    // the value shown.
    EXPECT_EQ(find("taps")->text(1), "3");
}

// Files the kit cannot read: one FATAL message that names the reason.
TEST_F(IbisAmiParserTest, UnreadableFilesSayWhy) {
    // The text has a zero byte between A and B. The length is therefore passed explicitly below,
    // as sizeof less the closing terminator; a plain C string would end after A.
    static const char kNul[] = "(m (Reserved_Parameters (p (Description \"A\0B\"))))";
    const QString folder = dir_.filePath("folder.ami");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three ways to fail: a folder where a file is expected, a zero byte, which the message shows
    // as a space, and one closing parenthesis more than the four opened.
    const struct {
        QString path;
        QString line;
    } cases[] = {
        {folder, "E4700 - Cannot read the Parameter file " + folder},
        {write("nul.ami", QByteArray(kNul, sizeof(kNul) - 1)),
         "E4668 - An unexpected token found around: \"A B\""},
        {write("extra.ami", "(m (Reserved_Parameters (p (Usage In))))\n)\n"),
         "E4619 - The Parameter file " + dir_.filePath("extra.ami") +
             " has mismatched parenthesis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for each case, so that the count of one fatal message covers this file alone.
        log_.clear();
        EXPECT_EQ(parse(c.path), 1);
        const QStringList fatal = log_.filter("Parsing AMI::");
        ASSERT_EQ(fatal.size(), 1) << log_.join("").toStdString();
        EXPECT_TRUE(fatal[0].contains(c.line)) << fatal[0].toStdString();
        EXPECT_EQ(topTexts(), QStringList{"Veldra section"});
    }
    // Unreadable files are never offered for Ignore, so no question may have been asked in any
    // case.
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

}  // namespace
