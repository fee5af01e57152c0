// The transmission-line definition document: defaults, the older layout, the upgrade, the
// plating fix-up, refused files and the roughness forms.
#include "channel_builder/TlineDefinition.h"
#include "channel_builder/tests/support/ChannelFixtures.h"

namespace cb_data {
namespace {

using cb_test::Document;
using cb_test::WriteFile;

// Loads definitions through a real file and reads single attributes back. The lookups go by
// element name directly below the root, the only depth these tests inspect.
class TlineDocumentTest : public cb_test::ChannelTest {
protected:
    // Loads the XML text as a file; `mult` is the component's.
    QDomDocument Load(const QString& xml, const QString& mult = QStringLiteral("2*0.0254")) {
        // Each load overwrites the same file, so a test can load several variants in turn without
        // one affecting the next.
        const QString path = Path("line.xml");
        EXPECT_TRUE(WriteFile(path, xml.toUtf8()));
        QDomDocument document;
        // An ASSERT cannot be used here because it returns without a value. After a failed load
        // the document is still returned, and the checks of the caller fail as well.
        EXPECT_EQ(LoadTlineDefinition(document, path, mult, log_), TlineLoadResult::Loaded);
        return document;
    }
    // An absent element or attribute reads as an empty string, the same as one that is present but
    // empty. Where the difference matters, the tests use Has.
    static QString Value(const QDomDocument& document, const char* element, const char* name) {
        return document.documentElement().firstChildElement(element).attribute(name);
    }
    static bool Has(const QDomDocument& document, const char* element, const char* name) {
        return document.documentElement().firstChildElement(element).hasAttribute(name);
    }
};

TEST_F(TlineDocumentTest, NewDefinitionCarriesTheDefaultsInSectionOrder) {
    QDomDocument document;
    // An empty path asks for a new document instead of a file. The third argument becomes
    // tline_length as written: "(5)*0.0254" is stored as text and not evaluated.
    ASSERT_EQ(LoadTlineDefinition(document, QString(), "(5)*0.0254", log_),
              TlineLoadResult::Loaded);
    QStringList sections;
    // Walks the direct children of the root, so a missing, extra or reordered section shows up in
    // the comparison.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        sections << e.tagName();
    EXPECT_EQ(sections, (QStringList{"Definition", "Settings", "Stackup", "Traces", "Electricals",
                                     "Autotune", "Library", "Results"}));
    EXPECT_EQ(document.documentElement().tagName(), "PHYSICAL_TLINE");
    const struct {
        const char* element;
        const char* name;
        const char* value;
    } expected[] = {
        {"Definition", "modelname", ""},
        {"Definition", "filetype", "tab"},
        {"Definition", "tline_length", "(5)*0.0254"},
        {"Definition", "plot_only", "0"},
        {"Settings", "freq_start", "1.258925"},
        {"Settings", "freq_end", "100e9"},
        {"Settings", "step_scale", "log"},
        {"Settings", "num_pts", "111"},
        {"Settings", "stackup_units", "mil"},
        {"Settings", "conductors", "6"},
        {"Settings", "freq_for_loss_per_inch", "4"},
        {"Settings", "freq_for_impedance", "1"},
        {"Settings", "powerplanemult", "3"},
        {"Settings", "solder_mask_upper_coeff", "1"},
        {"Settings", "solder_mask_lower_coeff", "2"},
        {"Settings", "hilbert_oversample", "100"},
        {"Settings", "GCFREQDIV", "10"},
        {"Settings", "plot_enable", "disable"},
        {"Settings", "cleanup_orla", "1"},
        {"Settings", "victim_conductor", ""},
        {"Stackup", "planeref", "gnd"},
        {"Stackup", "plating_height", "1.33"},
        {"Traces", "etch_factor", "0.3"},
        {"Electricals", "roughness_level", "5.5"},
        {"Electricals", "ref_freq", "1"},
        {"Electricals", "conductivity", "58000000"},
        {"Autotune", "autotune", "none"},
        {"Autotune", "h_sigma_pcb", "0.11875"},
        {"Autotune", "t_sigma_pkg", "1.25"},
    };
    for (const auto& e : expected) {
        // Presence is checked separately, because modelname and victim_conductor are expected to
        // be empty and an absent attribute would compare equal.
        EXPECT_TRUE(Has(document, e.element, e.name)) << e.name;
        EXPECT_EQ(Value(document, e.element, e.name), e.value) << e.name;
    }
    // Created only by the upgrade or by the Electricals tab.
    EXPECT_FALSE(Has(document, "Definition", "length"));
    EXPECT_FALSE(Has(document, "Traces", "use_edge_SR"));
    EXPECT_FALSE(Has(document, "Autotune", "roughness_level"));
}

TEST_F(TlineDocumentTest, OlderLayoutIsMappedByItsStackupDesign) {
    // In this layout the frequency range, the number of points and the conductor count sit on
    // Definition, and the stackup is described by a design name in words. The placeholder takes
    // that name.
    const QString legacy = QStringLiteral(
        "<PHYSICAL_TLINE><Definition conductors=\"4\" model_property=\"old\" "
        "frequency_begin=\"10\" number_of_points=\"50\" orla_output=\"/o\"/>"
        "<Stackup stack_up_design=\"%1\" trace_thickness_height=\"1.2\" "
        "microstrip_trace_thickness_height=\"2.4\" h2_er=\"3.9\" h2_tanD=\"0.02\" h2_height=\"5\" "
        "h1_height=\"6\" TW=\"4\" linear_units=\"um\" plating_height=\"\"/>"
        "<Electricals surface_roughness_level=\"2\" freq_impedance_calc=\"2\"/>"
        "<Extra keep=\"no\"/></PHYSICAL_TLINE>");
    // The design decides the stackup type and also which of two heights is used. A stripline takes
    // trace_thickness_height, 1.2, and a microstrip takes microstrip_trace_thickness_height, 2.4.
    const struct {
        const char* design;
        const char* type;
        const char* traceHeight;
    } cases[] = {{"Stripline differential", "df-sl", "1.2"}, {"Microstrip", "df-us", "2.4"}};
    for (const auto& c : cases) {
        const QDomDocument document = Load(legacy.arg(c.design));
        EXPECT_EQ(Value(document, "Stackup", "stackup_type"), c.type) << c.design;
        EXPECT_EQ(Value(document, "Stackup", "trace_height"), c.traceHeight) << c.design;
        // h2 fills both the solder-mask row and the prepreg row.
        EXPECT_EQ(Value(document, "Stackup", "sm_er"), "3.9");
        EXPECT_EQ(Value(document, "Stackup", "prepreg_er"), "3.9");
        EXPECT_EQ(Value(document, "Stackup", "prepreg_h"), "5");
        EXPECT_EQ(Value(document, "Stackup", "core_h"), "6");
        EXPECT_EQ(Value(document, "Traces", "TW"), "4");
        EXPECT_EQ(Value(document, "Definition", "modelname"), "old");
        EXPECT_EQ(Value(document, "Definition", "Orla_output"), "/o");
        // The old text carries no length, so the value handed in for the component is used.
        EXPECT_EQ(Value(document, "Definition", "tline_length"), "2*0.0254");
        // The count is moved rather than copied: Definition loses it and Settings has it.
        EXPECT_FALSE(Has(document, "Definition", "conductors"));
        EXPECT_EQ(Value(document, "Settings", "conductors"), "4");
        EXPECT_EQ(Value(document, "Settings", "freq_start"), "10");
        EXPECT_EQ(Value(document, "Settings", "num_pts"), "50");
        EXPECT_EQ(Value(document, "Settings", "stackup_units"), "um");
        EXPECT_EQ(Value(document, "Settings", "freq_for_impedance"), "2");
        EXPECT_EQ(Value(document, "Electricals", "roughness_level"), "2");
        // A missing legacy value is empty, not the default of a new document.
        EXPECT_EQ(Value(document, "Settings", "freq_end"), "");
        EXPECT_EQ(Value(document, "Electricals", "conductivity"), "");
        // Values without a legacy source take the new document's.
        EXPECT_EQ(Value(document, "Settings", "step_scale"), "log");
        EXPECT_EQ(Value(document, "Autotune", "w_sigma_pcb"), "0.2625");
        // The empty plating height becomes 0; anything else of the old file is dropped.
        EXPECT_EQ(Value(document, "Stackup", "plating_height"), "0");
        EXPECT_TRUE(document.documentElement().firstChildElement("Extra").isNull());
    }
}

TEST_F(TlineDocumentTest, DocumentWithoutPlotOnlyGetsTheNewerToolSettings) {
    // The same text serves both halves of the test. The placeholder is empty at first and later
    // holds plot_only, whose presence alone decides whether the upgrade runs.
    const QString xml = QStringLiteral(
        "<PHYSICAL_TLINE><Definition modelname=\"m\" %1 "
        "transmission_line_length_units=\"mil\"/><Settings victim_conductor=\"3 4\" "
        "crosstalk_ports_se=\"1\" cleanup_orla=\"0\"/><Traces w_array=\"1\"/>"
        "<Autotune w_sigma_pcb=\"9\" target=\"t\"/></PHYSICAL_TLINE>");
    QDomDocument upgraded = Load(xml.arg(""));
    EXPECT_EQ(Value(upgraded, "Definition", "plot_only"), "0");
    EXPECT_TRUE(Has(upgraded, "Definition", "length"));
    // The upgrade overwrites values the file did set: the victims "3 4" become empty, cleanup_orla
    // goes from 0 to 1 and w_sigma_pcb from 9 to its default 0.2625.
    EXPECT_EQ(Value(upgraded, "Settings", "victim_conductor"), "");
    EXPECT_EQ(Value(upgraded, "Settings", "cleanup_orla"), "1");
    EXPECT_FALSE(Has(upgraded, "Settings", "crosstalk_ports_se"));
    EXPECT_EQ(Value(upgraded, "Traces", "w_array"), "");
    EXPECT_EQ(Value(upgraded, "Autotune", "w_sigma_pcb"), "0.2625");
    // Not all of Autotune is reset, since target keeps the value from the file.
    EXPECT_EQ(Value(upgraded, "Autotune", "target"), "t");
    EXPECT_EQ(Value(upgraded, "Definition", "tline_length"), "2*0.0254");
    // The units attribute is dropped, and the length comes from the component instead.
    EXPECT_FALSE(Has(upgraded, "Definition", "transmission_line_length_units"));

    // With plot_only present, even as "1", the same values stay as the file has them and no length
    // attribute is added.
    QDomDocument current = Load(xml.arg("plot_only=\"1\""));
    EXPECT_EQ(Value(current, "Definition", "plot_only"), "1");
    EXPECT_EQ(Value(current, "Settings", "victim_conductor"), "3 4");
    EXPECT_EQ(Value(current, "Autotune", "w_sigma_pcb"), "9");
    EXPECT_FALSE(Has(current, "Definition", "length"));
}

// An older file gives one height and a coefficient for the plated share of it. Loading turns them
// into two heights that add up to the original, and only for the microstrip type.
TEST_F(TlineDocumentTest, PlatingCoefficientSplitsTheMicrostripTraceHeight) {
    const QString xml = QStringLiteral(
        "<PHYSICAL_TLINE><Definition plot_only=\"0\"/><Settings platingcoef=\"%1\"/>"
        "<Stackup stackup_type=\"%2\" trace_height=\"%3\"/></PHYSICAL_TLINE>");
    // A coefficient of 0 counts as illegal, just like text. With a height of 2 both fall back to
    // 0.7, so plating is 2 x 0.7 = 1.40 and the trace keeps 0.3 x 2 = 0.60. With the fallback
    // height 1.9 and a coefficient of 0.5, both halves are 0.95.
    const struct {
        const char* coefficient;
        const char* type;
        const char* height;
        const char* plating;  // null: the heights stay and platingcoef is kept
        const char* trace;
        bool warned;
    } cases[] = {
        {"0.25", "df-us", "2", "0.50", "1.50", false},  // 2 x 0.25, (1 - 0.25) x 2
        {"0.25", "df-sl", "2", nullptr, nullptr, false},
        {"abc", "df-us", "2", "1.40", "0.60", true},  // 0.7 in place of the bad coefficient
        {"0", "df-us", "2", "1.40", "0.60", true},
        {"0.5", "df-us", "x", "0.95", "0.95", true},  // 1.9 in place of the bad height
    };
    for (const auto& c : cases) {
        // The warnings are counted per case, so those of the previous one must be gone.
        lines_.clear();
        const QDomDocument document = Load(xml.arg(c.coefficient, c.type, c.height));
        // For a stripline the coefficient has no effect. It stays in Settings, and no plating
        // height is created from it.
        if (!c.plating) {
            EXPECT_EQ(Value(document, "Settings", "platingcoef"), c.coefficient);
            EXPECT_EQ(Value(document, "Stackup", "trace_height"), c.height);
            EXPECT_FALSE(Has(document, "Stackup", "plating_height"));
            continue;
        }
        EXPECT_EQ(Value(document, "Stackup", "plating_height"), c.plating) << c.coefficient;
        EXPECT_EQ(Value(document, "Stackup", "trace_height"), c.trace) << c.coefficient;
        // The coefficient must go once it has been applied. If it were saved along with the new
        // heights, the next load would split the reduced trace height, such as 1.50, again.
        EXPECT_FALSE(Has(document, "Settings", "platingcoef"));
        EXPECT_EQ(lines_.filter("WARNING: ").size(), c.warned ? 1 : 0) << c.coefficient;
    }
    // The case with the bad height runs last, so its warning is still in the log after the loop.
    EXPECT_TRUE(Logged(
        "WARNING: The trace_height attribute is present, but with illegal value, setting default "
        "value =  1.9.Please review and fix 'Plating Thickness' and 'Trace height'!\n"));
    // The coefficient warnings were cleared inside the loop, so one such load is repeated to
    // compare the full text.
    lines_.clear();
    Load(xml.arg("abc", "df-us", "2"));
    EXPECT_TRUE(Logged(
        "WARNING: The platingcoef attribute is present, but with illegal value, setting default "
        "value =  0.7. Please review and fix 'Plating Thickness' and 'Trace height' !\n"));
}

TEST_F(TlineDocumentTest, PlatingHeightMovesFromSettingsToStackup) {
    const QDomDocument moved = Load(
        "<PHYSICAL_TLINE><Definition plot_only=\"0\"/><Settings plating_height=\"2.1\"/>"
        "<Stackup/></PHYSICAL_TLINE>");
    // The value is moved, not copied. Leaving it in both places would allow the two to disagree
    // later.
    EXPECT_EQ(Value(moved, "Stackup", "plating_height"), "2.1");
    EXPECT_FALSE(Has(moved, "Settings", "plating_height"));
    // Without a Stackup the value is kept where it is rather than lost.
    const QDomDocument kept = Load(
        "<PHYSICAL_TLINE><Definition plot_only=\"0\"/><Settings plating_height=\"2.1\"/>"
        "</PHYSICAL_TLINE>");
    EXPECT_EQ(Value(kept, "Settings", "plating_height"), "2.1");
}

// The three results separate a file that cannot be opened, text that is not well-formed, and
// well-formed XML with a foreign root element.
TEST_F(TlineDocumentTest, RefusedFilesLeaveAnEmptyDocumentAndSayWhy) {
    const struct {
        const char* content;  // null: no file
        TlineLoadResult result;
        const char* text;
    } cases[] = {
        {nullptr, TlineLoadResult::CannotOpen, "Can not open tline definition file for reading!"},
        {"<PHYSICAL_TLINE><Definition>", TlineLoadResult::BadXml,
         "Bad input. Check your tline definition file."},
        {"<DOVEL/>", TlineLoadResult::NotDefinition, "Not an Physical tline definition file"},
    };
    for (const auto& c : cases) {
        const QString path = Path("refused.xml");
        // The first case needs the file to be absent, even if an earlier run left one. Removing a
        // file that does not exist merely returns false.
        QFile::remove(path);
        if (c.content) {
            ASSERT_TRUE(WriteFile(path, c.content));
        }
        // The document starts with content, so finding it empty afterwards shows that a refusal
        // clears it instead of leaving the previous definition in place.
        QDomDocument document = Document("<PHYSICAL_TLINE/>");
        EXPECT_EQ(LoadTlineDefinition(document, path, "1", log_), c.result);
        EXPECT_TRUE(document.documentElement().isNull()) << c.text;
        // The text for the user comes from the result alone, so a caller needs to keep only that
        // value.
        EXPECT_EQ(TlineLoadErrorText(c.result), c.text);
    }
}

// The old form has one level for the whole line, in Electricals. The newer one keeps a list in
// Autotune, and the attributes in Traces give the position of each surface in that list, counted
// from 1.
TEST_F(TlineDocumentTest, RoughnessReadsBothFormsAndWritesThePerSurfaceForm) {
    // The levels come in the order bottom, top, right and left, bottom plane, top plane. Without
    // position attributes each surface takes its own place, so "1,2" fills the first two and the
    // rest show 5.5. With bottom_SR 3 and top_SR 1 the list a to e gives c and a, while the others
    // keep places 3, 4 and 5. With neither form present all the levels are empty.
    const struct {
        const char* xml;
        QStringList levels;
    } cases[] = {
        {"<T><Electricals roughness_level=\"3\"/></T>", {"3", "3", "3", "3", "3"}},
        {"<T><Traces use_edge_SR=\"enable\"/><Autotune roughness_level=\"1,2\"/></T>",
         {"1", "2", "5.5", "5.5", "5.5"}},
        {"<T><Traces use_edge_SR=\"enable\" bottom_SR=\"3\" top_SR=\"1\"/>"
         "<Autotune roughness_level=\"a,b,c,d,e\"/></T>",
         {"c", "a", "c", "d", "e"}},
        // Hand-edited positions outside the list show the default.
        {"<T><Traces use_edge_SR=\"enable\" bottom_SR=\"9\" top_SR=\"0\" right_left_SR=\"x\"/>"
         "<Autotune roughness_level=\"a,b,c,d,e\"/></T>",
         {"5.5", "5.5", "5.5", "d", "e"}},
        {"<T/>", {"", "", "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoughnessLevels(Document(c.xml).documentElement()), c.levels) << c.xml;

    QDomDocument old = Document("<T><Electricals roughness_level=\"3\"/></T>");
    // An element is a handle on the shared tree, so writing through it changes the document.
    // Reading the levels first matters, because the write removes the attribute they come from.
    WriteRoughnessLevels(old.documentElement(), RoughnessLevels(old.documentElement()));
    const QDomElement root = old.documentElement();
    // Autotune and Traces did not exist in this document, so writing has to create both.
    EXPECT_EQ(root.firstChildElement("Autotune").attribute("roughness_level"), "3,3,3,3,3");
    const QDomElement traces = root.firstChildElement("Traces");
    EXPECT_EQ(traces.attribute("use_edge_SR"), "enable");
    // Same order as the levels, so the surface at index i is written with position i + 1.
    const char* positions[] = {"bottom_SR", "top_SR", "right_left_SR", "bottom_plane_SR",
                               "top_plane_SR"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(traces.attribute(positions[i]), QString::number(i + 1)) << positions[i];
    // With both forms present the single level could contradict the list, so the old attribute
    // goes.
    EXPECT_FALSE(root.firstChildElement("Electricals").hasAttribute("roughness_level"));
    // Reading the new form back gives the levels of the old one, so the conversion loses nothing.
    EXPECT_EQ(RoughnessLevels(root), (QStringList{"3", "3", "3", "3", "3"}));
}

TEST(TlineDocument, SphereLabelsAndVictimConductors) {
    // The label is the level x 3.222 + 46.778 with three decimals: 3 gives 9.666 + 46.778 =
    // 56.444. Text that is no number counts as 0, but an empty level gives an empty label.
    // Negative levels are accepted, and -14.5 still leaves 0.059.
    const struct {
        const char* level;
        const char* label;
    } spheres[] = {{"5.5", "Spheres: 64.499"},  // 5.5 x 3.222 + 46.778
                   {"0", "Spheres: 46.778"},
                   {"-14.5", "Spheres: 0.059"},
                   {"3", "Spheres: 56.444"},
                   {"abc", "Spheres: 46.778"},
                   {"", ""}};
    for (const auto& s : spheres) EXPECT_EQ(SphereLabelText(s.level), s.label) << s.level;

    // Three conductors give the pair "1 2", four and six give "3 4". An empty or non-numeric count
    // falls back to "1 2".
    const struct {
        const char* conductors;
        const char* victims;
    } victims[] = {{"3", "1 2"}, {"4", "3 4"}, {"6", "3 4"}, {"x", "1 2"}, {"", "1 2"}};
    for (const auto& v : victims)
        EXPECT_EQ(VictimConductors(v.conductors), v.victims) << v.conductors;
}

}  // namespace
}  // namespace cb_data
