#pragma once

#include <QString>
#include <QStringList>

namespace cb_wizard {

// Stored crosstalk rows beyond this are dropped, so a damaged project cannot make the page
// build an unbounded table.
constexpr int kMaxCrosstalkRows = 256;

// "[tx]>>[rx]" proposal for crosstalk row k (k >= 1): the TX port vector minus the ISI TX ports,
// cut into groups of the ISI width, with the ISI RX ports; "[]>>[]" when nothing is left.
QString ProposeCrosstalk(const QString& isiCell, const QString& txPortVector, int k);

// ISI cell from the stored TX and RX IL ports: "[tx]>>[rx]".
QString IsiFromStoredPorts(const QString& txIlPorts, const QString& rxIlPorts);

// Entries of a stored CCI port list: brackets removed, split at ";", empty entries dropped,
// at most kMaxCrosstalkRows.
QStringList StoredCrosstalkPorts(const QString& stored);

}  // namespace cb_wizard
