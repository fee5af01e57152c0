#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QStringList>
#include <QWidget>

namespace harlo {

class CpTableView;
class StringTableModel;

// A copyable table view over the caller's columns of texts (StringTableModel).
class TableEditPanel : public QWidget, public LoggableObject {
    Q_OBJECT

public:
    // Throws std::invalid_argument for no columns.
    TableEditPanel(QWidget* parent, std::shared_ptr<Logger> logger, QList<QStringList*>* columns,
                   const QStringList& rowLabels, const QStringList& columnLabels);
    ~TableEditPanel() override;

    CpTableView* view() const { return view_; }
    StringTableModel* model() const { return model_; }

private:
    CpTableView* view_;
    StringTableModel* model_;
};

}  // namespace harlo
