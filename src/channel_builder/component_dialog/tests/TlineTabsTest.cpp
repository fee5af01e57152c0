// The Stackup and Electricals tabs of a physical line over the dialog's definition document,
// and the document the dialog loads.
#include "DialogFixture.h"

#include "channel_builder/TlineDefinition.h"

#include <QImage>
#include <QTabWidget>

namespace dialog_test {
namespace {

class TlineTabsTest : public DialogTest {
protected:
    // A line whose definition file holds the given sections (the current layout).
    void OpenLine(const QString& sections) {
        // The subfolder has to exist before WriteFile() can put the definition there. The
        // component then names the same file through "~/".
        QDir().mkpath(work.filePath("My_routing_models"));
        WriteFile("My_routing_models/m1.xml",
                  QStringLiteral("<PHYSICAL_TLINE><Definition modelname=\"m1\" plot_only=\"0\"/>"
                                 "%1</PHYSICAL_TLINE>")
                      .arg(sections)
                      .toUtf8());
        OpenLineComponent("tline_definition=\"~/My_routing_models/m1.xml\"");
    }
    // Opens a channel with a single line at (1,1) and its dialog. The attributes are pasted into
    // the Component element, so they must be valid XML attribute text; an empty string leaves the
    // line without a definition file.
    void OpenLineComponent(const QString& attributes) {
        cascade_ = QStringLiteral(
                       "<Source type=\"Source\"/><Sink type=\"Sink\"/><Component "
                       "type=\"PhysicalTLine\" row=\"1\" column=\"1\" mult=\"1*0.0254\" %1/>")
                       .arg(attributes)
                       .toUtf8();
        // OpenChannel() gets a bare pointer into cascade_. As a member, the byte array keeps that
        // text alive after this function returns.
        OpenChannel(cascade_.constData());
        Edit(1, 1);
    }
    // The accessors are built anew on each call, so they follow dialog_ when a test opens another
    // dialog.
    StackUpTabAccess Stackup() const { return StackUpTabAccess(dialog_->stackUpTab()); }
    ElectricalsTabAccess Electricals() const {
        return ElectricalsTabAccess(dialog_->electricalsTab());
    }
    // Reads the document the dialog holds in memory, not the file. A missing element or attribute
    // gives an empty string, since QDom hands back a null element instead of failing.
    QString Value(const char* element, const char* name) const {
        return dialog_->definitionDocument().documentElement().firstChildElement(element).attribute(
            name);
    }
    QByteArray cascade_;
};

// Without a definition file the dialog starts from a default document, and the tabs show the
// values of that document.
TEST_F(TlineTabsTest, LineDialogHasItsTabsAndANewDefinitionHasTheDefaults) {
    OpenLineComponent(QString());
    QTabWidget* tabs = dialog_->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "Stackup");
    EXPECT_EQ(tabs->tabText(2), "Electricals");
    EXPECT_EQ(Value("Settings", "freq_start"), "1.258925");
    EXPECT_EQ(Value("Electricals", "conductivity"), "58000000");
    // The length is no fixed default: it is the mult attribute that OpenLineComponent() gives the
    // line.
    EXPECT_EQ(Value("Definition", "tline_length"), "1*0.0254");
    EXPECT_EQ(Electricals().conductivity()->text(), "58000000");
    EXPECT_EQ(Stackup().plating()->text(), "1.33");
    // Ctrl+R shows and hides the Result tab as the last one.
    dialog_->onRestulTabVisibilityToggle();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(3), "Result");
    dialog_->onRestulTabVisibilityToggle();
    EXPECT_EQ(tabs->count(), 3);

    // Each tab draws something.
    dialog_->resize(760, 600);
    dialog_->show();
    // Grabbing waits until the window is on screen, so that the pages have their final size and
    // layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    // Starts at 1 to leave out the definition page at index 0.
    for (int i = 1; i < 3; ++i) {
        tabs->setCurrentIndex(i);
        const QImage image = tabs->currentWidget()->grab().toImage();
        int differing = 0;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                if (image.pixel(x, y) != image.pixel(0, 0)) ++differing;
        // Samples every fifth pixel against the top-left one. An empty page would count 0, and the
        // index in the message tells which tab failed.
        EXPECT_GT(differing, 200) << i;
    }
    EXPECT_FALSE(Stackup().picture()->pixmap(Qt::ReturnByValue).isNull());
}

