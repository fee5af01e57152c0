#pragma once

#include <QString>

#include <functional>

class QTableWidget;

namespace cb_wizard {

// Columns of the node-assignment table.
enum NodeColumn {
    kSourceNode = 0,
    kGlobalInput = 1,
    kAssignment = 2,
    kGlobalOutput = 3,
    kSinkNode = 4
};

// Shows a critical message (title, text); empty means no messages.
using Critic = std::function<void(const QString& title, const QString& text)>;

// Joins rows a and b into one differential-pair row a. False when refused (different
// components, or a row that is already a pair); true otherwise, also when texts of an
// unexpected form leave the table unchanged.
bool GroupRows(QTableWidget* table, int a, int b, const Critic& critic);

// Splits pair row r back into two single rows r and r + 1.
void SplitPairRow(QTableWidget* table, int r);

// Finds the rows of the TX/RX node lists ("3" or "3 4") and marks them as the ISI path, or
// joins a two-node path into a pair (and marks it when isi).
void ApplyPortAssignment(QTableWidget* table, const QString& txNodes, const QString& rxNodes,
                         bool isi);

}  // namespace cb_wizard
