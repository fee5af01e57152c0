/*
 * Sets up an empty dialog of 640 by 480 pixels and hands its logger to the base.
 */
#include "widgets/TableParamView.h"

namespace harlo {

TableParamView::TableParamView(QWidget* parent, std::shared_ptr<Logger> logger)
    : QDialog(parent), LoggableObject(std::move(logger)) {
    resize(640, 480);
}

TableParamView::~TableParamView() = default;

}  // namespace harlo
