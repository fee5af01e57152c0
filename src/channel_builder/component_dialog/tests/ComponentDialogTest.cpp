/*
 * Drives the component property dialog and checks what it writes. A dialog test opens a channel
 * given as XML, calls Edit() for a row and column, fills the Define tab through
 * DefinitionTabAccess or sends events, and then reads the element's attributes, the files in the
 * work folder or the messages. prompts.chosen is the path that the file chooser yields,
 * prompts.shown collects the message boxes as "title|text", and Fatal() and log_ hold logged
 * lines. The validator test needs no dialog.
 */
#include "DialogFixture.h"

#include "channel_builder/component_dialog/ValidatorAcceptsVariable.h"
#include "framework/FileHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTabWidget>

namespace dialog_test {
namespace {

const char kSpar[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" ports="8" port_definition="iEEE"/>)";

// A Spar gets five tabs with just Define enabled. Return and Enter must neither close the dialog
// nor apply it, and Ctrl+R must leave the five tabs in place.
TEST_F(DialogTest, FrameTabsReturnAndShortcut) {
    OpenChannel(kSpar);
    Edit(1, 1);
    EXPECT_EQ(dialog_->windowTitle(), "Component Properties");
    EXPECT_EQ(dialog_->minimumSize(), QSize(500, 400));
    QTabWidget* tabs = dialog_->tabs();
    ASSERT_EQ(tabs->count(), 5);
    const QStringList names{"Define", "Connect", "View", "Extrapolate", "Verify"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs->tabText(i), names[i]);
        EXPECT_EQ(tabs->isTabEnabled(i), i == 0) << i;
    }
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    const QString before =
        ElementAt(1, 1).attribute("port_definition") + ElementAt(1, 1).attribute("left_ports");
    QTest::keyClick(dialog_.get(), Qt::Key_Return);
    QTest::keyClick(dialog_.get(), Qt::Key_Enter);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(
        ElementAt(1, 1).attribute("port_definition") + ElementAt(1, 1).attribute("left_ports"),
        before);
    QTest::keyClick(dialog_.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(tabs->count(), 5);
    // Looks finished: the grab is not one flat colour.
    const QImage image = dialog_->grab().toImage();
    int differing = 0;
    // Compares every seventh pixel in both directions with the top left one. An image of 500 by
    // 400 gives 72 * 58 = 4176 samples, so more than 100 differing ones is a low bar that a blank
    // window still misses.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != image.pixel(0, 0)) ++differing;
    EXPECT_GT(differing, 100);
}

TEST(ComponentDialogValidator, VariableReferencesAndNumbers) {
    ValidatorAcceptsVariable<QIntValidator> validator(1, 999);
    // The signs alone do not make a reference: "%" and "%%" stay Intermediate, as does "%x"
    // without its closing sign, which lets the user go on typing. "abc" does not start with a
    // percent sign and is judged by QIntValidator.
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {{"%x%", QValidator::Acceptable},  {"%", QValidator::Intermediate},
                 {"%%", QValidator::Intermediate}, {"%x", QValidator::Intermediate},
                 {"12", QValidator::Acceptable},   {"abc", QValidator::Invalid}};
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text;
    }
}

// ---- physical line: the definition file ----

const char kLine[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="PhysicalTLine" row="1" column="1" mult="1*0.0254"/>)";

TEST_F(DialogTest, FirstApplyOfALineWritesItsDefinitionUnderTheWorkFolder) {
    // The model name becomes both the file name and the modelname attribute. Two conductors give 4
    // ports, and the length 5 is stored as "(5)*0.0254" in the element and in the definition
    // alike.
    OpenChannel(kLine);
    DefinitionTabAccess tab = Edit(1, 1);
    tab.modelName()->setText("stripA");
    DefinitionTabAccess::Type(tab.ports(), "2");
    tab.mult()->setText("5");
    dialog_->onApply();
    const QDomElement e = ElementAt(1, 1);
    // "~" means the work folder, as the path of the file opened below shows.
    EXPECT_EQ(e.attribute("tline_definition"), "~/My_routing_models/stripA.xml");
    EXPECT_EQ(e.attribute("ports"), "4");
    EXPECT_EQ(e.attribute("mult"), "(5)*0.0254");
    QFile file(work.filePath("My_routing_models/stripA.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(saved.contains("modelname=\"stripA\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("tline_length=\"(5)*0.0254\""));
    EXPECT_TRUE(saved.contains("conductors=\"2\""));
}

TEST_F(DialogTest, RefusedLineModelNamesWriteNoFile) {
    // Two applies are refused, one for an empty name and one for a name that leads out of the
    // model folder; together they leave one fatal line and no tline_definition.
    OpenChannel(kLine);
    DefinitionTabAccess tab = Edit(1, 1);
    DefinitionTabAccess::Type(tab.ports(), "2");
    dialog_->onApply();  // empty name: the Define tab refuses
    EXPECT_EQ(prompts.shown.value(0),
              "Invalid Model Property|Please provide a model name to use as filename to save "
              "tline definition");
    tab.modelName()->setText("../escape");
    dialog_->onApply();
    // The places where the two names would have ended up: an empty name gives ".xml", and
    // "../escape" climbs from My_routing_models to the work folder.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("My_routing_models/.xml")));
    EXPECT_FALSE(QFileInfo::exists(work.filePath("escape.xml")));
    EXPECT_TRUE(ElementAt(1, 1).attribute("tline_definition").isEmpty());
    ASSERT_EQ(Fatal().size(), 1);
    EXPECT_TRUE(Fatal()[0].contains("Invalid Model Property::"));
}

TEST_F(DialogTest, MissingWorkFolderIsReportedAndNothingWritten) {
    OpenChannel(kLine);
    const QString missing = work.filePath("gone");
    // The work folder is changed after the channel was opened, so it is the apply that meets the
    // missing folder.
    Configuration::instance()
        ->document()
        ->documentElement()
        .firstChildElement("environment")
        .setAttribute("veldra_workdir", missing);
    DefinitionTabAccess tab = Edit(1, 1);
    tab.modelName()->setText("m1");
    DefinitionTabAccess::Type(tab.ports(), "1");
    dialog_->onApply();
    ASSERT_EQ(Fatal().size(), 1);
    EXPECT_EQ(Fatal()[0], "FATAL: Wrong Path::The path specified for veldra_workdir " +
                              QDir::toNativeSeparators(missing) + ", doesn't exist. Please fix.");
    EXPECT_TRUE(ElementAt(1, 1).attribute("tline_definition").isEmpty());
}

// ---- file choice and port counts ----

TEST_F(DialogTest, ChosenModelFilesGiveThePortCount) {
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    // By name only: the file need not exist.
    prompts.chosen = work.filePath("link.s4p");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 4);
    EXPECT_EQ(tab.ports()->text(), "4");
    // A count read from a Touchstone name is not open to editing. The iEEE layout puts odd ports
    // left and even ports right.
    EXPECT_FALSE(tab.ports()->isEnabled());
    EXPECT_EQ(tab.left(), QStringList({"1", "3"}));
    EXPECT_EQ(tab.file()->text(), "~/link.s4p");
    // A larger expand value wins.
    tab.expand()->setText("6");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 6);
    EXPECT_EQ(tab.right(), QStringList({"2", "4", "6"}));
    // Cleared, or the 6 would win over the smaller counts of the next files.
    tab.expand()->clear();

