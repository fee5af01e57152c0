/*
 * Brings a transmission-line definition, whether new, of the older layout or of the current one,
 * into a single XML layout that the rest of the code can rely on. LoadTlineDefinition reads and
 * checks the file, then NormaliseTlineDefinition rebuilds the tree where needed, adds newer
 * settings, sets the length and moves plating values to their present place. The attribute table
 * drives both the rebuilding and the upgrade, so a new attribute starts there. The remaining
 * functions look up stackup designs and translate roughness and conductor values for display and
 * storage. State lives in the caller's document, which is changed in place.
 */
#include "channel_builder/TlineDefinition.h"

#include "channel_builder/ComponentPortRules.h"

namespace cb_data {
namespace {

// The tag that a rebuilt document gets and that loading insists on, so changing it turns away
// existing files.
const char kRoot[] = "PHYSICAL_TLINE";
// The order here is the order of the sections in a rebuilt document. Each element named in
// kAttributes has to appear in this list too, otherwise its attributes are set on a null element
// and vanish without a message. Library and Results are created without attributes.
const char* const kSections[] = {"Definition",  "Settings", "Stackup", "Traces",
                                 "Electricals", "Autotune", "Library", "Results"};

// One attribute of a definition: its value in a new document and, for a file of the older
// layout, where it comes from (no legacy source: the new value is used there too).
struct Attribute {
    const char* element;
    const char* name;
    const char* fresh;
    // Left null by the three-value rows below, which marks an attribute that the older layout has
    // no counterpart for.
    const char* legacyElement = nullptr;
    const char* legacyName = nullptr;
};

// `tline_length`, `stackup_type` and `trace_height` of a legacy file are set apart.
const Attribute kAttributes[] = {
    {"Definition", "modelname", "", "Definition", "model_property"},
    {"Definition", "Orla_output", "", "Definition", "orla_output"},
    {"Definition", "filetype", "tab"},
    {"Definition", "tline_length", ""},
    {"Definition", "exepath", ""},
    {"Definition", "single_Z_calc", "0"},
    {"Definition", "model_length_unit", ""},
    {"Definition", "plot_only", "0"},
    {"Definition", "xls_sheet", ""},
    {"Settings", "freq_start", "1.258925", "Definition", "frequency_begin"},
    {"Settings", "freq_end", "100e9", "Definition", "frequency_end"},
    {"Settings", "step_scale", "log"},
    {"Settings", "num_pts", "111", "Definition", "number_of_points"},
    {"Settings", "stackup_units", "mil", "Stackup", "linear_units"},
    {"Settings", "conductors", "6", "Definition", "conductors"},
    {"Settings", "freq_for_loss_per_inch", "4", "Electricals", "freq_for_loss_per_inch"},
    {"Settings", "freq_for_impedance", "1", "Electricals", "freq_impedance_calc"},
    {"Settings", "powerplanemult", "3"},
    {"Settings", "solder_mask_upper_coeff", "1", "Stackup", "solder_mask_upper_coeff"},
    {"Settings", "solder_mask_lower_coeff", "2", "Stackup", "solder_mask_lower_coeff"},
    {"Settings", "hilbert_oversample", "100"},
    {"Settings", "GCFREQDIV", "10"},
    {"Settings", "meas_xtalk_freq", "4"},
    {"Settings", "plot_enable", "disable"},
    {"Settings", "spar_freq_style", ""},
    {"Settings", "spar_freq_start", ""},
    {"Settings", "spar_freq_end", ""},
    {"Settings", "spar_freq_points", ""},
    {"Settings", "cleanup_orla", "1"},
    {"Settings", "victim_conductor", ""},
    {"Stackup", "stackup_type", ""},
    {"Stackup", "sm_beside", "", "Stackup", "solder_mask_height"},
    {"Stackup", "sm_er", "", "Stackup", "h2_er"},
    {"Stackup", "sm_tand", "", "Stackup", "h2_tanD"},
    {"Stackup", "sm_above", "", "Stackup", "solder_mask_on_top_of_trace"},
    {"Stackup", "core_h", "", "Stackup", "h1_height"},
    {"Stackup", "core_er", "", "Stackup", "h1_er"},
    {"Stackup", "core_tand", "", "Stackup", "h1_tanD"},
    {"Stackup", "trace_height", ""},
    {"Stackup", "trace_er", "", "Stackup", "trace_er"},
    {"Stackup", "trace_tand", "", "Stackup", "trace_tanD"},
    {"Stackup", "prepreg_h", "", "Stackup", "h2_height"},
    {"Stackup", "prepreg_er", "", "Stackup", "h2_er"},
    {"Stackup", "prepreg_tand", "", "Stackup", "h2_tanD"},
    {"Stackup", "planeref", "gnd"},
    {"Stackup", "plating_height", "1.33", "Stackup", "plating_height"},
    {"Traces", "TW", "", "Stackup", "TW"},
    {"Traces", "TS", "", "Stackup", "TS"},
    {"Traces", "D", "", "Stackup", "D"},
    {"Traces", "dsl_offset", ""},
    {"Traces", "TW_DQ", ""},
    {"Traces", "TS_DQ", ""},
    {"Traces", "TS_byte2byte", ""},
    {"Traces", "TS_byte2dqs", ""},
    {"Traces", "TW_DQS", ""},
    {"Traces", "TS_DQS", ""},
    {"Traces", "TS_track2track", ""},
    {"Traces", "etch_factor", "0.3", "Stackup", "etch_factor"},
    {"Traces", "w_array", ""},
    {"Traces", "s_array", ""},
    {"Traces", "z_array", ""},
    {"Traces", "general_diff", ""},
    {"Electricals", "roughness_level", "5.5", "Electricals", "surface_roughness_level"},
    {"Electricals", "ref_freq", "1", "Electricals", "dielectric_ref_freq"},
    {"Electricals", "conductivity", "58000000", "Electricals", "conductivity"},
    {"Autotune", "autotune", "none"},
    {"Autotune", "target", ""},
    {"Autotune", "w_sigma_pcb", "0.2625"},
    {"Autotune", "t_sigma_pcb", "0.03"},
    {"Autotune", "h_sigma_pcb", "0.11875"},
    {"Autotune", "er_sigma_pcb", "0.05"},
    {"Autotune", "w_sigma_pkg", "1"},
    {"Autotune", "t_sigma_pkg", "1.25"},
    {"Autotune", "h_sigma_pkg", "1.25"},
    {"Autotune", "er_sigma_pkg", "0.05"},
};

// A row's position is the index that StackupDesignAt takes and both searches return, so reordering
// rows changes what a kept index means. The two DSL designs have an empty last image path.
const StackupDesign kDesigns[kStackupDesignCount] = {
    {"Stripline differential", "df-sl", "Stripline", ":/images/stripline.png",
     ":/images/stripline.svg"},
    {"Microstrip", "df-us", "Microstrip", ":/images/microstrip.png", ":/images/microstrip.svg"},
    {"DSL:PrepregCenter", "df-dslprepreg", "Stripline", ":/images/prepregCenter.png", ""},
    {"DSL:CoreCenter", "df-dslcore", "Stripline", ":/images/coreCenter.png", ""},
};

// Position attributes of the five surfaces, in entry order.
const char* const kSurfacePositions[kRoughnessSurfaces] = {"bottom_SR", "top_SR", "right_left_SR",
                                                           "bottom_plane_SR", "top_plane_SR"};

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// A missing section comes back as a null element, on which reading gives the default and setting
// does nothing. Callers can therefore chain calls without a check, but a write to an absent
// section is lost.
QDomElement Section(const QDomElement& root, const char* name) {
    return root.firstChildElement(Latin(name));
}

// The older layout keeps the tool's own names in `Definition`, which then has `conductors`.
bool IsLegacy(const QDomElement& root) {
    // In the current layout conductors belongs to Settings, so finding it under Definition is
    // enough to tell the two apart.
    return Section(root, "Definition").hasAttribute(QStringLiteral("conductors"));
}

// Clears the document and builds the eight sections, from the defaults or from the kept
// sections of a file of the older layout.
void Rebuild(QDomDocument& document, bool legacy, const std::shared_ptr<harlo::Logger>& logger) {
    const QDomElement oldRoot = document.documentElement();
    // Copies: clearing the document releases its tree.
    QDomDocument kept;
    // The copy has to be deep and owned by another document, because every legacy value is read
    // only after the original has been cleared.
    if (legacy) kept.appendChild(kept.importNode(oldRoot, true));
    const QDomElement legacyRoot = kept.documentElement();
    const auto legacyValue = [&legacyRoot](const char* element, const char* name) {
        return Section(legacyRoot, element).attribute(Latin(name));
    };
    document.clear();
    QDomElement root = document.createElement(Latin(kRoot));
    document.appendChild(root);
    QList<QDomElement> sections;
    for (const char* name : kSections) sections << document.createElement(Latin(name));
    // The returned element is a handle on the same node as the one in the list, so attributes set
    // through it show up in the section that is appended later.
    const auto sectionOf = [&sections](const char* name) {
        for (QDomElement& e : sections)
            if (e.tagName() == QLatin1String(name)) return e;
        return QDomElement();
    };
    // A legacy row takes whatever the old file holds, even nothing: without number_of_points the
    // new num_pts is empty, not 111. A row without a legacy source, such as step_scale, gets its
    // fresh value "log" in both cases.
    for (const Attribute& a : kAttributes) {
        const QString value =
            legacy && a.legacyElement ? legacyValue(a.legacyElement, a.legacyName) : Latin(a.fresh);
        sectionOf(a.element).setAttribute(Latin(a.name), value);
    }
    if (legacy) {
        // The old design name is reduced to two types: a name containing "Stripline" becomes df-sl
        // and any other df-us. The same choice picks which of two old thickness attributes
        // supplies trace_height. This has to follow the table loop, which sets both attributes to
        // empty.
        const bool stripline =
            legacyValue("Stackup", "stack_up_design").contains(QLatin1String("Stripline"));
        QDomElement stackup = sectionOf("Stackup");
        stackup.setAttribute(QStringLiteral("stackup_type"),
                             stripline ? QStringLiteral("df-sl") : QStringLiteral("df-us"));
        stackup.setAttribute(
            QStringLiteral("trace_height"),
            legacyValue("Stackup", stripline ? "trace_thickness_height"
                                             : "microstrip_trace_thickness_height"));
    }
    // Sections join the root only once they are filled, in kSections order. A refused append is
    // logged and ends the loop, leaving out the sections after it.
    for (const QDomElement& section : sections) {
        if (root.appendChild(section).isNull()) {
            logger->warning()->Write(QStringLiteral("Failed to appendChild\n"));
            break;
        }
    }
}

// The tool settings that came with `plot_only`, besides the sigmas of `Autotune`.
const char* const kNewerSettings[] = {"single_Z_calc", "model_length_unit", "plot_only",
                                      "xls_sheet",     "spar_freq_style",   "spar_freq_start",
                                      "spar_freq_end", "spar_freq_points",  "victim_conductor",
                                      "cleanup_orla",  "w_array",           "s_array",
                                      "z_array",       "general_diff"};

// Within Autotune the suffix decides, so w_sigma_pcb counts as newer while autotune and target do
// not, and an upgrade leaves the user's values for those two alone. Elsewhere the name has to be
// in the list above, whatever its section.
bool IsNewerSetting(const Attribute& a) {
    const QString name = Latin(a.name);
    if (QLatin1String(a.element) == QLatin1String("Autotune"))
        return name.endsWith(QLatin1String("_pcb")) || name.endsWith(QLatin1String("_pkg"));
    for (const char* newer : kNewerSettings)
        if (name == QLatin1String(newer)) return true;
    return false;
}

// A document of the current layout written before `plot_only` existed gets the newer tool
// settings at their defaults; values it held for them are replaced.
void Upgrade(const QDomElement& root) {
    QDomElement definition = Section(root, "Definition");
    // plot_only serves as the version mark. The loop below writes it along with the other newer
    // settings, so a second pass stops here and does not reset them again; a freshly rebuilt
    // document has it already and also stops here.
    if (definition.hasAttribute(QStringLiteral("plot_only"))) return;
    definition.setAttribute(QStringLiteral("length"), QString());
    QDomElement settings = Section(root, "Settings");
    settings.removeAttribute(QStringLiteral("crosstalk_ports_se"));
    settings.removeAttribute(QStringLiteral("crosstalk_ports_diff"));
    for (const Attribute& a : kAttributes)
        if (IsNewerSetting(a)) Section(root, a.element).setAttribute(Latin(a.name), Latin(a.fresh));
}

// A positive or negative number other than 0, else the fallback with the warning.
double NumberOr(const QString& text, double fallback, const QString& warning,
                const std::shared_ptr<harlo::Logger>& logger) {
    // Text that is no number, empty text and "0" are all treated alike: the fallback is used and
    // put into the warning's "%1".
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && value != 0) return value;
    logger->warning()->Write(warning.arg(QString::number(fallback, 'g')));
    return fallback;
}

// Older files keep a plating coefficient, or the plating height in `Settings`.
void FixPlating(const QDomElement& root, const std::shared_ptr<harlo::Logger>& logger) {
    QDomElement settings = Section(root, "Settings");
    QDomElement stackup = Section(root, "Stackup");
    const QString plating = QStringLiteral("plating_height");
    // The coefficient is applied to microstrip (df-us) only. For another type it stays in Settings
    // untouched, and the branch below may still move a plating height.
    if (!settings.isNull() && !stackup.isNull() &&
        settings.hasAttribute(QStringLiteral("platingcoef")) &&
        stackup.attribute(QStringLiteral("stackup_type")) == QLatin1String("df-us")) {
        const double coefficient =
            NumberOr(settings.attribute(QStringLiteral("platingcoef"), QStringLiteral("0.7")), 0.7,
                     QStringLiteral("The platingcoef attribute is present, but with illegal value, "
                                    "setting default value =  %1. Please review and fix 'Plating "
                                    "Thickness' and 'Trace height' !\n"),
                     logger);
        // The default passed to attribute() covers a missing trace_height, so that case uses 1.9
        // without a warning; an attribute that is there but unusable gets 1.9 with one.
        const double height = NumberOr(
            stackup.attribute(QStringLiteral("trace_height"), QStringLiteral("1.9")), 1.9,
            QStringLiteral("The trace_height attribute is present, but with illegal value, "
                           "setting default value =  %1.Please review and fix 'Plating "
                           "Thickness' and 'Trace height'!\n"),
            logger);
        // The old height included the plating and is now split in two: 1.9 with coefficient 0.7
        // gives plating 1.33 and trace 0.57. Both results come from the height read above, so
        // writing one does not disturb the other.
        stackup.setAttribute(plating, QString::number(height * coefficient, 'f', 2));
        stackup.setAttribute(QStringLiteral("trace_height"),
                             QString::number((1 - coefficient) * height, 'f', 2));
        // Removing the coefficient keeps the split from happening twice; if it stayed, the next
        // load would shrink the already reduced trace_height again.
        settings.removeAttribute(QStringLiteral("platingcoef"));
    } else if (settings.hasAttribute(plating) && !stackup.isNull()) {
        // Without a Stackup the value stays where it is rather than being dropped.
        stackup.setAttribute(plating, settings.attribute(plating));
        settings.removeAttribute(plating);
    }
    // Only a present but empty value becomes "0"; a Stackup without the attribute stays without
    // it.
    if (stackup.hasAttribute(plating) && stackup.attribute(plating).isEmpty())
        stackup.setAttribute(plating, QStringLiteral("0"));
}

}  // namespace

