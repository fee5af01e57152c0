#pragma once

#include <QString>

// Where an engine package is installed: a wildcard name filter and a folder.
struct EngineLocation {
    QString nameFilter;
    QString folder;
};

// Default location of the Veldra and KESTR engines for this platform; on Linux the folder is the
// installation setting "engines/veldra_scripts_dir".
EngineLocation tarsaToolLocation();

// Absolute path of the newest file in the location that matches its filter; empty when none
// (or when the folder is missing or not given). Among several, the name whose numeric parts fold to
// the greatest number wins; the first listed wins a tie.
QString findNewestEngine(const EngineLocation& location);