    // Two DATA lines but a highest port index of 3, and the count follows the index.
    prompts.chosen = WriteFile("a.cit", "CITIFILE A.01.00\nDATA S[1,1] RI\nDATA S[3,1] RI\n");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 3);
    prompts.chosen = WriteFile("b.ts", "[Version] 2.0\n[NUMBER OF PORTS] 4\n");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 4);
    EXPECT_TRUE(prompts.shown.filter("Error").isEmpty()) << prompts.shown.join('\n').toStdString();

    // A missing file: the reader's box, the count stays.
    prompts.chosen = work.filePath("missing.ts");
    tab.browse()->click();
    EXPECT_EQ(prompts.shown.last(),
              "Touchstone File Error|Can not open '" + work.filePath("missing.ts") + "' file");
    EXPECT_EQ(tab.count(), 0);  // the chooser way starts from no count
}

TEST_F(DialogTest, ZvdThroughBrowseAsksForTheCount) {
    // This kind of file gives no count: the entry shows -1 and is open for typing, the left port
    // list is empty and the warning appears. isHidden() looks at the widget's own state, so the
    // check does not need a shown dialog.
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    prompts.chosen = WriteFile("m.zvd", "x");
    tab.browse()->click();
    EXPECT_EQ(tab.ports()->text(), "-1");
    EXPECT_TRUE(tab.ports()->isEnabled());
    EXPECT_EQ(tab.count(), -1);
    EXPECT_TRUE(tab.left().isEmpty());
    EXPECT_FALSE(tab.warning()->isHidden());
}