// Loaded has no message and falls through to the empty text, so an empty result means success.
QString TlineLoadErrorText(TlineLoadResult result) {
    switch (result) {
        case TlineLoadResult::CannotOpen:
            return QStringLiteral("Can not open tline definition file for reading!");
        case TlineLoadResult::BadXml:
            return QStringLiteral("Bad input. Check your tline definition file.");
        case TlineLoadResult::NotDefinition:
            return QStringLiteral("Not an Physical tline definition file");
        case TlineLoadResult::Loaded:
            break;
    }
    return {};
}

void NormaliseTlineDefinition(QDomDocument& document, bool fromFile, const QString& mult,
                              const std::shared_ptr<harlo::Logger>& logger) {
    // The legacy test matters for files only, since a new document is rebuilt in any case. With
    // fromFile set, Rebuild is reached only for the older layout, which is why the flag can double
    // as its legacy argument.
    if (!fromFile || IsLegacy(document.documentElement())) Rebuild(document, fromFile, logger);
    // The root is fetched after the rebuilding because that step replaces the whole tree. The
    // following order counts too: the length is set after Rebuild, which leaves it empty, and
    // FixPlating needs the stackup_type and trace_height that Rebuild fills in.
    const QDomElement root = document.documentElement();
    Upgrade(root);
    QDomElement definition = Section(root, "Definition");
    // The caller's value replaces any length stored in the file.
    definition.setAttribute(QStringLiteral("tline_length"), mult);
    definition.removeAttribute(QStringLiteral("transmission_line_length_units"));
    FixPlating(root, logger);
}

