#pragma once

#include <QApplication>

namespace harlo {

// Wait cursor for the length of a blocking panel action, events processed on both ends so
// it shows at once and goes at once.
class WaitCursor {
public:
    WaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    }
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace harlo
