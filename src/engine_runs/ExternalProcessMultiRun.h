#pragma once

#include "engine_runs/ExternalProcess.h"

namespace harlo {

// Reusable form: always has a Qt parent, never deletes itself, runs many children in turn.
class ExternalProcessMultiRun : public ExternalProcess {
    Q_OBJECT
public:
    explicit ExternalProcessMultiRun(QObject* parent);
};

}  // namespace harlo