TEST_F(DialogTest, LcfOfThreeConductorsGivesSixPorts) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Welement" row="1" column="1" ports="2" mult="1*0.0254"/>)");
    DefinitionTabAccess tab = Edit(1, 1);
    // Rows of three L values mean three conductors, and two ports per conductor make 6.
    prompts.chosen = WriteFile("w.lcf",
                               "* solver\nmodel a=1 b=2 c=3 d=4 e=5\nfreq=1e9\n"
                               "L11=1 L12=2 L13=3\nL21=1 L22=2 L23=3\n");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 6);
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "5"}));
}

TEST_F(DialogTest, WelementTableGivesTwoPortsPerConductor) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Welement" row="1" column="1" ports="2" mult="1*0.0254"/>)");
    DefinitionTabAccess tab = Edit(1, 1);
    prompts.chosen = WriteFile("w.tab", "* table\n.MODEL line W MODELTYPE=TABLE N=3\n");
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 6);
    EXPECT_EQ(tab.ports()->text(), "6");

    // Enciphered: read deciphered, as the other model files are.
    prompts.chosen = work.filePath("secret.tab");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        ".model line w n=2\n", prompts.chosen, std::make_shared<harlo::DevNullLogger>(), true));
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 4);

    // More conductors than the port entry takes: no count, and the user is told.
    prompts.chosen = WriteFile("huge.tab", ".model line W N=600\n");
    // 600 conductors would need 1200 ports. The count falls to 0 and the message is logged, but
    // not as a fatal one.
    tab.browse()->click();
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(log_.filter("Failed to find port numbers in file").size(), 1);
    EXPECT_TRUE(Fatal().isEmpty()) << Fatal().join('\n').toStdString();
}

TEST_F(DialogTest, TypedPathDoesNotKeepTheOldCount) {
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    ASSERT_EQ(tab.count(), 8);
    WriteFile("nokey.ts", "[Version] 2.0\n");
    DefinitionTabAccess::Type(tab.file(), "~/nokey.ts");
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(tab.ports()->text(), "0");
    // Leaving the entry without typing reads nothing.
    WriteFile("nokey.ts", "[Number of Ports] 2\n");
    // The file now names 2 ports, so a count still at 0 shows that it was not read again.
    emit tab.file()->editingFinished();
    EXPECT_EQ(tab.count(), 0);
}

TEST_F(DialogTest, AnOpenBoxDoesNotStartTheFileChoiceAgain) {
    // A failed read opens a box, and the entry then reports its editing as finished a second time
    // while the first call is still running. The second report must not start another read, or one
    // box would lead to the next.
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    int boxes = 0;
    prompts.onBox = [&] {
        ++boxes;
        // Focus leaving the entry for the box ends its editing again.
        emit tab.file()->textEdited("x");
        emit tab.file()->editingFinished();
    };
    DefinitionTabAccess::Type(tab.file(), work.filePath("missing.cit"));
    EXPECT_EQ(boxes, 1);
}

// ---- layouts ----

