/*
 * Converts between the cells of the crosstalk table and the list texts stored for its rows.
 * ParseList() splits a stored text into elements; on the way back RowElements() gathers the cells
 * through a converter given by the caller, and JoinRow() writes the elements in the bracket style
 * of the row. Further helpers turn time steps into picoseconds and back, and port cells into
 * groups and back. Nothing is remembered between calls, and a cell or expression that cannot be
 * converted yields nullopt instead of a substitute value.
 */
#include "property_dialogs/data_channel/XTalkLists.h"

#include "framework/ArithmeticEvaluator.h"

#include <QRegularExpression>

#include <cmath>

namespace xtalk {

namespace {

// The single quotes are part of the element, so AnyQuoted() sees them and a lone default is stored
// in braces.
const QString kDefaultElement = QStringLiteral("'default'");

bool AnyQuoted(const QStringList& elements) {
    for (const QString& e : elements)
        if (e.contains(QLatin1Char('\''))) return true;
    return false;
}

QString Braced(const QStringList& elements) {
    return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<double> Evaluate(const QString& expression) {
    ArithmeticEvaluator evaluator;
    return evaluator.Evaluate(expression);
}

QString RemoveBrackets(QString text) {
    return text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

}  // namespace

const QStringList& RowLabels() {
    static const QStringList labels{"UI (ps)",       "File",     "Node",
                                    "Scale",         "EQ Tap Location",
                                    "EQ Tap value",  "Multiple", "Calculation Method",
                                    "Phase Shift"};
    return labels;
}

int ParamOfRow(int row) {
    // Indexed by row number, so the order must match the row constants and RowLabels(). A row
    // outside the table gives 0.
    static const int params[kRowCount] = {kCrosstalkUi,          kCrosstalkFiles,
                                          kCrosstalkNodes,       kCrosstalkScale,
                                          kCrosstalkTapPlacement, kCrosstalkTapCoefficients,
                                          kCrosstalkMultiple,    kCrosstalkMethod,
                                          kCrosstalkPhase};
    return row >= 0 && row < kRowCount ? params[row] : 0;
}

QString RowDefault(int row) {
    switch (row) {
        case kScaleRow:
        case kMultipleRow:
            return QStringLiteral("1");
        case kTapLocationRow:
        case kTapValueRow:
            return kDefaultElement;
        case kMethodRow:
            return QStringLiteral("Peak CCI distribution");
        case kPhaseRow:
            return QStringLiteral("0");
        default:
            return QString();
    }
}

// With braceStripping every brace goes, wherever it stands, and square brackets stay. Without it
// only one pair enclosing the whole text is removed: "{[1 2],[3]}" gives "[1 2]" and "[3]", while
// "[1],[2]" is split as it stands.
QStringList ParseList(const QString& text, int n, bool braceStripping) {
    QString inside;
    if (braceStripping) {
        inside = text;
        inside.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    } else {
        static const QRegularExpression braces(QStringLiteral("^\\{([^\\}]*)\\}$"));
        static const QRegularExpression brackets(QStringLiteral("^\\[([^\\]]*)\\]$"));
        QRegularExpressionMatch match = braces.match(text);
        if (!match.hasMatch()) match = brackets.match(text);
        inside = match.hasMatch() ? match.captured(1) : text;
    }
    inside = inside.trimmed();
    // A comma anywhere wins over blanks, so "a b,c" gives "a b" and "c".
    const QChar separator =
        inside.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(' ');
    // Empty parts are kept so that later elements stay in their column: "1,,2" gives three
    // elements. An empty text gives one empty element, not an empty list.
    QStringList elements = inside.split(separator, Qt::KeepEmptyParts);
    // A leading default stands for all columns: "{'default'}" with n = 3 becomes three defaults.
    // Other short lists stay short, so callers cannot count on n elements.
    if (!elements.isEmpty() && elements.size() < n &&
        elements.first().contains(QLatin1String("default"))) {
        while (elements.size() < n) elements << kDefaultElement;
    }
    return elements;
}

int ParseCount(const QString& text) {
    bool ok = false;
    // "[3]" reads as 3, and text that is no whole number as 0.
    const int count = RemoveBrackets(text).toInt(&ok, 10);
    // A count steers the size of the table: a negative or huge one would break it.
    return ok && count >= 0 && count <= kMaxCrosstalkCount ? count : 0;
}

// Quotes already in the path are removed first, so quoting a quoted path changes nothing.
QString QuotedFile(const QString& path) {
    return QLatin1Char('\'') + QString(path).remove(QLatin1Char('\'')) + QLatin1Char('\'');
}

// A single element is mostly stored bare and several get brackets, with the separator and bracket
// kind set by the row. Three scales give "[1 2 3]", two UI values "{100,200}".
QString JoinRow(int row, const QStringList& elements) {
    const int k = elements.size();
    switch (row) {
        case kUiRow:
            if (k == 0) return QString();
            return k == 1 ? elements.first() : Braced(elements);
        case kFileRow:
            if (k == 0) return QString();
            // A lone file loses its quotes, but in a list they stay: a.s4p against
            // {'a.s4p','b.s4p'}.
            return k == 1 ? QString(elements.first()).remove(QLatin1Char('\'')) : Braced(elements);
        case kNodeRow:
            if (k == 0) return QString();
            // A quoted node keeps its braces even when alone, as in {'n1'}; a plain 5 stays bare,
            // and 1 and 2 become [1,2].
            if (k == 1)
                return AnyQuoted(elements) ? Braced(elements) : elements.first();
            return AnyQuoted(elements)
                       ? Braced(elements)
                       : QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
        case kScaleRow:
        case kMultipleRow:
        case kPhaseRow:
            if (k == 0) return QString();
            return k == 1 ? elements.first()
                          : QLatin1Char('[') + elements.join(QLatin1Char(' ')) + QLatin1Char(']');
        case kTapLocationRow:
        case kTapValueRow:
            // The tap rows store an empty list as "{}", where the rows above store an empty text.
            if (k == 0) return QStringLiteral("{}");
            if (k == 1)
                return AnyQuoted(elements) ? Braced(elements) : elements.first();
            return Braced(elements);
        default:
            return elements.join(QLatin1Char(' '));
    }
}

std::optional<QStringList> RowElements(const QStringList& cells, const ElementOf& element,
                                       const QString& placeholder) {
    // Blank cells after the last filled one are dropped, while those before it take the
    // placeholder: "a", "", "b", "" with placeholder "0" gives a, 0, b. If all cells are blank,
    // last stays -1 and the list is empty.
    int last = -1;
    for (int i = 0; i < cells.size(); ++i)
        if (!cells.at(i).trimmed().isEmpty()) last = i;
    QStringList elements;
    for (int i = 0; i <= last; ++i) {
        const QString& cell = cells.at(i);
        if (cell.trimmed().isEmpty()) {
            elements << placeholder;
            continue;
        }
        const std::optional<QString> stored = element(cell);
        // One cell that fails gives up the whole row, so a partial list never reaches the caller.
        if (!stored) return std::nullopt;
        elements << *stored;
    }
    return elements;
}

std::optional<QString> StepsToPs(const QString& steps, const QString& timeStep) {
    const std::optional<double> ps =
        Evaluate(QStringLiteral("(%1*%2)*1e12").arg(steps, timeStep));
    if (!ps) return std::nullopt;
    return QString::number(*ps, 'g', 6);
}

std::optional<QString> PsToSteps(const QString& ps, const QString& timeStep) {
    // 100 ps at a time step of 5e-13 s gives 200 steps. The parentheses let either operand be an
    // expression, such as 50+50.
    const std::optional<double> steps =
        Evaluate(QStringLiteral("(%1)*1e-12/(%2)").arg(ps, timeStep));
    if (!steps) return std::nullopt;
    // Only whole steps are stored: 12.3 ps at 1e-12 s becomes 12.
    double whole = std::round(*steps);
    if (whole == 0.0) whole = 0.0;  // no "-0"
    return QString::number(whole, 'g', 6);
}

// Unlike in JoinRow(), a single plain node is bracketed too: 3 gives "[3]" and 'n1' gives
// "{'n1'}".
QString IsiNodeValue(const QString& cell) {
    return (cell.contains(QLatin1Char('\'')) ? QStringLiteral("{%1}") : QStringLiteral("[%1]"))
        .arg(cell);
}

std::optional<PortPair> ParsePortCell(const QString& cell) {
    const QStringList parts = RemoveBrackets(cell).split(QStringLiteral(">>"), Qt::KeepEmptyParts);
    // A cell without ">>" is no pair, but "[]>>[]" is one with two empty sides. Anything after a
    // second ">>" is ignored.
    if (parts.size() < 2) return std::nullopt;
    return PortPair{parts.at(0).trimmed(), parts.at(1).trimmed()};
}

QString PortCellText(const QString& tx, const QString& rx) {
    return QStringLiteral("[%1]>>[%2]").arg(tx.trimmed(), rx.trimmed());
}

QStringList PortGroups(const QString& value) {
    // "[1 2;3 4]" gives "1 2" and "3 4"; an empty group is kept so that the later ones hold their
    // index.
    return RemoveBrackets(value).split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

QString JoinPortGroups(const QStringList& groups) {
    return QStringLiteral("[%1]").arg(groups.join(QLatin1Char(';')));
}

void CollectPortGroups(const QStringList& cells, QStringList* tx, QStringList* rx) {
    int last = -1;
    for (int i = 0; i < cells.size(); ++i)
        if (ParsePortCell(cells.at(i))) last = i;
    // Both lists grow by one entry per cell, so tx and rx stay matched by index. A cell without a
    // pair adds an empty string to each, and such cells after the last pair add nothing. The lists
    // are appended to, not cleared.
    for (int i = 0; i <= last; ++i) {
        const std::optional<PortPair> pair = ParsePortCell(cells.at(i));
        *tx << (pair ? pair->tx : QString());
        *rx << (pair ? pair->rx : QString());
    }
}

QString PortCountOfFile(const QString& path) {
    // The digits between "s" and the final "p" are the port count: "ch.s12p" gives "12". The match
    // is case-sensitive, and other endings give an empty text.
    static const QRegularExpression touchstone(QStringLiteral("(.*s)(\\d+)p$"));
    const QRegularExpressionMatch match = touchstone.match(path);
    return match.hasMatch() ? match.captured(2) : QString();
}

}  // namespace xtalk
