#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace harlo {

// A path field with a "..." button. The owner connects the button's clicked signal; the
// button's "buddy" property names the line edit.
class FileBrowsableLineEdit : public QWidget {
public:
    enum Mode { ChooseFile = 0, ChooseFolder = 1 };

    explicit FileBrowsableLineEdit(QWidget* parent = nullptr);

    // Opens the chooser of the mode; a chosen path replaces the text, cancel leaves it.
    void browse();

    QPushButton* button() const { return button_; }
    QLineEdit* lineEdit() const { return edit_; }
    int mode() const { return mode_; }
    // 0 file, 1 folder, any other value chooses nothing.
    void setMode(int mode) { mode_ = mode; }

private:
    QPushButton* button_;
    QLineEdit* edit_;
    int mode_ = ChooseFile;
};

}  // namespace harlo
