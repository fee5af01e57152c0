/*
 * Works on the two translation sections directly in the project's DOM, so edits made here are in
 * the document at once. Variables are stored by position: the `var_list` element maps an attribute
 * such as "value2" to a variable name, and each `row` keeps that variable's value for one split
 * under the same attribute. Code that adds or removes a variable therefore has to keep list, rows
 * and `count` in step. The Ensure functions come first because they supply the section the other
 * functions edit. Qt's DOM handles share their node, so elements passed by value still change the
 * caller's document.
 */
#include "link_editors/ColumnTranslation.h"

#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QRegularExpression>

#include <vector>

namespace harlo {
namespace {

const QString kColumnSection = QStringLiteral("column_translation");
const QString kCategoricalSection = QStringLiteral("categorical_translation");
const QString kVarList = QStringLiteral("var_list");
const QString kRow = QStringLiteral("row");
const QString kCount = QStringLiteral("count");

// Groups are numbered from 1, so the first column of a tab is "group1".
QString GroupAttribute(int column) {
    return QStringLiteral("group%1").arg(column);
}

QString ValueAttribute(int index) {
    return QStringLiteral("value%1").arg(index);
}

// Copies the matches into a vector because a QDomNodeList is live: elements appended or removed
// during a loop would change the list being walked. The search covers descendants at every depth,
// in document order.
std::vector<QDomElement> Elements(const QDomElement& parent, const QString& tag) {
    std::vector<QDomElement> elements;
    const QDomNodeList list = parent.elementsByTagName(tag);
    for (int i = 0; i < list.count(); ++i) elements.push_back(list.item(i).toElement());
    return elements;
}

// `check` is told the result before it is used, so a failed append is reported too. The caller
// then gets a null element, on which setAttribute does nothing.
QDomElement AppendNew(QDomElement parent, const QString& tag, const DomResultCheck& check) {
    const QDomNode appended = parent.appendChild(parent.ownerDocument().createElement(tag));
    check(appended);
    return appended.toElement();
}

// The index of "value<N>", 0 for any other name.
int ValueIndex(const QString& attributeName) {
    static const QRegularExpression pattern(QStringLiteral("^value(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(attributeName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Moves the values of indexes above `index` down by one and drops the last one.
void ShiftDown(QDomElement element, int index, int count) {
    // With index 2 and count 4, value3 moves to value2, value4 to value3, and value4 is removed. A
    // missing value leaves its new place missing as well, so no old value stays behind under
    // another variable's number.
    for (int j = index; j < count; ++j) {
        const QString next = ValueAttribute(j + 1);
        if (element.hasAttribute(next))
            element.setAttribute(ValueAttribute(j), element.attribute(next));
        else
            element.removeAttribute(ValueAttribute(j));
    }
    element.removeAttribute(ValueAttribute(count));
}

// Characters an XML document cannot hold; the project would no longer read back.
bool HoldsNonXmlCharacters(const QString& text) {
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
            code == 0xFFFF)
            return true;
    }
    return false;
}

}  // namespace

const QStringList& TranslationTabs() {
    static const QStringList tabs{"analytical", "data channel", "empirical", "clock channel"};
    return tabs;
}

QDomElement EnsureColumnTranslation(QDomDocument document, const DomResultCheck& check) {
    QDomElement root = document.documentElement();
    QDomElement section = root.firstChildElement(kColumnSection);
    if (!section.isNull()) return section;
    section = AppendNew(root, kColumnSection, check);
    section.setAttribute(QStringLiteral("enable"), QStringLiteral("0"));
    section.setAttribute(QStringLiteral("size"), QStringLiteral("0"));
    return section;
}

QDomElement EnsureCategoricalTranslation(QDomDocument document, const DomResultCheck& check) {
    QDomElement root = document.documentElement();
    QDomElement section = root.firstChildElement(kCategoricalSection);
    if (!section.isNull()) return section;
    section = AppendNew(root, kCategoricalSection, check);
    section.setAttribute(QStringLiteral("enable"), QStringLiteral("0"));
    const QDomElement variables =
        root.firstChildElement(QStringLiteral("variables")).firstChildElement(kVarList);
    // The clone is needed because appendChild moves a node that already has a parent, which would
    // take the list out of `variables`. Being a copy, it does not follow later changes of the
    // project's list; DropStaleCategoricalVariables removes what has since gone.
    check(section.appendChild(variables.cloneNode(true)));
    return section;
}

// `next` is the last translated number given out so far. With groups "1", "1:4" and "1" in a tab,
// the first column gives "1", the range has a span of 3 and gives "2:5", and the third column
// gives "6". If several tabs hold a range for one column, the last of them sets the span.
QStringList TranslatedColumnNumbers(const QDomElement& columnTranslation) {
    const std::vector<QDomElement> tabs = Elements(columnTranslation, QStringLiteral("translate"));
    const int size = columnTranslation.attribute(QStringLiteral("size")).toInt();
    QStringList numbers;
    int next = 0;
    // Declared outside the loop so that it stays set: once one column is incomplete, later ones
    // stay empty even if their groups are filled in.
    bool broken = false;
    for (int column = 0; column < size; ++column) {
        bool isRange = false;
        int span = 0;
        for (const QDomElement& tab : tabs) {
            const QString group = tab.attribute(GroupAttribute(column + 1));
            if (group.isEmpty()) {
                // Numbering stops at the first column not every tab has filled in.
                broken = true;
                isRange = false;
                break;
            }
            if (group.contains(QLatin1Char(':'))) {
                const QStringList bounds = group.split(QLatin1Char(':'));
                isRange = true;
                span = bounds.value(1).toInt() - bounds.value(0).toInt();
            }
        }
        if (broken) {
            numbers << QString();
        } else if (!isRange) {
            numbers << QString::number(next + 1);
            next += 1;
        } else {
            numbers << QStringLiteral("%1:%2").arg(next + 1).arg(next + 1 + span);
            next = next + 1 + span;
        }
    }
    return numbers;
}

void AddTranslationColumn(QDomElement columnTranslation, int size, const DomResultCheck& check) {
    columnTranslation.setAttribute(QStringLiteral("size"), QString::number(size));
    if (columnTranslation.elementsByTagName(QStringLiteral("translate")).isEmpty()) {
        for (const QString& tab : TranslationTabs()) {
            QDomElement translate =
                AppendNew(columnTranslation, QStringLiteral("translate"), check);
            translate.setAttribute(QStringLiteral("tab"), tab);
        }
    }
    // The new column is the last one, so its group number equals `size`. The empty group makes
    // TranslatedColumnNumbers stop at this column until each tab has a value for it.
    for (QDomElement tab : Elements(columnTranslation, QStringLiteral("translate")))
        tab.setAttribute(GroupAttribute(size), QString());
}

// Names are compared exactly. The test on the attribute's own name keeps `count` out, so a
// variable called "3" is not mistaken for a count of 3. The attribute map has no set order, so for
// a name listed twice either attribute may be returned.
QString VariableAttribute(const QDomElement& varList, const QString& name) {
    const QDomNamedNodeMap attributes = varList.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().contains(QLatin1String("value")) && attribute.value() == name)
            return attribute.name();
    }
    return QString();
}

