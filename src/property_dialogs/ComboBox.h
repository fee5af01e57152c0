#pragma once

#include <QComboBox>

// The in-place value editor of tree cells: reports losing the focus (not to its own popup) and
// Esc, so the cell can drop it.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;

signals:
    void focusOut();
    void escKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