// The three ways to fail each have their own text: no file, XML that breaks off, and XML with the
// wrong root. In each case the dialog still opens, with a null document and empty entries.
TEST_F(TlineTabsTest, RefusedDefinitionFilesAreShownAndLeaveEmptyEntries) {
    const struct {
        const char* content;  // null: no file
        const char* text;
    } cases[] = {{nullptr, "Can not open tline definition file for reading!"},
                 {"<PHYSICAL_TLINE><Stackup>", "Bad input. Check your tline definition file."},
                 {"<DOVEL/>", "Not an Physical tline definition file"}};
    for (const auto& c : cases) {
        // Removed in every round so that the case without a file never finds content written by
        // another case, whatever their order.
        QFile::remove(work.filePath("bad.xml"));
        if (c.content) WriteFile("bad.xml", c.content);
        // Cleared so that the comparison below sees the prompts of this round alone.
        prompts.shown.clear();
        OpenLineComponent("tline_definition=\"~/bad.xml\"");
        EXPECT_EQ(prompts.shown, QStringList{QStringLiteral("Input File Error|") + c.text});
        EXPECT_TRUE(dialog_->definitionDocument().documentElement().isNull());
        EXPECT_TRUE(Stackup().plating()->text().isEmpty());
        EXPECT_TRUE(Electricals().conductivity()->text().isEmpty());
    }
}

// Switches through all four designs and checks which entries, labels, picture and badge belong to
// each.
TEST_F(TlineTabsTest, EachDesignShowsItsOwnEntries) {
    OpenLine(
        QStringLiteral("<Settings/><Stackup stackup_type=\"df-sl\" prepreg_h=\"7\" sm_beside=\"2\" "
                       "trace_height=\"1.4\"/><Traces dsl_offset=\"-3\"/>"));
    const StackUpTabAccess tab = Stackup();
    ChannelComponent* item = ComponentAt(1, 1);
    // The order of the rows matters for the badge: design 2 follows 1 and still shows the
    // microstrip badge, and design 3 follows 0 and still shows the stripline one. The layer height
    // reads sm_beside (2) for the microstrip and prepreg_h (7) for the others.
    const struct {
        int design;
        bool traceDielectric;  // trace ER and TanD
        bool offset;
        bool microstrip;  // plating, mask above, coefficients
        const char* upper;
        const char* lower;
        const char* layerHeight;
        const char* badge;
    } cases[] = {
        {1, false, false, true, "Solder Mask", "h1", "2", ":/images/microstrip.svg"},
        {2, true, true, false, "h2(prepreg)", "h1(core)", "7", ":/images/microstrip.svg"},
        {0, true, false, false, "h2(prepreg)", "h1(core)", "7", ":/images/stripline.svg"},
        {3, true, true, false, "h2(prepreg)", "h1(core)", "7", ":/images/stripline.svg"},
    };
    // The file says df-sl, which is index 0. The loop starts with design 1, so its first round is
    // a real change of the combo.
    ASSERT_EQ(tab.design()->currentIndex(), 0);
    for (const auto& c : cases) {
        tab.layerHeight()->setText("typed");  // switching shows the document again
        tab.design()->setCurrentIndex(c.design);
        // isHidden() reports what the tab itself has set. isVisible() would also be false for a
        // child of a dialog that is not on screen.
        EXPECT_EQ(!tab.traceEr()->isHidden(), c.traceDielectric) << c.design;
        EXPECT_EQ(!tab.traceTand()->isHidden(), c.traceDielectric) << c.design;
        EXPECT_EQ(!tab.offset()->isHidden(), c.offset) << c.design;
        for (QLineEdit* e : {tab.plating(), tab.maskAbove(), tab.upperCoeff(), tab.lowerCoeff()})
            EXPECT_EQ(!e->isHidden(), c.microstrip) << c.design;
        EXPECT_EQ(tab.upperLabel()->text(), c.upper);
        EXPECT_EQ(tab.lowerLabel()->text(), c.lower);
        EXPECT_EQ(tab.layerHeight()->text(), c.layerHeight) << c.design;
        EXPECT_EQ(tab.traceHeight()->text(), "1.4");
        // The DSL designs keep whatever badge the component had.
        EXPECT_EQ(item->badgePath(), c.badge) << c.design;
        EXPECT_FALSE(tab.picture()->pixmap(Qt::ReturnByValue).isNull()) << c.design;
    }
    EXPECT_EQ(tab.offset()->text(), "-3");
}