// A missing or empty `count` reads as 0, which LoadCategoricalCsv relies on for a list it has just
// made.
int VariableCount(const QDomElement& varList) {
    return varList.attribute(kCount).toInt();
}

void RemoveCategoricalVariable(QDomElement categorical, const QString& attributeName) {
    QDomElement varList = categorical.firstChildElement(kVarList);
    const int count = VariableCount(varList);
    const int index = ValueIndex(attributeName);
    // Any other attribute names no variable; shifting from it would overwrite the first ones.
    if (index < 1 || index > count) return;
    // List and rows are shifted by the same index and the old count; shifting only one of them
    // would put values under the wrong variable. `count` is lowered last.
    ShiftDown(varList, index, count);
    for (QDomElement row : Elements(categorical, kRow)) ShiftDown(row, index, count);
    varList.setAttribute(kCount, QString::number(count - 1));
}

void DropStaleCategoricalVariables(QDomElement categorical, const QDomElement& variables) {
    const QDomElement projectList = variables.firstChildElement(kVarList);
    const QDomElement varList = categorical.firstChildElement(kVarList);
    // From the highest index down, so a removal never renames one still to be looked at.
    for (int index = VariableCount(varList); index >= 1; --index) {
        const QString attribute = ValueAttribute(index);
        if (!varList.hasAttribute(attribute)) continue;
        // The comparison is by name, since the same variable can have a different number in the
        // project's list and in this one.
        if (VariableAttribute(projectList, varList.attribute(attribute)).isEmpty())
            RemoveCategoricalVariable(categorical, attribute);
    }
}