TEST_F(DialogTest, JunctionCountsItsPortsFromConductorsAndSplits) {
    // Two conductors with two splits take 2 left ports plus 2 * 2 right ports, 6 together. The
    // layout becomes custom, and a row of the right list holds the ports that belong to one left
    // port.
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="IdealJunction" row="1" column="1" mult="1,1" ports="2"/>)");
    DefinitionTabAccess tab = Edit(1, 1);
    tab.conductors()->setText("2");
    tab.splits()->setText("2");
    EXPECT_EQ(tab.ports()->text(), "6");
    EXPECT_EQ(tab.left(), QStringList({"1", "2"}));
    EXPECT_EQ(tab.right(), QStringList({"3 4", "5 6"}));
    EXPECT_TRUE(tab.custom()->isChecked());
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    const QDomElement e = ElementAt(1, 1);
    EXPECT_EQ(e.attribute("mult"), "2,2");
    EXPECT_EQ(e.attribute("ports"), "6");
    // The through map keeps the rows apart with semicolons, while right_ports lists the same ports
    // flat.
    EXPECT_EQ(e.attribute("right_thrumap_ports"), "[3 4;5 6]");
    EXPECT_EQ(e.attribute("right_ports"), "[3 4 5 6]");
    EXPECT_EQ(e.attribute("filename"), "Ideal_Junction");
}

TEST_F(DialogTest, StoredTouchstoneFileDisablesTheCountEntry) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" ports="4" filename="~/pkg.s4p" port_definition="half"/>)");
    // With a stored .s4p name the count entry is locked as soon as the dialog opens, just as after
    // browsing. "half" puts the first half, 1 and 2, on the left instead of the odd ports.
    DefinitionTabAccess tab = Edit(1, 1);
    EXPECT_EQ(tab.ports()->text(), "4");
    EXPECT_FALSE(tab.ports()->isEnabled());
    EXPECT_TRUE(tab.half()->isChecked());
    EXPECT_EQ(tab.left(), QStringList({"1", "2"}));
}

// ---- port count handlers ----

TEST_F(DialogTest, ReduceAndExpandEntriesSetTheCount) {
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    // The element has 8 ports. Four kept ports give 4; an expand value of 6 then wins over them; 9
    // exceeds the original 8, so the entry is emptied and the count returns to 8; "1:3 7" means 1,
    // 2, 3 and 7, again 4.
    const struct {
        const char* reduce;
        const char* expand;
        int count;
        const char* kept;
    } cases[] = {{"[1 2 3 4]", "", 4, "[1 2 3 4]"},
                 {"[1 2 3 4]", "6", 6, "[1 2 3 4]"},
                 {"[1 9]", "", 8, ""},
                 {"1:3 7", "", 4, "1:3 7"}};
    for (const auto& c : cases) {
        log_.clear();
        tab.expand()->setText(c.expand);
        DefinitionTabAccess::Type(tab.reduce(), c.reduce);
        EXPECT_EQ(tab.count(), c.count) << c.reduce << " " << c.expand;
        EXPECT_EQ(tab.reduce()->text(), c.kept) << c.reduce;
        if (QString(c.kept).isEmpty())
            EXPECT_EQ(Fatal(), QStringList({"FATAL: Reduced port numbers could not exceed the "
                                            "original port count.\n"}));
        else
            EXPECT_TRUE(Fatal().isEmpty()) << c.reduce;
    }
    // A count entry that changes clears the skew; expand beyond the cap numbers nothing.
    tab.reduce()->clear();
    // Ten ports in the iEEE layout put the five odd ones on the left. The custom layout is
    // unavailable while this expand value is set and returns once it is emptied.
    DefinitionTabAccess::Type(tab.expand(), "10");
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "5", "7", "9"}));
    EXPECT_FALSE(tab.custom()->isEnabled());
    DefinitionTabAccess::Type(tab.expand(), "");
    EXPECT_TRUE(tab.custom()->isEnabled());
}

// ---- writing the element ----

