#pragma once

// orlaSession: the workspace through which the INDUCT and SFEM families drive the engines:
// geometry inputs with ids, points, connections and terminals grouped by label, parameters by
// code, one result matrix and a message buffer. Lengths in micrometres, frequency in MHz.

#include "OrlaHelpers.h"
#include "RunRecords.h"

struct SessionInputNode {
    int32_t type;  // 0 box, 1 polygon, 2 and 3 opaque records, 5 point
    void* data;
    void* data2;   // polygon coordinate storage, freed with the node
    int32_t id;
    int32_t value;  // 0 conductor box, 1 dielectric box; a terminal's group label
    SessionInputNode* next;
};

// Input type 0: x from, x to, z from, z to (um), permittivity (1 for conductors), conductivity.
struct SessionBox {
    double x0, x1, z0, z1, epsilon, conductivity;
};
// Input type 1.
struct SessionPolygon {
    int32_t count;
    double* x;
    double* z;
};
// Input types 2 and 3 are copied whole and otherwise ignored.
struct SessionOpaque {
    double values[6];
};
struct SessionPoint {
    double x, y, z;
};

struct SessionPlane {
    int32_t present;
    double conductivity;
    double thickness;
    double zTop;
};

struct orlaSession {
    char message[1024];
    int32_t lastCode;
    char name[1024];
    int32_t noLayers;
    int32_t rlgrpGeometry;
    DielectricTable* dielectricTable;
    SessionInputNode* points;
    SessionInputNode* connections;
    SessionInputNode* terminals;
    int32_t** groupMembers;
    int32_t* groupSizes;
    int32_t* groupLabels;
    int32_t groupCount;
    int32_t loopMode;
    SessionInputNode* inputs;
    int32_t nextId;
    double unit;
    double scale;
    int32_t resultsValid;
    int32_t solverCode;
    double inductResidError, inductRegridThresh, inductRegridFac;
    int32_t inductMaxRegrid, inductPrecond;
    double raphaelIterChgTol, raphaelRegridRatio;
    int32_t raphaelMaxRegrid, raphaelInitGrid;
    double cubeResidError, cubeRegridThresh, cubeRegridFac, cubeGridResol;
    int32_t cubeMaxRegrid;
    double frequency;
    char modelName[1024];
    char modelFile[1024];
    int32_t numFreq;
    double freqBeg, freqEnd;
    SessionPlane substrate, topPlane, backPlane;
    double* result;  // resultSize x resultSize cells, two doubles each (type 1) or one (type 2)
    int32_t resultType;
    int32_t resultSize;
    int16_t gMode;
    // 1: the INDUCT engine only measures the passes of the sweep's top frequency against the
    // memory the run can take, and solves nothing.
    int32_t budgetOnly;
};

int inductSessionCreate(orlaSession** handle, const char* name);
int inductSessionRelease(orlaSession* session);
// Frees the inputs, points, connections, terminals and groups; ids start again at 1.
void sessionEmptyGeometry(orlaSession* session);
void sessionMessage(orlaSession* session, int level, const char* text);
int sessionAddInput(orlaSession* session, const void* record, int type, int value, int* id);
int sessionDeleteInput(orlaSession* session, int id);
int sessionAddPoint(orlaSession* session, const SessionPoint* point, int id);
int sessionAddConnection(orlaSession* session, int pointA, int pointB);
int sessionAddTerminal(orlaSession* session, int pointId, int second, int label);
// Empties the points, terminals and groups; new inputs are numbered after the remaining ones.
void sessionClearTerminals(orlaSession* session);
int sessionSetParameter(orlaSession* session, double value, int code);
SessionInputNode* sessionFindBoxAt(orlaSession* session, const SessionPoint* point);
int sessionBoxIdOfPoint(orlaSession* session, int pointId);
int sessionBoundingBox(orlaSession* session, int all, double* xMin, double* xMax, double* zMin, double* zMax);
int sessionResultSize(const orlaSession* session);
// True when the session holds a result of n conductors; else a session message and false.
bool sessionResultMatches(orlaSession* session, int n);
// Copies the leading keep x keep block (keep <= n) of the session's n x n result `code` into
// `target`, times `factor`. False on a size mismatch or a missing result, whose `missing` text
// (when given) is printed.
bool sessionTakeResult(orlaSession* session, int code, double** target, int n, double factor,
                       int keep, const char* missing = nullptr);
int sessionAllocResult(orlaSession* session, int code);
double** sessionGetResult(orlaSession* session, int code);
void sessionFreeResultArray(orlaSession* session, double** rows, int code);
int sessionFreeResult(orlaSession* session);
int sessionGroupTerminals(orlaSession* session);
