/*
 * Builds a table view on a model that reads and writes the caller's lists directly, so those lists
 * must outlive the panel.
 */
#include "widgets/TableEditPanel.h"

#include "widgets/CpTableView.h"
#include "widgets/StringTableModel.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <stdexcept>

namespace harlo {

TableEditPanel::TableEditPanel(QWidget* parent, std::shared_ptr<Logger> logger,
                               QList<QStringList*>* columns, const QStringList& rowLabels,
                               const QStringList& columnLabels)
    : QWidget(parent), LoggableObject(std::move(logger)) {
    // Checked before the view and model are made, so a null or empty list leaves no half-built
    // table.
    if (!columns || columns->isEmpty())
        throw std::invalid_argument("TableEditPanel was initialized with 0 rows.");
    view_ = new CpTableView(this);
    model_ = new StringTableModel(columns, this);
    model_->setHorizontalHeaderLabels(columnLabels);
    model_->setVerticalHeaderLabels(rowLabels);
    view_->setModel(model_);
    // Sizes are measured from the cells and headers, so the model and its labels must be in place
    // first.
    view_->resizeColumnsToContents();
    view_->resizeRowsToContents();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
}

TableEditPanel::~TableEditPanel() = default;

}  // namespace harlo
