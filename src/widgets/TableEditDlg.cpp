/*
 * Stacks a table panel over an Ok and Cancel row and ends the dialog with the matching result.
 */
#include "widgets/TableEditDlg.h"

#include "widgets/TableEditPanel.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace harlo {

TableEditDlg::TableEditDlg(TableEditPanel* panel, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), panel_(panel) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // Adding the panel to the dialog's layout makes the dialog its parent, so the panel is deleted
    // along with the dialog.
    layout->addWidget(panel);
    layout->addWidget(buttons);
}

TableEditDlg::~TableEditDlg() = default;

}  // namespace harlo
