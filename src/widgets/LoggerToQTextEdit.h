#pragma once

#include "framework/Logger.h"

class QTextEdit;

namespace harlo {

// Every level into one text pane, in a colour per level. A null pane throws
// std::invalid_argument.
class LoggerToQTextEdit : public Logger {
public:
    LoggerToQTextEdit(int verbosity, QTextEdit* edit);
};

}  // namespace harlo
