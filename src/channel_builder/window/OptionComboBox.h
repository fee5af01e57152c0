#pragma once

#include <QComboBox>

namespace cb_window {

// The drop-down editor of an option cell; tells when it loses focus or Escape is pressed, so
// the window can drop it without a choice.
class OptionComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

signals:
    void focusOut();
    void escKeyPressed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace cb_window
