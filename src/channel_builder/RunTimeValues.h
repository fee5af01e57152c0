#pragma once

#include <QString>

namespace cb_data {

// Named values of this run of the program, kept beside the open project but never saved with it.
// A missing name reads as empty text.

// Number of crosstalk rows the synthesis set-up wizard ended with; bounds the crosstalk entries
// the window writes back after a synthesis.
extern const char kCciQuantity[];
// Builder name of the channel builder window built last.
extern const char kCurrentChannelBuilder[];

void SetRunTimeValue(const char* name, const QString& value);
QString RunTimeValue(const char* name);

}  // namespace cb_data