TlineLoadResult LoadTlineDefinition(QDomDocument& document, const QString& resolvedPath,
                                    const QString& mult,
                                    const std::shared_ptr<harlo::Logger>& logger) {
    // Clearing first, and again after a failed parse or a wrong root, means that each error result
    // leaves an empty document and not a half-read one. An empty path is no error: it skips the
    // reading and yields a new definition with the defaults.
    document.clear();
    if (!resolvedPath.isEmpty()) {
        QString text;
        // Through the same reader as the model files, so an enciphered copy opens too.
        if (!ReadModelFileText(resolvedPath, text)) return TlineLoadResult::CannotOpen;
        if (!document.setContent(text)) {
            document.clear();
            return TlineLoadResult::BadXml;
        }
        if (document.documentElement().tagName() != QLatin1String(kRoot)) {
            document.clear();
            return TlineLoadResult::NotDefinition;
        }
    }
    NormaliseTlineDefinition(document, !resolvedPath.isEmpty(), mult, logger);
    return TlineLoadResult::Loaded;
}

const StackupDesign& StackupDesignAt(int index) {
    // Out-of-range indexes are pulled to the nearest end, so the -1 that the searches return for
    // an unknown design gives the first row.
    return kDesigns[qBound(0, index, kStackupDesignCount - 1)];
}

