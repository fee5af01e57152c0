/*
 * Writes a case into a project document as a PELIX section that PopulateFromGroup can read back.
 * DumpToDom replaces the old section, stores the selection as attributes and the rest as elements
 * under one group. CfgLines gathers the text lines from the alias, general, table, load and CTLE
 * writers and the DFE part, in an order the line handlers can follow. The case is shared and read
 * at the time of the call, and lines are normalised on the way out without changing it. Paths are
 * written relative to the project folder.
 */
#include "kestr/KestrDomDumper.h"

#include "framework/PathHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/XmlHelpers.h"
#include "kestr/KestrData.h"
#include "kestr/KestrKeywords.h"

#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace kestr {

namespace {

// A path that is already relative is left alone, so it isn't converted a second time.
QString RelativeIfAbsolute(const QString& path, const QString& folder) {
    return QFileInfo(path).isAbsolute() ? harlo::MakeRelativePath(path, folder) : path;
}

// The text goes in as a text node, so Qt escapes characters such as '<' and '&' when the document
// is serialised.
QDomElement AppendTextElement(QDomDocument& document, QDomElement& parent, const QString& tag,
                              const QString& text) {
    QDomElement element = document.createElement(tag);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
    return element;
}

}  // namespace

KestrDomDumper::KestrDomDumper(std::shared_ptr<harlo::Logger> logger,
                               std::shared_ptr<KestrData> data)
    : harlo::LoggableObject(std::move(logger)), data_(std::move(data)) {}

// Returns the ratio times the UI as text: "0.5" and "0.625" give "0.3125". Empty or non-numeric
// input logs an error and gives an empty string, which the caller takes as "write no UI".
QString KestrDomDumper::StrobeUi(const QString& ratio, const QString& ui,
                                 const harlo::Logger& logger) {
    // Both texts come from project or platform files: they are read as numbers, never run.
    bool ratioOk = false;
    bool uiOk = false;
    const double ratioValue = ratio.trimmed().toDouble(&ratioOk);
    const double uiValue = ui.trimmed().toDouble(&uiOk);
    const double product = ratioValue * uiValue;
    if (!ratioOk || !uiOk || !std::isfinite(product)) {
        logger.error()->Write(QString("The strobe UI ratio '%1' or the UI '%2' is not a number; "
                                      "no UI is written for the strobe.\n")
                                  .arg(ratio, ui));
        return {};
    }
    // The shortest form that reads back as the same double, so saving adds no rounding.
    return QString::number(product, 'g', QLocale::FloatingPointShortest);
}

