#pragma once

#include "framework/LoggableObject.h"

#include <QDialog>

namespace harlo {

// A diagnostic dialog over one parameter model; filled by setupFilteredParamView or
// setupParamView, titled and shown by its owner.
class TableParamView : public QDialog, public LoggableObject {
    Q_OBJECT
public:
    TableParamView(QWidget* parent, std::shared_ptr<Logger> logger);
    ~TableParamView() override;
};

}  // namespace harlo
