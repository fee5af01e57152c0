/*
 * Works out how many ports a model has, from its file name or its text, and builds, regroups,
 * sorts and formats the port lists of a component. No changing state is kept between calls:
 * results travel through return values and reference parameters. The readers take a whole text,
 * cut it into lines and put each number through the kMaxComponentPorts limit, and the list
 * builders test that limit again for themselves. The rest translates between stored attribute
 * texts and the values shown for them, so writer and parser of a text have to agree on its
 * spelling.
 */
#include "channel_builder/ComponentPortRules.h"

#include "framework/FileHelpers.h"
#include "framework/IndexList.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace cb_data {

namespace {

QStringList ModelLines(const QString& text) {
    // Splitting at either character copes with "\r\n" too: the empty piece between the two is
    // dropped, as blank lines are.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    return text.split(lineBreak, Qt::SkipEmptyParts);
}

// A count from a file: anything outside 1..cap is no count.
int Capped(int value) {
    return value > kMaxComponentPorts || value < 0 ? 0 : value;
}

}  // namespace

int TouchstoneNamePortCount(const QString& path) {
    // The pattern is tied to the end of the path, so for "line.s12p" the second group is "12".
    static const QRegularExpression name(QStringLiteral("(.*[sS])(\\d+)[pP]$"));
    const QRegularExpressionMatch match = name.match(path);
    if (!match.hasMatch()) return -1;
    bool ok = false;
    const int count = match.captured(2).toInt(&ok, 10);
    // Digits too long for an int make toInt fail and give 0, the same as a number above the cap;
    // -1 is kept for names that do not match.
    return ok ? Capped(count) : 0;
}

// Takes the highest index found on the "data" lines. "DATA S[4,2] RI" is lowered and yields 4 and
// 2, so the count becomes at least 4. Starting from current means the result never falls below it.
int CitiPortCount(const QString& text, int current) {
    int count = current;
    for (const QString& raw : ModelLines(text)) {
        const QString line = raw.trimmed().toLower();
        if (!line.startsWith(QLatin1String("data"))) continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() <= 2) continue;
        const QString& name = fields.at(1);
        const int open = name.indexOf(QLatin1Char('['));
        if (open < 0) continue;
        // Without a closing bracket the index runs to the end of the name.
        int end = name.size();
        for (int i = open + 1; i < name.size(); ++i)
            if (name.at(i) == QLatin1Char('[') || name.at(i) == QLatin1Char(']')) {
                end = i;
                break;
            }
        // For "s[4,2]" open is 1 and end is 5, so the 3 characters "4,2" are taken.
        const QString index = name.mid(open + 1, end - open - 1);
        const int comma = index.indexOf(QLatin1Char(','));
        if (comma < 0) continue;
        // Text that is no number reads as 0 and so does a number outside the range, so neither can
        // raise the maximum.
        const int a = Capped(index.left(comma).toInt());
        const int b = Capped(index.mid(comma + 1).toInt());
        count = std::max({count, a, b});
    }
    return count;
}

// The first line that starts with the keyword decides and ends the search: "[Number of Ports] 4"
// gives 4. If its number cannot be read the result is 0, not current.
int Touchstone2PortCount(const QString& text, int current) {
    static const QString keyword = QStringLiteral("[number of ports]");
    for (const QString& line : ModelLines(text)) {
        if (!line.startsWith(keyword, Qt::CaseInsensitive)) continue;
        QString rest = line;
        rest.remove(keyword, Qt::CaseInsensitive);
        bool ok = false;
        const int count = rest.trimmed().toInt(&ok, 10);
        return ok ? Capped(count) : 0;
    }
    return current;
}

// Counts the '=' signs on the first line after a "freq" line that is neither a comment nor another
// "freq" line; two signs give 4 ports. The number of signs is limited to kMaxComponentPorts + 1
// before it becomes an int, so doubling cannot overflow, and the doubled limit, 2000, is still
// turned into 0 by Capped.
int LcfPortCount(const QString& text, int current) {
    bool afterFrequency = false;
    for (const QString& line : ModelLines(text)) {
        if (line.startsWith(QLatin1Char('*'))) continue;
        if (line.startsWith(QLatin1String("freq"))) {
            afterFrequency = true;
            continue;
        }
        if (!afterFrequency) continue;
        // One "L<i><j>=value" per conductor; each conductor has two ends.
        return Capped(
            2 * int(std::min<qsizetype>(line.count(QLatin1Char('=')), kMaxComponentPorts + 1)));
    }
    return current;
}

