/*
 * Refuses a null parent by throwing before the base constructor runs, because the base makes a
 * parentless process delete itself after its child.
 */
#include "engine_runs/ExternalProcessMultiRun.h"

#include <stdexcept>

namespace harlo {

namespace {
QObject* RequireParent(QObject* parent) {
    if (!parent)
        throw std::logic_error(
            "ExternalProcessMultiRun request non zero parent qobject in the constructor.");
    return parent;
}
}  // namespace

ExternalProcessMultiRun::ExternalProcessMultiRun(QObject* parent)
    : ExternalProcess(RequireParent(parent)) {}

}  // namespace harlo
