#pragma once

#include "framework/LoggableObject.h"
#include "kestr/AliasedTr0s.h"

#include <QFrame>

#include <memory>

namespace harlo {
class CpTableView;
}

namespace kestr {

class FileAliasesTableModel;

// The case's file aliases above a signal-group table: add, remove, choose the file of an alias.
class FileAliasesTablePanel : public QFrame, public harlo::LoggableObject {
    Q_OBJECT
public:
    FileAliasesTablePanel(std::shared_ptr<AliasedTr0s> aliases, QWidget* parent,
                          std::shared_ptr<harlo::Logger> logger);

    FileAliasesTableModel* model() const { return model_; }
    harlo::CpTableView* view() const { return view_; }

    void onAddAlias();
    void onRemoveAlias();
    void onAliasClicked(const QModelIndex& index);

public slots:
    void customRowMenuRequested(const QPoint& pos);
    void UpdateView();

private:
    void DoLayout();

    FileAliasesTableModel* model_;
    harlo::CpTableView* view_ = nullptr;
};

}  // namespace kestr
