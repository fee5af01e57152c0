/*
 * Gives each newly constructed command a fresh UUID text, which copies keep.
 */
#include "engine_runs/ExternalCommand.h"

#include <QUuid>

namespace harlo {

ExternalCommand::ExternalCommand() : id_(QUuid::createUuid().toString(QUuid::WithBraces)) {}

}  // namespace harlo
