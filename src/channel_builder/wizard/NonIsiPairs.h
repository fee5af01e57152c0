#pragma once

#include <QDomElement>

class QTableWidget;

namespace cb_wizard {

// Writes the node table's grouped pairs that are not the ISI path into the nonISI attributes of
// the "TX IL Ports" and "RX IL Ports" params under the channel's OPTIONS element.
void WriteNonIsiPairs(const QDomElement& dovel, const QTableWidget* nodeTable);

// Joins the rows of the stored nonISI pairs again (no messages, no ISI mark).
void RestoreNonIsiPairs(const QDomElement& dovel, QTableWidget* nodeTable);

}  // namespace cb_wizard