bool ReadModelFileText(const QString& path, QString& text) {
    const QFileInfo info(path);
    // These checks come before text is assigned, so a false return leaves the caller's string as
    // it was. True means that the checks passed; the content read is not examined.
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) return false;
    auto quiet = std::make_shared<harlo::DevNullLogger>();
    int mode = harlo::kReadDetect;
    text = harlo::ReadTextFile(path, quiet, mode);
    return true;
}

// Odd ports stand on the left and even ones on the right: 5 gives 1 3 5 and 2 4.
QStringList IeeePortEntries(int count, bool left) {
    QStringList entries;
    if (count <= 0 || count > kMaxComponentPorts) return entries;
    for (int i = left ? 1 : 2; i <= count; i += 2) entries << QString::number(i);
    return entries;
}

// The lower half stands on the left. An odd count puts the extra port on the right: 5 gives 1 2
// and 3 4 5.
QStringList HalfPortEntries(int count, bool left) {
    QStringList entries;
    if (count <= 0 || count > kMaxComponentPorts) return entries;
    const int half = count / 2;
    for (int i = left ? 1 : half + 1; i <= (left ? half : count); ++i)
        entries << QString::number(i);
    return entries;
}

// Numbers the left ports first and then the right ones group by group. Two conductors with three
// splits give left 1 and 2, right "3 4 5" and "6 7 8".
void JunctionPortEntries(int conductors, int splits, QStringList& left, QStringList& right) {
    // Cleared before the range test, so a refused request leaves both lists empty.
    left.clear();
    right.clear();
    if (conductors <= 0 || splits <= 0 || qint64(conductors) * (splits + 1) > kMaxComponentPorts)
        return;
    for (int k = 1; k <= conductors; ++k) {
        left << QString::number(k);
        QStringList group;
        for (int j = 1; j <= splits; ++j)
            group << QString::number(conductors + (k - 1) * splits + j);
        right << group.join(QLatin1Char(' '));
    }
}

QString PlainPortForm(const QStringList& entries) {
    return QLatin1Char('[') + entries.join(QLatin1Char(' ')).trimmed() + QLatin1Char(']');
}

// Empty entries keep their place between semicolons, so "1", "" and "3" become "[1;;3]".
QString ThruMapPortForm(const QStringList& entries) {
    return QLatin1Char('[') + entries.join(QLatin1Char(';')).trimmed() + QLatin1Char(']');
}

// An empty text comes back as one empty entry, not as an empty list.
QStringList SplitPortAttribute(const QString& text, const QString& sep) {
    QString stripped = text;
    stripped.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return stripped.split(sep);
}

// The rows are a copy, so sorting and dropping duplicates does not touch the caller's list.
// Entries 1 2 3 4 with rows 2 and 0 become "1 3", 2, 4.
QStringList GroupPortEntries(const QStringList& entries, QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() < 2) return entries;
    QStringList texts;
    for (int row : rows) texts << entries.value(row);
    QStringList result = entries;
    // Removal runs from the highest row down, because each removal shifts the entries behind it.
    // The first row stays to receive the group.
    for (int i = rows.size() - 1; i >= 1; --i) result.removeAt(rows.at(i));
    result[rows.first()] = texts.join(QLatin1Char(' '));
    return result;
}

bool SortPortEntries(QStringList& entries) {
    // Sorted as numbers, since as text "10" would come before "9".
    QList<int> numbers;
    for (const QString& entry : entries) {
        if (entry.split(QLatin1Char(' ')).size() > 1) return false;
        numbers << entry.toInt();
    }
    std::sort(numbers.begin(), numbers.end());
    entries.clear();
    for (int n : numbers) entries << QString::number(n);
    return true;
}