// A null document is a failure, but a missing case is not: it returns true and leaves the document
// alone. The document needs a root element, as the section is appended beneath it.
bool KestrDomDumper::DumpToDom(QDomDocument* document, const QString& projectFolder,
                               Variables variables) {
    if (!document) return false;
    if (!data_) return true;
    QDomElement root = document->documentElement();
    const QDomElement old = root.firstChildElement(QStringLiteral("PELIX"));
    // removeChild returns a null node on failure. That is only warned about, and the new section
    // is still written.
    if (!old.isNull() && root.removeChild(old).isNull())
        logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));

    QDomElement pelix = document->createElement(QStringLiteral("PELIX"));
    pelix.setAttribute(QStringLiteral("version"), QStringLiteral("5.0"));
    root.appendChild(pelix);

    QDomElement settings = document->createElement(QStringLiteral("settings"));
    settings.setAttribute(QStringLiteral("bus"), data_->bus_);
    settings.setAttribute(QStringLiteral("signal"), data_->group_);
    settings.setAttribute(QStringLiteral("platform_file"),
                          RelativeIfAbsolute(data_->platformFile_, projectFolder));
    pelix.appendChild(settings);

    QDomElement group = document->createElement(QStringLiteral("grp"));
    pelix.appendChild(group);
    for (const QString& line : CfgLines(projectFolder))
        if (!line.trimmed().isEmpty()) AppendTextElement(*document, group, "cfg", line);

    if (!data_->eyePassFail_.isEmpty()) {
        // The sign is stored only alongside its pass-fail text. Reading this element back also
        // recreates the matching general line.
        AppendTextElement(*document, group, "eye_pass_fail", data_->eyePassFail_);
        if (!data_->eyePassFailSign_.isEmpty())
            AppendTextElement(*document, group, "eye_pass_fail_sign", data_->eyePassFailSign_);
    }
    if (!data_->wfmPassFail_.isEmpty()) {
        AppendTextElement(*document, group, "wfm_pass_fail", data_->wfmPassFail_);
        if (!data_->wfmPassFailSign_.isEmpty())
            AppendTextElement(*document, group, "wfm_pass_fail_sign", data_->wfmPassFailSign_);
    }
    QStringList flags;
    for (int type : {kDataTableId, kStrobeTableId})
        if (const auto table = data_->table(type))
            flags << (table->useSameFiles() ? QStringLiteral("1") : QStringLiteral("0"));
    AppendTextElement(*document, group, "use_same_files", flags.join(QLatin1Char(' ')));
    const auto& ctle = data_->ctle();
    // Reading a CTLE line sets read-only to true, so the flag has to be stored for a case where it
    // is off.
    if (ctle && ctle->type_ != CtleParams::kNone)
        AppendTextElement(*document, group, "ctle_read_only",
                          ctle->readOnly_ ? QStringLiteral("1") : QStringLiteral("0"));

    // Runs once the section is complete, so the serialised text covers the attributes as well as
    // the lines.
    if (variables == Variables::kRegister) harlo::RegisterVariables(harlo::DomNodeToString(pelix));
    return true;
}

QStringList KestrDomDumper::CfgLines(const QString& projectFolder) const {
    QStringList lines;
    if (!data_) return lines;
    // Table lines must come before load lines: the reader hands loads to rows that already exist
    // and rejects a load line without its table.
    lines << AliasLines(projectFolder) << GeneralLines(projectFolder) << TableLines(kDataTableId)
          << TableLines(kStrobeTableId) << LoadLines(kDataTableId) << LoadLines(kStrobeTableId)
          << CtleLines(projectFolder);
    if (data_->dfe()) lines << data_->dfe()->CfgLines();
    return lines;
}

QStringList KestrDomDumper::AliasLines(const QString& projectFolder) const {
    QStringList lines;
    const auto& aliases = data_->aliases();
    if (!aliases) return lines;
    static const QRegularExpression blank(QStringLiteral("\\s"));
    for (const QString& alias : aliases->Aliases()) {
        QString path = harlo::MakeRelativePath(aliases->Path(alias), projectFolder);
        // Quoted, a path with blanks reads back as one word.
        if (path.contains(blank)) path = QLatin1Char('"') + path + QLatin1Char('"');
        // The two-argument arg fills both places in one pass, so a path that itself contains "%1"
        // isn't altered.
        lines << QStringLiteral("ALIAS %1 %2").arg(alias, path);
    }
    return lines;
}

