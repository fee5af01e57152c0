/*
 * Turns the rows of the DOE and sweep table into project XML and into the input text of the
 * generator. Reading and writing the XML section mirror each other, so a row survives a save and a
 * load except for its selection. For a run, CheckGeneratorInput comes first and GeneratorInputText
 * second. Both build their fields through LineFields, so the check sees exactly the text that gets
 * written. Nothing here keeps state between calls apart from constant patterns.
 */
#include "link_editors/DoeSweepInput.h"

#include "framework/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomNodeList>
#include <QRegularExpression>

namespace harlo {
namespace {

const QString kSection = QStringLiteral("doe_sweep");

// QDom reports a failed operation by returning a null node, so the result has to be tested or the
// loss would go unnoticed.
void CheckAppended(const QDomNode& result, const Logger& logger) {
    if (result.isNull())
        logger.warning()->Write(QStringLiteral("Null QDomNode operation result.\n"));
}

// Turns each backslash into two, so C:\a becomes C:\\a. The text is taken by value, which leaves
// the caller's row unchanged.
QString Doubled(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// The fixed value goes into the third field, the place a DOE row uses for its typical value: name
// x with value 5 gives "x,,5,,".
QStringList FixedValueLine(const DoeSweepRow& row) {
    return {row.name, QString(), Doubled(row.single), QString(), QString()};
}

// The five fields one row gives the generator.
QStringList LineFields(DoeSimType type, const DoeSweepRow& row) {
    // DOE values are trimmed here and are not doubled. A row x with 1, 2 and 3 gives "x,1,2,3,";
    // the empty last field keeps the count at five.
    if (type == DoeSimType::Doe && row.selected)
        return {row.name, row.doeMin.trimmed(), row.doeTyp.trimmed(), row.doeMax.trimmed(),
                QString()};
    // The range sits alone in the fifth field, so a row x gives "x,,,," followed by its range.
    if (type == DoeSimType::Sweep && row.selected)
        return {row.name, QString(), QString(), QString(), Doubled(row.sweepRange)};
    // Unselected rows end up here under every type, and with None or Single the selected ones do
    // too, so each row still yields a line.
    return FixedValueLine(row);
}

}  // namespace

// The match is exact and case-sensitive: "DOE" gives Doe, while "doe" or an empty text gives None.
DoeSimType DoeSimTypeFromText(const QString& text) {
    if (text == QLatin1String("DOE")) return DoeSimType::Doe;
    if (text == QLatin1String("Sweep")) return DoeSimType::Sweep;
    if (text == QLatin1String("Single")) return DoeSimType::Single;
    return DoeSimType::None;
}

bool ReadDoeSweepSection(const QDomElement& root, DoeSweepSection* section) {
    const QDomElement element = root.firstChildElement(kSection);
    if (element.isNull()) return false;
    // An empty list is stored as an empty text, which reads back as one empty name.
    section->doeVariables = element.firstChildElement(QStringLiteral("doe_variables"))
                                .attribute(QStringLiteral("var_names"))
                                .split(QLatin1Char(','), Qt::KeepEmptyParts);
    section->sweepVariables = element.firstChildElement(QStringLiteral("sweep_variables"))
                                  .attribute(QStringLiteral("var_names"))
                                  .split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Cleared only after the section was found, so the rows of a reused section are replaced and
    // not added to.
    section->rows.clear();
    const QDomNodeList vars = element.elementsByTagName(QStringLiteral("var"));
    for (int i = 0; i < vars.count(); ++i) {
        const QDomElement var = vars.item(i).toElement();
        // The selection stays at its default of false, and an attribute that is absent reads as an
        // empty string.
        DoeSweepRow row;
        row.name = var.attribute(QStringLiteral("name"));
        row.single = var.attribute(QStringLiteral("single"));
        row.doeMin = var.attribute(QStringLiteral("doe_min"));
        row.doeTyp = var.attribute(QStringLiteral("doe_typ"));
        row.doeMax = var.attribute(QStringLiteral("doe_max"));
        row.sweepRange = var.attribute(QStringLiteral("sweep_range"));
        section->rows.append(row);
    }
    return true;
}

// The document is passed by value, but a QDomDocument copy shares its tree, so the caller's
// document is the one that changes.
void WriteDoeSweepSection(QDomDocument document, const DoeSweepSection& section,
                          const Logger& logger) {
    QDomElement root = document.documentElement();
    // The old section goes before the new one is appended, since reading takes the first match and
    // would otherwise return the stale values. The new section becomes the last child of the root.
    const QDomElement old = root.firstChildElement(kSection);
    if (!old.isNull() && root.removeChild(old).isNull())
        logger.warning()->Write(QStringLiteral("Failed to removeChild\n"));
    QDomElement element = root.appendChild(document.createElement(kSection)).toElement();
    if (element.isNull()) return;
    const std::pair<QString, const QStringList*> lists[] = {
        {QStringLiteral("doe_variables"), &section.doeVariables},
        {QStringLiteral("sweep_variables"), &section.sweepVariables}};
    for (const auto& list : lists) {
        QDomElement child = document.createElement(list.first);
        // The comma is the separator that reading splits at, so a variable name must not contain
        // one.
        child.setAttribute(QStringLiteral("var_names"), list.second->join(QLatin1Char(',')));
        CheckAppended(element.appendChild(child), logger);
    }
    for (const DoeSweepRow& row : section.rows) {
        QDomElement var = document.createElement(QStringLiteral("var"));
        var.setAttribute(QStringLiteral("name"), row.name);
        var.setAttribute(QStringLiteral("single"), row.single);
        var.setAttribute(QStringLiteral("doe_min"), row.doeMin);
        var.setAttribute(QStringLiteral("doe_typ"), row.doeTyp);
        var.setAttribute(QStringLiteral("doe_max"), row.doeMax);
        var.setAttribute(QStringLiteral("sweep_range"), row.sweepRange);
        CheckAppended(element.appendChild(var), logger);
    }
}

bool IsDoeSweepVariable(const QString& name) {
    // The anchors limit the match to the whole name: "_stepResponse" and "_stepResponse3" are
    // refused, but "_stepResponse12" is offered.
    static const QRegularExpression helpers(
        QStringLiteral("^(_stepResponse|_cascadedSParameter)\\d?$"));
    return name != QLatin1String("HARLO_INSTALL_DIR") && !helpers.match(name).hasMatch();
}

// Returns the first problem in row order; later rows are not looked at until that one is solved.
QString CheckGeneratorInput(DoeSimType type, const QVector<DoeSweepRow>& rows) {
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    for (const DoeSweepRow& row : rows) {
        // Values are trimmed before the test, so one made of blanks counts as empty. Under other
        // types, or without selection, the DOE values are not written and may stay empty.
        if (type == DoeSimType::Doe && row.selected &&
            (row.doeMin.trimmed().isEmpty() || row.doeTyp.trimmed().isEmpty() ||
             row.doeMax.trimmed().isEmpty()))
            return QStringLiteral("DOE parameters are empty for the selected variable '%1'\n")
                .arg(row.name);
        // Testing the finished fields covers the name as well and ignores columns this type does
        // not write. A line break at the end of a DOE value is trimmed away and passes, while one
        // in a fixed value is refused.
        for (const QString& field : LineFields(type, row)) {
            if (!field.contains(separators)) continue;
            // Both texts go into one arg call, so a "%2" inside the field is shown as it is and
            // not replaced by the name.
            return QStringLiteral(
                       "DOE/Sweep Generator Error::The value \"%1\" of variable '%2' holds a comma "
                       "or a line break, which the generator would read as another field. Please "
                       "remove it.\n")
                .arg(field, row.name);
        }
    }
    return QString();
}

// Does no checking or quoting, so the rows must have passed CheckGeneratorInput with the same
// type. No rows give an empty text.
QString GeneratorInputText(DoeSimType type, const QVector<DoeSweepRow>& rows) {
    QStringList lines;
    for (const DoeSweepRow& row : rows) lines << LineFields(type, row).join(QLatin1Char(','));
    return lines.join(QLatin1Char('\n'));
}

QString DoeGeneratorProgram() {
    // A setting of blanks only counts as not set and leads to the default in the application's
    // folder.
    const QString configured =
        InstallSetting(QStringLiteral("doe/generator_program")).toString().trimmed();
    if (!configured.isEmpty()) return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plovik"));
}

}  // namespace harlo
