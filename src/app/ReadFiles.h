#pragma once

#include "app/BatchRunRequest.h"

#include <QString>

namespace harlo {

// What an output of a batch action would overwrite among the files the program reads or runs
// (its key file, its settings file, the request's split table and KESTR configuration, the
// converter, the program itself), as words for a refusal such as "the installation's key file
// /etc/k.key"; empty when it is none of them. Files are compared by device and inode, so a
// link or a second name of one of them is found too.
QString ReadOrRunFileAt(const QString& output, const BatchRunRequest& request);

// The refusal line for an output that is such a file; names the output and what it is.
QString ReadOrRunFileRefusal(const QString& output, const QString& what);

}  // namespace harlo
