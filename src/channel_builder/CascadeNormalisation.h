#pragma once

#include "framework/Logger.h"

#include <QDomElement>

#include <memory>

namespace cb_data {

// Sets the component's thru_map from its port lists: for each port 1..N the other ports of its
// thru group, padded with "0" to the widest group; replaces any earlier value.
void BuildComponentThruMap(QDomElement component);

// Puts the CascadeList of the channel element in the engine's order (Source, components by
// column and row, Sink, Source links, other links, Sink links), gives every component without a
// thru map one, and numbers the Source and Sink sides of the terminal links from 1 without gaps.
// Edits the document in place; failed appends are logged as warnings and the rest goes on.
void NormalizeCascadeList(const QDomNode& dovel, const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_data
