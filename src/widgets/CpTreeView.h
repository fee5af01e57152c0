#pragma once

#include <QTreeView>

namespace harlo {

// A tree whose Copy key puts the selected cells on the clipboard as tab-separated text.
class CpTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    ~CpTreeView() override = default;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CopySelection();
};

}  // namespace harlo
