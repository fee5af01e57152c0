/*
 * Converts between the text of skew and parameter entries and the rows of their tables, and
 * collects parameter names from a SPICE text or an XML root. The table readers return as many rows
 * as the caller's count asks for: stored text of another length is replaced as a whole, not cut or
 * padded. Both name readers check each name before handing the list over, so a Malformed result
 * leaves the caller's names as they were.
 */
#include "channel_builder/SubcircuitParams.h"

#include <QRegularExpression>

namespace cb_data {
namespace {

// The names that a reference between percent signs may hold.
bool IsVariableName(const QString& name) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_0-9]+$"));
    return word.match(name).hasMatch();
}

}  // namespace

QStringList SkewTableValues(const QString& skewText, int portCount) {
    static const QRegularExpression separators(QStringLiteral("[\\[\\]\\s+]"));
    const int pairs = portCount / 2;
    const QStringList values = skewText.split(separators, Qt::SkipEmptyParts);
    // With 8 ports "[0 1 2 3]" is kept as four values; with 6 ports the same text gives three "0".
    // An odd port is ignored, so 7 ports also make three rows.
    if (!values.isEmpty() && values.size() == pairs) return values;
    QStringList zeros;
    for (int i = 0; i < pairs; ++i) zeros << QStringLiteral("0");
    return zeros;
}

QString SkewTextFromTable(const QStringList& values) {
    for (const QString& value : values) {
        bool ok = false;
        // One number other than 0 keeps the whole list, zeros included: "0", "5", "0" gives "0 5
        // 0".
        if (value.toDouble(&ok) != 0 && ok) return values.join(QLatin1Char(' '));
    }
    return {};
}

QStringList ParamTableValues(const QString& valuesText, int nameCount) {
    static const QRegularExpression separators(QStringLiteral("[,\\[\\]\\s+]"));
    const QStringList values = valuesText.split(separators, Qt::SkipEmptyParts);
    if (values.size() == nameCount) return values;
    QStringList empty;
    for (int i = 0; i < nameCount; ++i) empty << QString();
    return empty;
}

QString ParamReferenceText(const QStringList& names) {
    return QLatin1Char('%') + names.join(QStringLiteral("%,%")) + QLatin1Char('%');
}

ParamNamesResult SpiceParamNames(const QString& text, QStringList* names, QString* badLine) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    static const QRegularExpression separators(QStringLiteral("[,\\s+]"));
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        // The match is case-sensitive and needs PARAM at the very start of the line. The first
        // such line decides the result, good or bad, and later ones are not read.
        if (!line.startsWith(QLatin1String("PARAM"))) continue;
        const QStringList found =
            QString(line).remove(QStringLiteral("PARAM,")).split(separators, Qt::SkipEmptyParts);
        for (const QString& name : found) {
            if (!IsVariableName(name)) {
                if (badLine) *badLine = line;
                return ParamNamesResult::Malformed;
            }
        }
        if (found.isEmpty()) {
            if (badLine) *badLine = line;
            return ParamNamesResult::Malformed;
        }
        *names = found;
        return ParamNamesResult::Found;
    }
    return ParamNamesResult::NotFound;
}

ParamNamesResult SubChannelParamNames(const QDomElement& root, QStringList* names,
                                      QString* badLine) {
    QStringList found;
    const QDomElement params = root.firstChildElement(QStringLiteral("SUB_Params"));
    // Without SUB_Params the element is null and so is its first child, so the loop ends at once.
    // The last line tells this NotFound apart from an empty SUB_Params, which is Found with no
    // names.
    for (QDomNode child = params.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QDomElement element = child.toElement();
        if (element.isNull() || !element.hasAttribute(QStringLiteral("label"))) continue;
        const QString label = element.attribute(QStringLiteral("label"));
        // An empty label keeps its place in the list, as the file has it.
        if (!label.isEmpty() && !IsVariableName(label)) {
            if (badLine) *badLine = label;
            return ParamNamesResult::Malformed;
        }
        found << label;
    }
    *names = found;
    return params.isNull() ? ParamNamesResult::NotFound : ParamNamesResult::Found;
}

}  // namespace cb_data
