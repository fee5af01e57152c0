/*
 * Keeps the joined node pairs that are not the ISI path in the channel's XML, so that a later
 * session can join the same rows again. Writing gathers two parallel lists, where entry i on the
 * TX side belongs to entry i on the RX side. Restoring walks both lists by index and hands the
 * bare port numbers to ApplyPortAssignment, which finds and joins the rows. Both directions locate
 * their params through FindIlParams.
 */
#include "channel_builder/wizard/NonIsiPairs.h"

#include "channel_builder/wizard/NodePairs.h"

#include <QDomNodeList>
#include <QStringList>
#include <QTableWidget>

namespace cb_wizard {
namespace {

const QString kNonIsi = QStringLiteral("nonISI");

// The last "TX IL Ports" and "RX IL Ports" params seen, stopping once both are found.
void FindIlParams(const QDomElement& dovel, QDomElement* tx, QDomElement* rx) {
    const QDomElement options = dovel.firstChildElement(QStringLiteral("OPTIONS"));
    const QDomNodeList params = options.elementsByTagName(QStringLiteral("param"));
    // A param that is not there leaves its element null, which the callers must allow for.
    // QDomElement is a shared handle, so attributes set through tx or rx land in the document
    // itself.
    for (int i = 0; i < params.size() && (tx->isNull() || rx->isNull()); ++i) {
        const QDomElement param = params.at(i).toElement();
        const QString label = param.attribute(QStringLiteral("label"));
        if (label == QLatin1String("TX IL Ports"))
            *tx = param;
        else if (label == QLatin1String("RX IL Ports"))
            *rx = param;
    }
}

QString WithoutBrackets(QString text) {
    return text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

}  // namespace

void WriteNonIsiPairs(const QDomElement& dovel, const QTableWidget* nodeTable) {
    QDomElement tx;
    QDomElement rx;
    FindIlParams(dovel, &tx, &rx);
    QStringList txPairs;
    QStringList rxPairs;
    for (int row = 0; row < nodeTable->rowCount(); ++row) {
        const QTableWidgetItem* in = nodeTable->item(row, kGlobalInput);
        const QTableWidgetItem* assignment = nodeTable->item(row, kAssignment);
        const QTableWidgetItem* out = nodeTable->item(row, kGlobalOutput);
        if (!in || !assignment || !out) continue;
        // Brackets mark a joined row: "[3 4]" with "[9 10]" is kept, a single row "3" with "9" is
        // not.
        if (in->text().contains(QLatin1Char('[')) && out->text().contains(QLatin1Char('[')) &&
            assignment->text() != QLatin1String("ISI")) {
            txPairs << in->text();
            rxPairs << out->text();
        }
    }
    // Without pairs this stores an empty string, which also clears a list from an earlier run.
    if (!tx.isNull()) tx.setAttribute(kNonIsi, txPairs.join(QLatin1Char(';')));
    if (!rx.isNull()) rx.setAttribute(kNonIsi, rxPairs.join(QLatin1Char(';')));
}

void RestoreNonIsiPairs(const QDomElement& dovel, QTableWidget* nodeTable) {
    QDomElement tx;
    QDomElement rx;
    FindIlParams(dovel, &tx, &rx);
    const QString txText = tx.attribute(kNonIsi);
    const QString rxText = rx.attribute(kNonIsi);
    // Needed before the split, since splitting an empty string yields one empty entry rather than
    // none.
    if (txText.isEmpty() || rxText.isEmpty()) return;
    const QStringList txPairs = txText.split(QLatin1Char(';'));
    const QStringList rxPairs = rxText.split(QLatin1Char(';'));
    // A hand-edited project may hold fewer RX entries; missing ones read as empty.
    for (int i = 0; i < txPairs.size(); ++i)
        ApplyPortAssignment(nodeTable, WithoutBrackets(txPairs[i]),
                            WithoutBrackets(rxPairs.value(i)), false);
}

}  // namespace cb_wizard
