/*
 * Pairs an error message with an identifier that callers can read separately.
 */
#include "zorvic/HostError.h"

#include <utility>

namespace zorvic {

HostError::HostError(std::string identifier, const std::string& message)
    : std::runtime_error(message), identifier_(std::move(identifier)) {}

HostError::~HostError() = default;

}  // namespace zorvic