QStringList KestrDomDumper::GeneralLines(const QString& projectFolder) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const auto keyOf = [](const QString& line) { return line.split(blanks).first(); };
    // One line per key, the last of the key winning, in the order the keys were first read:
    // read back (where a pass-fail element adds its line again at the end) and saved again, a
    // project is written as it stands. The defaults only fill gaps, after the case's own lines.
    QStringList all;
    QHash<QString, int> placeOfKey;
    // "UI 0.5", "CALC_BER", "UI 0.6" become "UI 0.6", "CALC_BER": the later line takes the earlier
    // one's place. The hash stores the index a line is about to get, so it must be filled before
    // the append.
    for (const QString& line : data_->generalLines()) {
        const QString key = keyOf(line);
        const auto place = placeOfKey.constFind(key);
        if (place != placeOfKey.constEnd()) {
            all[*place] = line;
        } else {
            placeOfKey.insert(key, all.size());
            all << line;
        }
    }
    for (const QString& fallback :
         {QStringLiteral("CALC_BER"), QStringLiteral("OUT_FILE ") + DefaultOutputFolder()})
        if (!placeOfKey.contains(keyOf(fallback))) all << fallback;
    QStringList lines;
    for (QString line : all) {
        // M_ lines are left out here because LoadLines writes them from the table rows.
        if (line == QLatin1String("DONT_KEEP_EYE") || line.startsWith(QLatin1String("M_")))
            continue;
        if (line.startsWith(QLatin1String("OUT_FILE"))) {
            // The case's own folder, the default when it names none: an emptied Output Folder
            // is the default folder, never the folder of an older OUT_FILE line.
            const QString folder =
                RelativeIfAbsolute(OutputFolderOrDefault(data_->outFile_), projectFolder);
            // The stem is put back after the folder, so "results" becomes "OUT_FILE
            // results/out_file"; ReadOutFileLine strips it again on reading.
            line = QStringLiteral("OUT_FILE %1")
                       .arg(QDir(folder).filePath(QStringLiteral("out_file")));
        } else if (line.startsWith(QLatin1String("CALC_VIHLAC")) &&
                   !data_->DataTableHasSeveralRows()) {
            // A CALC_VIHLAC line is kept only when the data table has at least two rows. It stays
            // in the case's general lines, so it returns in a later save once rows are added.
            continue;
        }
        lines << line;
    }
    return lines;
}

QString KestrDomDumper::NormalisedExtras(const SignalGrpRow& row, int type) const {
    // Crosstalk rows of the strobe table don't count as the strobe signal: they take the PDA
    // pattern and get no UI.
    const bool strobeSignal = type == kStrobeTableId && !row.type.contains(QLatin1String("XTALK"));
    QString extras = row.extras;
    // Extras without '=' are the short form, a phase with an optional pattern after an underscore.
    // "3_STB" becomes "PHASE_OFFSET=3 PAT=STB", and empty extras in a data row become
    // "PHASE_OFFSET=0 PAT=PDA". Extras that already hold '=' skip this step.
    if (!extras.contains(QLatin1Char('='))) {
        QString phase = extras.isEmpty() ? QStringLiteral("0") : extras;
        QString pattern = QStringLiteral("PDA");
        if (strobeSignal)
            pattern = data_->interface_ == QLatin1String("data") ? QStringLiteral("STB")
                                                                 : QStringLiteral("CLK");
        // Comes after the default pattern is chosen, so a pattern given in the text wins. A lone
        // "_" is too short to split and stays as the phase.
        if (phase.contains(QLatin1Char('_')) && phase.size() >= 2) {
            const QStringList pieces = phase.split(QLatin1Char('_'));
            phase = pieces.value(0);
            pattern = pieces.value(1);
        }
        extras = QStringLiteral("PHASE_OFFSET=%1 PAT=%2").arg(phase, pattern);
    }
    // An existing UI entry is kept. When StrobeUi can't compute a value, the row is written
    // without one.
    if (strobeSignal && !extras.contains(QLatin1String("UI="))) {
        const QString ui = StrobeUi(data_->stbUiRatio_, data_->ui_, *logger_);
        if (!ui.isEmpty()) extras += QStringLiteral(" UI=") + ui;
    }
    return extras;
}

