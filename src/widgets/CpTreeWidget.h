#pragma once

#include <QStringList>
#include <QTreeWidget>

class QLineEdit;

namespace harlo {

// A tree widget with tab-separated Copy and Paste. Cells that show a line edit as item widget
// are copied from and pasted into that line edit rather than the model.
class CpTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    ~CpTreeWidget() override = default;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CopySelection();
    void PasteClipboard();
    // Writes the next line into `item` and its children, depth first.
    void PasteInto(QTreeWidgetItem* item, int column, QList<QStringList>& lines);
    void SetCell(QTreeWidgetItem* item, int column, const QString& text);
    QLineEdit* CellLineEdit(QTreeWidgetItem* item, int column) const;
};

}  // namespace harlo
