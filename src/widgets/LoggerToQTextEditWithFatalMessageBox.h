#pragma once

#include "widgets/CriticalMessagePresenter.h"
#include "widgets/LoggerToQTextEdit.h"

#include <memory>

namespace harlo {

// A window's log: levels into the pane, FATAL as a critical message box "title::text".
class LoggerToQTextEditWithFatalMessageBox : public LoggerToQTextEdit {
public:
    LoggerToQTextEditWithFatalMessageBox(int verbosity, QTextEdit* edit,
                                         std::shared_ptr<CriticalMessagePresenter> presenter =
                                             std::make_shared<QMessageBoxPresenter>());
};

}  // namespace harlo