// Turns stored row types into the keywords of the written lines. Crosstalk rows are numbered by
// position, so the second becomes XTALK2 or STB_XTALK2 whatever number it had, and removed rows
// leave no gaps.
QStringList KestrDomDumper::TableLines(int type) const {
    QStringList lines;
    const auto table = data_->table(type);
    if (!table) return lines;
    int crosstalk = 0;
    int testLoads = 0;
    for (const SignalGrpRow& row : table->rows()) {
        QString extras = NormalisedExtras(row, type);
        QString name = row.type;
        if (type == kDataTableId) {
            if (name.startsWith(QLatin1String("XTALK"))) {
                name = QStringLiteral("XTALK%1").arg(++crosstalk);
            } else if (name.startsWith(QLatin1String("TESTLOAD"))) {
                name.replace(QStringLiteral("TESTLOAD"), QStringLiteral("TEST_ISI"));
                // Test load lines carry no extras, so what NormalisedExtras produced is dropped.
                extras.clear();
            }
        } else if (name.startsWith(QLatin1String("XTALK")) ||
                   name.startsWith(QLatin1String("STB_XTALK"))) {
            name = QStringLiteral("STB_XTALK%1").arg(++crosstalk);
        } else if (name.startsWith(QLatin1String("TESTLOAD"))) {
            // Strobe test loads alternate by position: the first, third and so on become TEST_STB,
            // the second and fourth TEST_STB#.
            name = ++testLoads % 2 == 1 ? QStringLiteral("TEST_STB") : QStringLiteral("TEST_STB#");
            extras.clear();
        } else {
            // Reached after the crosstalk and test load names are ruled out, so "STB" becomes
            // "STB_ISI" while "STB_XTALK" never gets the suffix.
            name = QStringLiteral("%1_ISI").arg(name);
        }
        const QString line =
            table->hasFall()
                ? QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(name, row.riseFile, row.riseNode, row.fallFile, row.fallNode, extras)
                : QStringLiteral("%1 %2 %3 %4").arg(name, row.riseFile, row.riseNode, extras);
        // simplified removes the trailing blank left when the extras are empty.
        lines << line.simplified();
    }
    return lines;
}

QStringList KestrDomDumper::LoadLines(int type) const {
    QStringList lines;
    const auto table = data_->table(type);
    // The first row decides for the table: if it has no loads, no load lines are written at all.
    if (!table || table->rows().isEmpty() || table->rows().first().loads.isEmpty()) return lines;
    int crosstalk = 0;
    for (const SignalGrpRow& row : table->rows()) {
        if (row.loads.isEmpty()) continue;
        QString keyword;
        if (type == kDataTableId) {
            if (row.type.startsWith(QLatin1String("XTALK")))
                keyword = QStringLiteral("M_XTALK%1").arg(++crosstalk);
            else if (row.type.startsWith(QLatin1String("ISI")))
                keyword = QStringLiteral("M_ISI");
        } else if (row.type.startsWith(QLatin1String("XTALK")) ||
                   row.type.startsWith(QLatin1String("STB_XTALK"))) {
            keyword = QStringLiteral("M_STBXTALK%1").arg(++crosstalk);
        } else if (row.type.startsWith(QLatin1String("STB"))) {
            keyword = QStringLiteral("M_%1").arg(row.type);
        }
        // Types without a keyword, such as TESTLOAD rows of the data table, produce no line even
        // if they hold loads.
        if (!keyword.isEmpty())
            lines << QStringLiteral("%1 %2").arg(keyword, row.loads.join(QLatin1Char(' ')));
    }
    return lines;
}

QStringList KestrDomDumper::CtleLines(const QString& projectFolder) const {
    const auto& ctle = data_->ctle();
    if (!ctle || ctle->type_ == CtleParams::kNone || ctle->file_.isEmpty()) return {};
    const QString file = RelativeIfAbsolute(ctle->file_, projectFolder);
    if (ctle->type_ == CtleParams::kCurveFile) {
        // COLUMN is written only with a name after it, since the reader would otherwise take the
        // word as part of the file path.
        if (ctle->column_.isEmpty()) return {QStringLiteral("CTLE_CSV_TABLE %1").arg(file)};
        return {QStringLiteral("CTLE_CSV_TABLE %1 COLUMN %2").arg(file, ctle->column_.trimmed())};
    }
    if (ctle->type_ == CtleParams::kParamFile)
        return {QStringLiteral("CTLE_PARAM_TABLE %1").arg(file)};
    return {};
}

}  // namespace kestr