TEST_F(DialogTest, LineLengthAndSkewForms) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Welement" row="1" column="1" ports="4" mult="1*0.0254"/>)");
    DefinitionTabAccess tab = Edit(1, 1);
    EXPECT_EQ(tab.mult()->text(), "1");
    EXPECT_EQ(tab.unit()->currentText(), "inch");
    // A line of 4 ports has two conductors, so two skew values fit. Length and skew share the unit
    // factor, 0.001 for mm; the length is put in parentheses and the skew list in brackets.
    tab.mult()->setText("5");
    tab.skew()->setText("1 2");
    tab.unit()->setCurrentText("mm");
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(ElementAt(1, 1).attribute("mult"), "(5)*0.001");
    EXPECT_EQ(ElementAt(1, 1).attribute("skew"), "[1 2]*0.001");
    tab.unit()->setCurrentText("inch");
    // A third value is too many: the entry is emptied and the apply stops. mult still carries the
    // mm factor although inch is selected, which shows that it was not written.
    tab.skew()->setText("1 2 3");
    EXPECT_FALSE(dialog_->definitionTab()->applyChanges());
    EXPECT_TRUE(tab.skew()->text().isEmpty());
    EXPECT_EQ(ElementAt(1, 1).attribute("mult"), "(5)*0.001");  // refused before any write
    // An unknown unit keeps the old length and the apply goes on.
    tab.unit()->addItem("furlong");
    tab.unit()->setCurrentText("furlong");
    log_.clear();
    EXPECT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(Fatal(), QStringList({"FATAL: Unknown unit: 'furlong'"}));
    EXPECT_EQ(ElementAt(1, 1).attribute("mult"), "(5)*0.001");
}

TEST_F(DialogTest, LumpedAndSubcircuitForms) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="LumpedRLC" row="1" column="1" ports="2" mult="series X 5"/>
<Component type="Subcircuit" row="1" column="2" ports="2" port_definition="iEEE"/>)");
    DefinitionTabAccess lumped = Edit(1, 1);
    // X is no known model letter, so the model falls back to Resistor and one ERROR line is
    // logged.
    EXPECT_EQ(lumped.model()->currentText(), "Resistor");
    EXPECT_EQ(log_.filter("ERROR").size(), 1);
    lumped.orientation()->setCurrentText("shunt");
    lumped.model()->setCurrentText("Inductor");
    lumped.value()->setText("1e-9");
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(ElementAt(1, 1).attribute("mult"), "shunt L 1e-9");
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "Lump");

    // dialog_ now belongs to this second component, so the applies below write to column 2.
    DefinitionTabAccess sub = Edit(1, 2);
    EXPECT_EQ(sub.repeats()->text(), "1");
    const struct {
        const char* typed;
        const char* written;
    } repeats[] = {{"0", "1"}, {"x", "1"}, {"3", "3"}};
    // Zero and text that is no number are written as 1.
    for (const auto& r : repeats) {
        sub.repeats()->setText(r.typed);
        ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
        EXPECT_EQ(ElementAt(1, 2).attribute("sdovel_mult"), r.written) << r.typed;
    }
    EXPECT_FALSE(ElementAt(1, 2).hasAttribute("expand_ports"));
}

TEST_F(DialogTest, RefusalsReportAndLeaveTheElementWhole) {
    OpenChannel(kSpar);
    DefinitionTabAccess tab = Edit(1, 1);
    // The whole element as text: comparing it later catches a partial write wherever it happens,
    // not just in attributes that the test names.
    const QString before = [&] {
        QString text;
        QTextStream stream(&text);
        ElementAt(1, 1).save(stream, 0);
        return text;
    }();
    const auto unchanged = [&] {
        QString text;
        QTextStream stream(&text);
        ElementAt(1, 1).save(stream, 0);
        return text == before;
    };
    tab.termination()->setCurrentText("Value");
    // A new file name is pending during the refusals, so an apply that wrote before checking would
    // change the element.
    tab.file()->setText("new.s8p");
    EXPECT_FALSE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(Fatal(), QStringList({"FATAL: Shunt Value::Shunt value can't be empty."}));
    EXPECT_TRUE(unchanged());

    log_.clear();
    tab.custom()->setChecked(true);
    tab.ports()->setText("");
    EXPECT_FALSE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(Fatal(),
              QStringList({"FATAL: Invalid Ports::Please provide valid number of ports."}));
    log_.clear();
    tab.ports()->setText("8");
    // setText() does not end the editing, so the signal is sent by hand to have the 8 ports laid
    // out.
    emit tab.ports()->editingFinished();
    QListWidget* right = tab.t->findChildren<QListWidget*>().at(1);
    // takeItem() hands the item over, so it has to be deleted here. With one right entry gone, a
    // left port lacks an output.
    delete right->takeItem(0);
    EXPECT_FALSE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(Fatal(), QStringList({"FATAL: Invalid Ports::Each input port should have atleast "
                                    "one output port."}));
    EXPECT_TRUE(unchanged());

    tab.ieee()->setChecked(true);
    tab.termination()->setCurrentText("Value");
    tab.terminationValue()->setText("50");
    tab.expand()->setText("4");
    EXPECT_FALSE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(prompts.shown.value(0),
              "Expand Ports Error|Expand ports should be greater than the number of ports.");
    EXPECT_TRUE(unchanged());
    tab.expand()->clear();
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(ElementAt(1, 1).attribute("shunt"), "50");
    EXPECT_EQ(ElementAt(1, 1).attribute("filename"), "new.s8p");
    EXPECT_EQ(ElementAt(1, 1).attribute("reduce_ports"), "[]");
}