void SetCategoricalValue(QDomElement categorical, const QString& attribute, int split,
                         const QString& value, const DomResultCheck& check) {
    // The first row with this split number takes the value, and the row's other values stay.
    for (QDomElement row : Elements(categorical, kRow)) {
        if (row.attribute(QStringLiteral("no")).toInt() != split) continue;
        row.setAttribute(attribute, value);
        return;
    }
    QDomElement row = AppendNew(categorical, kRow, check);
    row.setAttribute(QStringLiteral("no"), QString::number(split));
    row.setAttribute(attribute, value);
}

bool LoadCategoricalCsv(QDomDocument document, const QByteArray& content,
                        const QString& installFolder, const DomResultCheck& check) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    const QString text = QString::fromUtf8(content);
    // Both refusals come before the first change to the document, so a rejected text leaves it as
    // it was.
    if (HoldsNonXmlCharacters(text)) return false;
    // Skipping empty parts makes "\r\n" count as one break. It also drops wholly empty lines,
    // which then take no split number, while a line of spaces is still counted.
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty()) return false;
    const QStringList names = lines.first().trimmed().split(QLatin1Char(','));

    QDomElement root = document.documentElement();
    QDomElement section = root.firstChildElement(kCategoricalSection);
    if (section.isNull()) section = AppendNew(root, kCategoricalSection, check);
    QDomElement varList = section.firstChildElement(kVarList);
    if (varList.isNull()) {
        varList = AppendNew(section, kVarList, check);
        varList.setAttribute(kCount, QString());
    }
    // New names are numbered after the stored ones: with count 2 and the header "a,x", where "a"
    // is known, "x" becomes value3 and the count 3. A name repeated in the header is found the
    // second time and not added again.
    int count = VariableCount(varList);
    for (const QString& name : names) {
        if (!VariableAttribute(varList, name).isEmpty()) continue;
        varList.setAttribute(ValueAttribute(++count), name);
    }
    varList.setAttribute(kCount, QString::number(count));

    // One snapshot is enough, because each line has its own split number and never needs a row
    // made for an earlier line.
    const std::vector<QDomElement> existing = Elements(section, kRow);
    // Looked up after the header names are added, so a variable that this text introduces is found
    // too.
    const QString installAttribute =
        VariableAttribute(varList, QStringLiteral("HARLO_INSTALL_DIR"));
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // A blank line keeps its split number but writes nothing.
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(QLatin1Char(','));
        QDomElement row;
        for (const QDomElement& candidate : existing) {
            if (candidate.attribute(QStringLiteral("no")).toInt() == i) {
                row = candidate;
                break;
            }
        }
        if (row.isNull()) {
            row = AppendNew(section, kRow, check);
            row.setAttribute(QStringLiteral("no"), QString::number(i));
        }
        // A short line leaves the values of its missing fields as they were.
        for (int k = 0; k < names.size() && k < fields.size(); ++k) {
            // The field's position in the line says nothing about the variable's number, so the
            // attribute is looked up by name.
            const QString attribute = VariableAttribute(varList, names.at(k));
            if (!attribute.isEmpty()) row.setAttribute(attribute, fields.at(k));
        }
        // Written after the fields, so the installation folder replaces whatever the text gave for
        // this variable.
        if (!installAttribute.isEmpty()) row.setAttribute(installAttribute, installFolder);
    }
    return true;
}

}  // namespace harlo
