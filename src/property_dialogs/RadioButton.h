#pragma once

#include <QRadioButton>

// A radio button that writes its Value through its binding when clicked.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    RadioButton(const QString& text, QWidget* parent = nullptr);
    ~RadioButton() override;

public slots:
    // The write-back step the tabs call for any bound widget.
    void applyChanges();

protected:
    bool event(QEvent* event) override;
};
