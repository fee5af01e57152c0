#pragma once

#include <QLineEdit>

// A line edit that commits a typed value through its binding on focus loss and on Enter, once
// per edit; F1 shows the help of the bound parameter.
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);
    ~LineEdit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitLineEdit();
};

// F1 on a widget whose DomNode holds a parameter element with a name: the help for that name.
void ShowHelpForBoundElement(const QObject* widget);