int StackupDesignIndexOfType(const QString& type) {
    for (int i = 0; i < kStackupDesignCount; ++i)
        if (type == QLatin1String(kDesigns[i].type)) return i;
    return -1;
}

int StackupDesignIndexOfText(const QString& text) {
    for (int i = 0; i < kStackupDesignCount; ++i)
        if (text == QLatin1String(kDesigns[i].text)) return i;
    return -1;
}

QStringList RoughnessLevels(const QDomElement& root) {
    QString fallback = QStringLiteral("5.5");
    QStringList values;
    int positions[kRoughnessSurfaces] = {0, 1, 2, 3, 4};
    const QDomElement traces = Section(root, "Traces");
    // Separate levels per surface apply only when use_edge_SR is "enable". Otherwise the list
    // stays empty and each surface shows the single level from Electricals.
    if (!traces.isNull() &&
        traces.attribute(QStringLiteral("use_edge_SR")) == QLatin1String("enable")) {
        const QDomElement autotune = Section(root, "Autotune");
        if (!autotune.isNull())
            values = autotune.attribute(QStringLiteral("roughness_level"))
                         .split(QLatin1Char(','), Qt::KeepEmptyParts);
        // Positions are stored counting from 1 and used counting from 0. With levels "4,5,6,7,8"
        // and bottom_SR "2", the first entry shows "5". Text that is no number converts to 0,
        // becomes -1 and ends up at the fallback; a missing attribute means the surface's own
        // place.
        for (int i = 0; i < kRoughnessSurfaces; ++i)
            positions[i] =
                traces.attribute(Latin(kSurfacePositions[i]), QString::number(i + 1)).toInt() - 1;
    } else {
        fallback = Section(root, "Electricals").attribute(QStringLiteral("roughness_level"));
    }
    QStringList levels;
    for (int i = 0; i < kRoughnessSurfaces; ++i) {
        // A hand-edited position may point anywhere: outside the list the entry shows the
        // default rather than reading past it.
        const int at = positions[i];
        // The surface's own index has to lie within the list as well: with three stored levels the
        // fourth and fifth surfaces show 5.5, wherever their positions point.
        levels << (i < values.size() && at >= 0 && at < values.size() ? values.at(at) : fallback);
    }
    return levels;
}