int ReducePortEntryCount(const QString& text, int& largest) {
    largest = 0;
    // Check range sizes before the list expands them.
    QString stripped = text;
    stripped.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // Adds up what each part would expand to: "1 2 5:7" gives 1 + 1 + 3 = 5. A range includes both
    // bounds and may run backwards, so "7:5" also counts 3.
    qint64 total = 0;
    for (const QString& part :
         stripped.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QStringList bounds = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (bounds.size() == 2)
            total += std::abs(bounds[1].toLongLong() - bounds[0].toLongLong()) + 1;
        else
            total += 1;
        // Leaving here keeps a range such as "1:2000000" from reaching IndexList.
        if (total > kMaxComponentPorts) return -1;
    }
    try {
        const IndexList list(text);
        // Taking the last index as the largest relies on IndexList keeping its indices in
        // ascending order.
        if (!list.indices().empty()) largest = list.indices().back();
        return int(list.indices().size());
    } catch (const std::invalid_argument&) {
        return -1;
    }
}

QString LengthUnitFactor(const QString& unit) {
    // The factors are texts because they are pasted into the stored expression. ParseLengthMult
    // looks for the same spellings after a '*', so a change here has to be made there too.
    static const QHash<QString, QString> factors = {
        {QStringLiteral("inch"), QStringLiteral("0.0254")},
        {QStringLiteral("meter"), QStringLiteral("1.0")},
        {QStringLiteral("mm"), QStringLiteral("0.001")},
        {QStringLiteral("mil"), QStringLiteral("2.54e-05")},
        {QStringLiteral("um"), QStringLiteral("1.0e-6")},
    };
    return factors.value(unit);
}

bool LengthMultText(const QString& length, const QString& unit, QString& mult) {
    if (unit == QLatin1String("meter")) {
        mult = length;
        return true;
    }
    const QString factor = LengthUnitFactor(unit);
    if (factor.isEmpty()) return false;
    // 5 mm becomes "(5)*0.001". The parentheses keep a length such as "a+b" whole under the
    // multiplication.
    mult = QStringLiteral("(%1)*%2").arg(length, factor);
    return true;
}

void ParseLengthMult(const QString& mult, bool physicalLine, QString& length, QString& unit) {
    struct Unit {
        const char* suffix;
        const char* name;
    };
    // The order matters: when physicalLine is false just the first two rows are tried, and a mil
    // or um text then stays whole as a length in meters.
    static const Unit lineUnits[] = {
        {"*0.0254", "inch"}, {"*0.001", "mm"}, {"*2.54e-05", "mil"}, {"*1.0e-6", "um"}};
    length = mult;
    unit = QStringLiteral("meter");
    const int known = physicalLine ? 4 : 2;
    for (int i = 0; i < known; ++i) {
        const QString suffix = QString::fromLatin1(lineUnits[i].suffix);
        if (mult.contains(suffix)) {
            length.remove(suffix);
            unit = QString::fromLatin1(lineUnits[i].name);
            break;
        }
    }
    // Undoes the parentheses added by LengthMultText: "(5)*0.001" is "(5)" by now and ends as "5".
    if (length.startsWith(QLatin1Char('(')) && length.endsWith(QLatin1Char(')')))
        length = length.mid(1, length.size() - 2);
}

QString LumpedMultText(const QString& orientation, const QString& elementName,
                       const QString& value) {
    QString letter = elementName.left(1);
    // Inductors are written with L, so "shunt", an element name "I1" and "1e-9" give "shunt L
    // 1e-9".
    if (letter == QLatin1String("I")) letter = QStringLiteral("L");
    return QStringLiteral("%1 %2 %3").arg(orientation, letter, value);
}

QString RepeatsText(const QString& entry) {
    bool ok = false;
    const int repeats = entry.toInt(&ok);
    // Writing the parsed number back normalizes it: "03" becomes "3", while "0", "-2" and "x"
    // become "1".
    return ok && repeats > 0 ? QString::number(repeats) : QStringLiteral("1");
}

QString DefinitionFileStem(const QString& modelName) {
    const QString name = modelName.trimmed();
    // A name with blanks at its ends is refused, not trimmed, so a stem that is returned equals
    // the model name exactly.
    if (name.isEmpty() || name != modelName || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return {};
    return name;
}

}  // namespace cb_data
