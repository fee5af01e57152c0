/*
 * Text handling for the crosstalk table: it proposes the cell of a new row, builds the ISI cell
 * from stored ports and splits a stored port list. The functions keep no state and answer unusable
 * input with "[]>>[]" or an empty list.
 */
#include "channel_builder/wizard/Crosstalk.h"

namespace cb_wizard {
namespace {

QString WithoutBrackets(QString text) {
    return text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

}  // namespace

// With ISI "[1 2]>>[3 4]" and vector "[1 2 5 6 7 8]", "5 6 7 8" is left; row 2 starts at index 2
// and gives "[7 8]>>[3 4]", and row 3 finds nothing.
QString ProposeCrosstalk(const QString& isiCell, const QString& txPortVector, int k) {
    const QString empty = QStringLiteral("[]>>[]");
    const QString isi = WithoutBrackets(isiCell);
    if (isi.isEmpty() || !isi.contains(QStringLiteral(">>")) || k < 1) return empty;
    const QStringList sides = isi.split(QStringLiteral(">>"));
    const QString isiTx = sides.value(0);
    const QString isiRx = sides.value(1);
    if (isiTx.isEmpty() || isiRx.isEmpty()) return empty;
    QString vector = WithoutBrackets(txPortVector);
    const QString followed = isiTx + QLatin1Char(' ');
    // Taking the following space along avoids a double space, which would split into an empty
    // port.
    vector.remove(vector.contains(followed) ? followed : isiTx);
    vector = vector.trimmed();
    const int width = isiTx.split(QLatin1Char(' ')).size();
    // Computed in 64 bits so a large k cannot overflow; past the next check it fits an int.
    const qint64 start = qint64(width) * (k - 1);
    if (start >= vector.split(QLatin1Char(' ')).size()) return empty;
    const QString group = vector.section(QLatin1Char(' '), int(start), int(start + width - 1));
    return group.isEmpty() ? empty : QStringLiteral("[%1]>>[%2]").arg(group, isiRx);
}

QString IsiFromStoredPorts(const QString& txIlPorts, const QString& rxIlPorts) {
    return QStringLiteral("[%1]>>[%2]").arg(WithoutBrackets(txIlPorts), WithoutBrackets(rxIlPorts));
}

QStringList StoredCrosstalkPorts(const QString& stored) {
    QStringList entries = WithoutBrackets(stored).split(QLatin1Char(';'));
    // Splitting "" yields one empty entry, so without this "[]" would count as one crosstalk.
    entries.removeAll(QString());
    if (entries.size() > kMaxCrosstalkRows) entries = entries.mid(0, kMaxCrosstalkRows);
    return entries;
}

}  // namespace cb_wizard
