#pragma once

#include <string>

// Private folder of this run's temporary files (made on first use, mode 0700), and the path of
// one of them inside it; empty when the folder cannot be made.
std::string runTemporaryPath(const char* name);
// Deletes the run's own temporary files and their folder unless ORLA_KEEP_TEMPORARY_FILES is set.
void removeTemporaryFiles();
