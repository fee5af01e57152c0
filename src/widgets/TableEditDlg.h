#pragma once

#include <QDialog>

namespace harlo {

class TableEditPanel;

// A table panel above Ok and Cancel; the caller titles it and runs it with exec().
class TableEditDlg : public QDialog {
    Q_OBJECT

public:
    TableEditDlg(TableEditPanel* panel, QWidget* parent, Qt::WindowFlags flags);
    ~TableEditDlg() override;

    TableEditPanel* panel() const { return panel_; }

private:
    TableEditPanel* panel_;
};

}  // namespace harlo