// The layer entries serve two sets of attributes. In the microstrip design they go to sm_beside
// and sm_er, and the prepreg values in the document must survive the apply.
TEST_F(TlineTabsTest, MicrostripApplyWritesTheMaskRowAndLeavesThePrepregAlone) {
    OpenLine(QStringLiteral(
        "<Settings stackup_units=\"um\"/><Stackup stackup_type=\"df-sl\" prepreg_h=\"7\" "
        "prepreg_er=\"4.1\" prepreg_tand=\"0.01\" trace_er=\"3.3\" trace_height=\"%A%\"/>"
        "<Traces TW=\"5\"/>"));
    const StackUpTabAccess tab = Stackup();
    EXPECT_EQ(tab.units()->currentText(), "um");
    // The design is chosen before anything is typed, because switching fills the entries from the
    // document and would wipe typed text.
    tab.design()->setCurrentIndex(1);
    tab.layerHeight()->setText("3");
    tab.layerEr()->setText("3.5");
    tab.tw()->setText("6");
    ASSERT_TRUE(dialog_->stackUpTab()->applyChanges());
    // Only the first three rows change. The rest must come out as they went in, including
    // trace_er, which this design hides, and trace_height, whose %A% is kept as text.
    const struct {
        const char* name;
        const char* value;
    } stackup[] = {{"stackup_type", "df-us"}, {"sm_beside", "3"},     {"sm_er", "3.5"},
                   {"prepreg_h", "7"},        {"prepreg_er", "4.1"},  {"prepreg_tand", "0.01"},
                   {"trace_er", "3.3"},       {"trace_height", "%A%"}};
    for (const auto& s : stackup) EXPECT_EQ(Value("Stackup", s.name), s.value) << s.name;
    EXPECT_EQ(Value("Traces", "TW"), "6");
    EXPECT_EQ(Value("Settings", "stackup_units"), "um");
    EXPECT_EQ(ElementAt(1, 1).attribute("model_property"), "Microstrip");

    // A design the tab does not know leaves the combo where it was; apply writes the shown one.
    tab.design()->setCurrentIndex(3);
    // Changes the document behind the tab's back. Design 3 was selected just before so that a
    // combo falling back to index 0 would be noticed.
    dialog_->definitionDocument().documentElement().firstChildElement("Stackup").setAttribute(
        "stackup_type", "df-other");
    dialog_->stackUpTab()->loadValuesToWidgets();
    EXPECT_EQ(tab.design()->currentIndex(), 3);
    ASSERT_TRUE(dialog_->stackUpTab()->applyChanges());
    // Applying replaces the unknown type with that of the design on show.
    EXPECT_EQ(Value("Stackup", "stackup_type"), "df-dslcore");
    EXPECT_EQ(ElementAt(1, 1).attribute("model_property"), "Stripline");
}

// An older definition has one roughness_level in Electricals. The tab spreads it over its five
// surface entries, and applying stores it in the newer form.
TEST_F(TlineTabsTest, OldRoughnessBecomesOneValuePerSurface) {
    OpenLine(
        QStringLiteral("<Settings freq_for_impedance=\"1\"/><Traces/>"
                       "<Electricals roughness_level=\"3\" ref_freq=\"2\"/>"));
    const ElectricalsTabAccess tab = Electricals();
    // Both frequencies are present in the file, and ref_freq from Electricals wins over
    // freq_for_impedance (1) from Settings.
    EXPECT_EQ(tab.refFreq()->text(), "2");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tab.roughness()[i]->text(), "3");
        EXPECT_EQ(tab.spheres()[i]->text(), "Spheres: 56.444");  // 3 x 3.222 + 46.778
    }
    // Leaving an entry relabels its sphere.
    DefinitionTabAccess::Type(tab.roughness()[1], "5.5");
    // 5.5 x 3.222 + 46.778 = 17.721 + 46.778 = 64.499.
    EXPECT_EQ(tab.spheres()[1]->text(), "Spheres: 64.499");
    // An empty entry gives an empty label, not the 46.778 that a roughness of 0 would give.
    DefinitionTabAccess::Type(tab.roughness()[1], "");
    EXPECT_EQ(tab.spheres()[1]->text(), "");
    // Puts the second surface back to 3, so that the five values applied are equal again.
    tab.roughness()[1]->setText("3");

    ASSERT_TRUE(dialog_->electricalsTab()->applyChanges());
    // The list is stored in Autotune with one value per surface, while the single value was read
    // from Electricals.
    EXPECT_EQ(Value("Autotune", "roughness_level"), "3,3,3,3,3");
    EXPECT_EQ(Value("Traces", "use_edge_SR"), "enable");
    // The SR attributes in Traces differ (1 and 5) although all five roughness values are 3, so
    // they do not hold roughness values.
    EXPECT_EQ(Value("Traces", "bottom_SR"), "1");
    EXPECT_EQ(Value("Traces", "top_plane_SR"), "5");
    // The old attribute has to go once the list is stored, or the document would hold the
    // roughness in two places. The other Electricals values stay.
    EXPECT_FALSE(dialog_->definitionDocument()
                     .documentElement()
                     .firstChildElement("Electricals")
                     .hasAttribute("roughness_level"));
    EXPECT_EQ(Value("Electricals", "ref_freq"), "2");
}

}  // namespace
}  // namespace dialog_test
