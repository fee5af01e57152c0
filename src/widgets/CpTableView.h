#pragma once

#include <QTableView>

namespace harlo {

// A table view whose Copy key puts the first selected block on the clipboard as tab-separated
// lines; every other key, Paste included, keeps the item view's own handling.
class CpTableView : public QTableView {
public:
    using QTableView::QTableView;
    ~CpTableView() override = default;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CopySelection();
};

}  // namespace harlo