// Stores the levels in the form that RoughnessLevels reads with use_edge_SR enabled. The root is
// passed by value but shares its nodes with the caller's document, so the changes appear there.
// The list should hold one level per surface in entry order, as the reader fills missing ones with
// 5.5.
void WriteRoughnessLevels(QDomElement root, const QStringList& levels) {
    QDomDocument document = root.ownerDocument();
    const auto sectionOrNew = [&](const char* name) {
        QDomElement section = Section(root, name);
        if (section.isNull())
            section = root.appendChild(document.createElement(Latin(name))).toElement();
        return section;
    };
    sectionOrNew("Autotune")
        .setAttribute(QStringLiteral("roughness_level"), levels.join(QLatin1Char(',')));
    QDomElement traces = sectionOrNew("Traces");
    traces.setAttribute(QStringLiteral("use_edge_SR"), QStringLiteral("enable"));
    // The levels were just joined in surface order, so each position is reset to the surface's own
    // place; an older permutation left here would hand the new levels to the wrong surfaces.
    for (int i = 0; i < kRoughnessSurfaces; ++i)
        traces.setAttribute(Latin(kSurfacePositions[i]), QString::number(i + 1));
    // The single level is dropped because the separate ones now replace it. Unlike the two
    // sections above, Electricals is not created when absent, as there would be nothing to remove.
    QDomElement electricals = Section(root, "Electricals");
    if (!electricals.isNull()) electricals.removeAttribute(QStringLiteral("roughness_level"));
}

QString SphereLabelText(const QString& level) {
    if (level.isEmpty()) return {};
    // Single precision first, as the roughness model reads it; not a number counts as 0.
    const double value = static_cast<double>(level.toFloat());
    // For "5.5" this is 5.5 * 3.222 + 46.778, shown as "Spheres: 64.499"; for "1" it is 50. Only
    // an empty level gives no label at all.
    return QStringLiteral("Spheres: %1").arg(QString::number(value * 3.222 + 46.778, 'g'));
}

QString VictimConductors(const QString& conductors) {
    // Four conductors are the least for which the pair "3 4" exists: "6" gives "3 4" and "2" gives
    // "1 2". Text that is no number converts to 0 and so gives "1 2".
    return conductors.toInt(nullptr, 10) < 4 ? QStringLiteral("1 2") : QStringLiteral("3 4");
}

}  // namespace cb_data
