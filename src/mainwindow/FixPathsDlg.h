#pragma once

#include "channel_builder/CbRunSettings.h"

#include <QDialog>

#include <functional>

class QAbstractItemModel;
class QTableView;

namespace harlo {

// "Fix  Project Paths": the project's absolute path values, editable in place, with buttons
// that rebase the selected ones onto the working directory ("~") or the project directory
// ("./"). Every change goes straight into the project document.
class FixPathsDlg : public QDialog {
public:
    FixPathsDlg(QAbstractItemModel* model, QString workingDir, QString projectDir,
                QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QTableView* table() const { return table_; }
    void RebaseSelectedOntoWorkingDir();
    void RebaseSelectedOntoProjectDir();
    // Where a refusal is said (title, text); without one the dialog shows a warning box.
    void setRefusalNotice(std::function<void(const QString&, const QString&)> notice) {
        notice_ = std::move(notice);
    }

private:
    std::function<void(const QString&, const QString&)> notice_;
    QTableView* table_ = nullptr;
    QAbstractItemModel* model_ = nullptr;  // not owned
    CbRunSettings runSettings_;
};

}  // namespace harlo
