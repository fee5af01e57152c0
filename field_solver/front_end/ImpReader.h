#pragma once

// Reader of the .imp cross-section file.

#include "RunRecords.h"

#include <cstdio>

struct MeshLayerList {
    int count;
    int* layers;
};

// Fills the records from the open file; 0 or a negative error code. The conductor array is
// handed to the caller (free with freeConductorArray). Inputs that end the run come back as
// kOrlaExitStatusOne, kOrlaExitStatusMinusOne or kOrlaAbnormalEnd after their message has been
// printed; the program, not the reader, ends the process.
int readImpFile(FILE* file, char* outputFormat, ModelSettings* settings, StackRecord* stack,
                ConductorRecord** conductors, int* conductorCount, MeshLayerList* meshLayers,
                double* meshSize, double* lengthUnit, orlaGCDataContainer* gcModels);
void freeConductorArray(ConductorRecord* conductors, int count);
// The run's .log file, which the reader's messages also go to (none: standard error only).
void setImpReaderLog(FILE* log);
// Line of the last read's solution-setting key `key` ("CUBEGRIDRESOL"); 0 when it was not given.
int impSettingLine(const char* key);
// Line of the last read's NAME or OUTPUT word (the OUTPUT line only when its format was taken),
// of the STACK line that named the process file, of the GEOMFILE word, or of the back-plane line
// ("GROUNDPLANE") that named the frequency table, of the solver name taken last ("SOLVER"), or
// of the plane lines ("TOPPLANE", "SUBSTRATE", "BACKPLANE" for GROUNDPLANE or BACKPLANE);
// 0 when it was not given.
int impWordLine(const char* word);
void notePlaneLine(const char* word, int line);
void noteProcessFileLine(int line);
// Line of the back-plane word that names the frequency and material table file.
void noteFrequencyTableLine(int line);