// ---- flip ----

QString FlipChain(const char* incoming, const char* outgoing) {
    // Three components in a row; the middle one has left ports [1 3] and right ports [2 4]. A
    // port_mapping has the form [from ports;to ports], so the middle one is named in the second
    // half of the incoming mapping and in the first half of the outgoing one.
    return QString::fromLatin1(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" ports="4"/>
<Component type="Spar" row="1" column="2" ports="4" left_ports="[1 3]" right_ports="[2 4]" port_definition="custom"/>
<Component type="Spar" row="1" column="3" ports="4"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="%1"/>
<Link type="cascade" from_row="1" from_column="2" to_row="1" to_column="3" port_mapping="%2"/>)")
        .arg(QString::fromLatin1(incoming), QString::fromLatin1(outgoing));
}

TEST_F(DialogTest, FlipRemapsBothLinksOntoTheSamePorts) {
    // Held in a variable, because the pointer given to OpenChannel() points into it.
    const QByteArray chain = FlipChain("[2 4;1 3]", "[2 4;1 3]").toUtf8();
    OpenChannel(chain.constData());
    DefinitionTabAccess tab = Edit(1, 2);
    ASSERT_TRUE(tab.custom()->isChecked());
    tab.flip()->setChecked(true);
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    const QList<QDomElement> links = Elements("Link");
    // The middle component's half changes from 1 3 to 2 4 here and from 2 4 to 1 3 in the next
    // link; the neighbours' halves stay.
    EXPECT_EQ(links[0].attribute("port_mapping"), "[2 4;2 4]");
    EXPECT_EQ(links[1].attribute("port_mapping"), "[1 3;1 3]");
    const QDomElement e = ElementAt(1, 2);
    EXPECT_EQ(e.attribute("left_used_ports"), "2 4");
    EXPECT_EQ(e.attribute("right_used_ports"), "1 3");
    EXPECT_EQ(e.attribute("left_ports"), "[2 4]");
    EXPECT_EQ(e.attribute("right_ports"), "[1 3]");
    EXPECT_EQ(e.attribute("flip"), "1");
}

TEST_F(DialogTest, FlipWithOnlyOneLinkMatchingClearsBoth) {
    // The outgoing link names the right ports, the incoming one does not name the left ports.
    const QByteArray chain = FlipChain("[2 4;2 4]", "[2 4;1 3]").toUtf8();
    // One mismatch is enough to empty both mappings, even the one that fits, and no used ports are
    // recorded.
    OpenChannel(chain.constData());
    DefinitionTabAccess tab = Edit(1, 2);
    tab.flip()->setChecked(true);
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    for (const QDomElement& link : Elements("Link"))
        EXPECT_TRUE(link.attribute("port_mapping").isEmpty());
    EXPECT_FALSE(ElementAt(1, 2).hasAttribute("left_used_ports"));
}

// ---- registration with the canvas ----

TEST_F(DialogTest, DoubleClickOnAComponentOpensTheDialog) {
    OpenChannel(kSpar);
    cb_canvas::CanvasDialogMakers makers;
    cb_dialog::AddComponentDialog(makers);
    // The scene gets its dialogs through the makers, so they have to be set before the double
    // click.
    scene()->setDialogMakers(makers);
    ChannelComponent* item = ComponentAt(1, 1);
    DoubleClick(item->pos() + QPointF(25, 25));
    auto* dialog = qobject_cast<ComponentPropertyDlg*>(item->propertyDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->component(), item);
    delete dialog;
}

}  // namespace
}  // namespace dialog_test
