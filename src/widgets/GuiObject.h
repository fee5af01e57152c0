#pragma once

#include <QObject>
#include <QString>

class QTextEdit;

namespace harlo {

// Lives on the text pane's thread as the pane's child; log sinks reach the pane through its
// slot, so writes from other threads are queued to the GUI thread.
class GuiObject : public QObject {
    Q_OBJECT
public:
    // colour is a Qt::GlobalColor value.
    GuiObject(QTextEdit* edit, int colour);

public slots:
    void Print(const QString& text);

private:
    QTextEdit* edit_;
    int colour_;
};

}  // namespace harlo
