#pragma once

#include <QTableWidget>

namespace harlo {

// A table whose Copy key puts the first selected block on the clipboard as tab-separated lines.
class CpTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    ~CpTableWidget() override = default;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CopySelection();
};

}  // namespace harlo
