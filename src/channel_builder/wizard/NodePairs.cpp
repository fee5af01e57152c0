/*
 * Joins two single-node table rows into one differential pair row, splits such a row again, and
 * replays a stored pairing. The table cells are the only state: a pair is recorded in the text of
 * its cells, "label<a b>@cell" for nodes and "[a b]" for global ports, plus a mark on the source
 * cell. GroupRows writes these forms and SplitPairRow parses them back, so a change to one format
 * has to be made in both. ApplyPortAssignment finds its rows by their port numbers and then goes
 * through GroupRows.
 */
#include "channel_builder/wizard/NodePairs.h"

#include <QStringList>
#include <QTableWidget>

namespace cb_wizard {
namespace {

const QString kGrouped = QStringLiteral("Grouped");
const QString kGroupingError = QStringLiteral("Grouping Error");

// Cells without an item read as empty text, so callers can parse without null checks.
QString Text(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QString StripAngles(QString text) {
    return text.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
}

// Label "TX", nodes "1" and "2" and cell "(3,4)" give "TX<1 2>@(3,4)". All values go into one arg
// call, so a percent sign in a label is not taken for a placeholder.
QString PairText(const QString& label, const QString& first, const QString& second,
                 const QString& cell) {
    return QStringLiteral("%4<%2 %3>@%1").arg(cell, first, second, label);
}

QTableWidgetItem* PlainItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Splits "label<a b>@cell" into its two single-node texts; false when it has another form.
bool SplitNodeText(const QString& text, QString* first, QString* second) {
    // "TX<1 2>@(3,4)" splits at "@" and then at "<" into "TX", "1 2" and "(3,4)", giving
    // "TX<1>@(3,4)" and "TX<2>@(3,4)". The outputs are written only on success.
    const QStringList at = text.split(QLatin1Char('@'));
    if (at.size() < 2) return false;
    const QStringList angle = at[0].split(QLatin1Char('<'));
    if (angle.size() < 2) return false;
    const QStringList nodes = StripAngles(angle[1]).split(QLatin1Char(' '));
    if (nodes.size() < 2) return false;
    *first = QStringLiteral("%3<%2>@%1").arg(at[1], nodes[0], angle[0]);
    *second = QStringLiteral("%3<%2>@%1").arg(at[1], nodes[1], angle[0]);
    return true;
}

// Expects the part after "<": "1 2>" is a pair, "1>" is not.
bool IsPairNode(const QString& nodePart) {
    return StripAngles(nodePart).split(QLatin1Char(' ')).size() > 1;
}

}  // namespace

// Joins row b into row a. False means a refusal, reported through the critic if there is one; true
// is also returned when the cells lack the expected form and nothing was changed.
bool GroupRows(QTableWidget* table, int a, int b, const Critic& critic) {
    const QStringList sourceA = Text(table, a, kSourceNode).split(QLatin1Char('@'));
    const QStringList sinkA = Text(table, a, kSinkNode).split(QLatin1Char('@'));
    const QStringList sourceB = Text(table, b, kSourceNode).split(QLatin1Char('@'));
    const QStringList sinkB = Text(table, b, kSinkNode).split(QLatin1Char('@'));
    if (sourceA.size() < 2 || sinkA.size() < 2 || sourceB.size() < 2 || sinkB.size() < 2)
        return true;
    const QStringList sourceLabelA = sourceA[0].split(QLatin1Char('<'));
    const QStringList sinkLabelA = sinkA[0].split(QLatin1Char('<'));
    if (sourceLabelA.size() < 2 || sinkLabelA.size() < 2) return true;
    // Refuses only when both ends lie in different cells; a shared source cell or a shared sink
    // cell is enough to go on.
    if (sourceA[1] != sourceB[1] && sinkA[1] != sinkB[1]) {
        if (critic)
            critic(kGroupingError, QStringLiteral("Cannot group nodes from different cells"));
        return false;
    }
    // Checked before the first write, so that a missing item cannot leave row a half joined. Row
    // b's source and sink need no check, as their text was already parsed.
    for (const auto& cell : {qMakePair(a, 0), qMakePair(a, 1), qMakePair(b, 1), qMakePair(a, 2),
                             qMakePair(a, 3), qMakePair(b, 3), qMakePair(a, 4)}) {
        if (!table->item(cell.first, cell.second)) return true;
    }
    const QStringList sourceLabelB = sourceB[0].split(QLatin1Char('<'));
    if (sourceLabelB.size() < 2) return true;
    // A pair holds exactly two nodes, so a row that is already joined cannot take a third.
    if (IsPairNode(sourceLabelA[1]) || IsPairNode(sourceLabelB[1])) {
        if (critic)
            critic(kGroupingError,
                   QStringLiteral(
                       "Cannot define differential pair with an existing differential pair row."));
        return false;
    }
    QTableWidgetItem* source = table->item(a, kSourceNode);
    source->setText(PairText(sourceLabelA[0], StripAngles(sourceLabelA[1]),
                             StripAngles(sourceLabelB[1]), sourceA[1]));
    source->setWhatsThis(kGrouped);
    table->item(a, kGlobalInput)
        ->setText(QStringLiteral("[%1 %2]").arg(Text(table, a, kGlobalInput),
                                                Text(table, b, kGlobalInput)));
    table->item(a, kGlobalOutput)
        ->setText(QStringLiteral("[%1 %2]").arg(Text(table, a, kGlobalOutput),
                                                Text(table, b, kGlobalOutput)));
    const QStringList sinkLabelB = sinkB[0].split(QLatin1Char('<'));
    if (sinkLabelB.size() >= 2) {
        table->item(a, kSinkNode)
            ->setText(PairText(sinkLabelA[0], StripAngles(sinkLabelA[1]),
                               StripAngles(sinkLabelB[1]), sinkA[1]));
        // Comes last because row b's texts are read up to here. Rows below it move up: with a = 3
        // and b = 1 the joined row ends at index 2, so callers must not reuse a.
        table->removeRow(b);
    }
    return true;
}

// Meant for a joined row: the new row is inserted before any text is parsed, so another row would
// gain a nearly empty neighbour.
void SplitPairRow(QTableWidget* table, int r) {
    if (r < 0 || r >= table->rowCount()) return;
    // Inserting below leaves r itself valid for the reads that follow.
    table->insertRow(r + 1);
    const QString source = Text(table, r, kSourceNode);
    const QString assignment = Text(table, r, kAssignment);
    const QString sink = Text(table, r, kSinkNode);

    QString first;
    QString second;
    if (SplitNodeText(source, &first, &second)) {
        table->item(r, kSourceNode)->setText(first);
        table->setItem(r + 1, kSourceNode, PlainItem(second));
    }
    QString input = Text(table, r, kGlobalInput);
    QString output = Text(table, r, kGlobalOutput);
    const QStringList inputs =
        input.remove(QLatin1Char('[')).remove(QLatin1Char(']')).split(QLatin1Char(' '));
    const QStringList outputs =
        output.remove(QLatin1Char('[')).remove(QLatin1Char(']')).split(QLatin1Char(' '));
    // "[1 2]" and "[3 4]" put 1 and 3 in the upper row and 2 and 4 in the lower. Both must hold
    // two ports, or neither cell is touched.
    if (inputs.size() >= 2 && outputs.size() >= 2) {
        table->item(r, kGlobalInput)->setText(inputs[0]);
        table->item(r, kGlobalOutput)->setText(outputs[0]);
        table->setItem(r + 1, kGlobalInput, PlainItem(inputs[1]));
        table->setItem(r + 1, kGlobalOutput, PlainItem(outputs[1]));
    }
    if (SplitNodeText(sink, &first, &second)) {
        table->item(r, kSinkNode)->setText(first);
        table->setItem(r + 1, kSinkNode, PlainItem(second));
    }
    if (!table->item(r, kAssignment))
        table->setItem(r, kAssignment, new QTableWidgetItem(assignment));
    // Both halves keep the assignment, so splitting a row marked "ISI" gives two rows marked
    // "ISI".
    table->setItem(r + 1, kAssignment, new QTableWidgetItem(assignment));
    // Removes the mark, so the context menu stops offering to undo a pair that no longer exists.
    if (QTableWidgetItem* item = table->item(r, kSourceNode)) item->setWhatsThis(QString());
}

void ApplyPortAssignment(QTableWidget* table, const QString& txNodes, const QString& rxNodes,
                         bool isi) {
    if (txNodes.trimmed().isEmpty() || rxNodes.trimmed().isEmpty()) return;
    const QStringList tx = txNodes.trimmed().split(QLatin1Char(' '));
    const QStringList rx = rxNodes.trimmed().split(QLatin1Char(' '));
    // Compares the exact text of both port cells and takes the first match. A joined row reads "[1
    // 2]" and is not found by "1", so applying the same pair twice changes nothing.
    auto findRow = [table](const QString& in, const QString& out) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* item = table->item(row, kGlobalInput);
            if (item && item->text() == in && Text(table, row, kGlobalOutput) == out) return row;
        }
        return -1;
    };
    const int rowA = findRow(tx[0], rx[0]);
    // One node on each side marks a single path and joins nothing.
    if (tx.size() == 1 && rx.size() == 1) {
        if (rowA >= 0 && isi) {
            if (!table->item(rowA, kAssignment))
                table->setItem(rowA, kAssignment, new QTableWidgetItem);
            table->item(rowA, kAssignment)->setText(QStringLiteral("ISI"));
        }
        return;
    }
    // Pairs match by position: "1 2" with "3 4" looks for the rows 1 to 3 and 2 to 4. Entries
    // after the second are ignored, and both rows must exist before anything is joined.
    if (tx.size() < 2 || rx.size() < 2) return;
    const int rowB = findRow(tx[1], rx[1]);
    if (rowA < 0 || rowB < 0) return;
    // The joined row moves up when row B above it goes; its cell item stays the same.
    QTableWidgetItem* assignment = table->item(rowA, kAssignment);
    if (GroupRows(table, rowA, rowB, Critic()) && isi && assignment)
        assignment->setText(QStringLiteral("ISI"));
}

}  // namespace cb_wizard
