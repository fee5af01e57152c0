#pragma once

// Plain records of one orlaRun run. Lengths in metres, frequencies in hertz. A non-positive
// number or an empty text in ModelSettings means "not given" (copySettings relies on it).

#include <cstdint>
#include <vector>
#include <string>

constexpr int kOrlaTextSize = 256;
constexpr int kOrlaMaxGcModels = 9;

// SFEM's domain over a stack without a top plane ends this many stack heights over the back
// plane: at five the open air cut off the fringe field, and an open microstrip's C came out
// 1.5 % low and its G / C as much high; at forty both lie within 0.03 % of an unbounded one.
constexpr double kSfemOpenTopHeights = 40.0;

// A layer of plain air (no permittivity above vacuum's, no loss, no conductivity): written on
// top of an open stack it is the open air itself and sizes nothing.
inline bool plainAirLayer(double epsilon, double lossTan, double conductivity) {
    return epsilon >= 1.0 - 1e-12 && epsilon <= 1.0 + 1e-12 && !(lossTan > 0.0) &&
           !(conductivity > 0.0);
}

// Height an open domain is sized from: the stack up to its highest layer that is not plain
// air, or the conductors' top over the back plane when they stand higher. The field of a strip
// spreads with its own height over the ground, not with the layers under or over it: a strip
// in air over a thin stack got a domain of forty times the stack (C 8 % low), and a layer of
// air written 27 mm tall a domain forty times that.
inline double openDomainHeight(double solidHeight, double conductorTop) {
    return conductorTop > solidHeight ? conductorTop : solidHeight;
}

struct ModelSettings {
    char model[kOrlaTextSize];
    char geomFile[kOrlaTextSize];
    char rlgcfile[kOrlaTextSize];
    char solvMode;
    char freqScale[kOrlaTextSize];
    int32_t numFreq;
    double freqBeg;
    double freqEnd;
    int32_t portCount;
    int32_t* portConductor;
    double* portNearEnd;
    double* portFarEnd;
    char solver[kOrlaTextSize];
    int32_t mode;
    int16_t DEGRESISTFLAG;
    int16_t RESIZEFLAG;
    int16_t INCLSCATT;
    int16_t NEWSCATMODEL;
    double SHRINKFACTOR;
    int16_t APPLYDLR;
    int16_t APPLYDLC;
    double TEMP;
    char processFile[kOrlaTextSize];
    char SKEW[kOrlaTextSize];
    char freqMaterialFile[kOrlaTextSize];
    int32_t MOMFORHIGHFREQRES;
    int32_t MOMMESHFACTOR;
    int32_t LOCATIONAWARESR;
    int32_t XFXLIKERLC;
    int32_t ENABLEMIMLAYERS;
    int32_t ZERONEGATIVERES;
    int32_t LEGACYRINTERP;
    int32_t HILBERTOVERSAMPLE;
    int32_t FDFILEOUTPUT;
    double FDFILETLLENGTH;
    double FDFILEREFIMP;
    int32_t hasEnclosure;
    int32_t firstFloat;
    int32_t GCTLMODELA;
    int32_t GCFREQDIV;
    char CIRCUITTYPE[kOrlaTextSize];
    char INDUCTPOR[kOrlaTextSize];
    double QMLCFEXCLFREQ;
    int32_t ADDZEROFREQ;
    int32_t SHIFT1HZ2DC;
    int32_t EQVTCKTNSEG;
    char INDUCTPRECOND[kOrlaTextSize];
    int32_t INDUCTMAXREGRID;
    double INDUCTRESIDERROR;
    double INDUCTREGRIDTHRESH;
    double INDUCTREGRIDFAC;
    int32_t RAPHAELINITGRID;
    double RAPHAELITERCHGTOL;
    double RAPHAELREGRIDRATIO;
    double RAPHAELMAXREGRID;
    int32_t CUBEMAXREGRID;
    double CUBERESIDERROR;
    double CUBEREGRIDTHRESH;
    double CUBEREGRIDFAC;
    double CUBEGRIDRESOL;
    int32_t SFEMFREQEFFECT;
    int32_t SFEMTOPBDRYCND;
    int32_t SFEMBTMBDRYCND;
    int32_t SFEMLFTBDRYCND;
    int32_t SFEMRGTBDRYCND;
    double SFEMLFTBDRYDIM;
    double SFEMRGTBDRYDIM;
    double SFEMTOPBDRYDIM;  // the top of SFEM's domain over an open stack, when higher
    double SFEMBTMBDRYDIM;
    double SFEMGLMESHSIZE;
    double SFEMGLMESHFACT;
    int8_t SFEMGEODECIMAL;
    int32_t SFEMSECONDORDER;
    int32_t FDEVNUMMESHELEM;
    int32_t FDEVFASTFRQSWEEP;
    double FDEVXMIN;
    double FDEVXMAX;
    int32_t FDEVLEFTBDRY;
    int32_t FDEVRIGHTBDRY;
    int32_t FDEVTOPBDRY;
    int32_t FDEVBOTTOMBDRY;
};

struct PlaneRecord {
    double thickness;     // m
    double conductivity;  // S/m
    int16_t SR;
};

struct LayerRecord {
    double thickness;  // m
    double epsilon;
    double third;
    double conductivity;  // S/m
    double lossTan;
    double sixth;
    double seventh;
    // How SFEM's mesh draws the layer: 0 as itself; +1 or -1 as the layer above or below, for a
    // film too thin to move the line (markNegligibleFilms): its mesh cost no film-free line's.
    int32_t drawnAs;
};

struct DielectricBlock {
    int16_t pointCount;
    double epsilon;
    double spare;
    double lossTan;
    double* x;  // m
    double* z;  // m
};

struct DielectricFreqTable {
    int16_t rowCount;
    double* freq;
    double* second;
    double* epsilon;
    double* lossTan;
};

struct StackRecord {
    int16_t layerCount;
    PlaneRecord* topPlane;
    LayerRecord* layers;  // bottom-up
    PlaneRecord* substrate;
    PlaneRecord* backPlane;
    int16_t blockCount;
    DielectricBlock* blocks;
    int16_t tableCount;
    DielectricFreqTable* tables;
    double lineLength;  // m
    int32_t lineLengthLine;  // line of the .imp file that gave LENGTH (0: none)
    double conductorTop;  // m over the back plane: the highest conductor's top (0: not known)
};

// Layers of a stack below its top run of plain-air layers (all of them under a top plane,
// where the domain is closed at the stack's top; the first when every layer is air, which
// then sizes the domain as before).
inline int solidLayerCount(const StackRecord& stack) {
    int n = stack.layerCount;
    if (stack.topPlane != nullptr && stack.topPlane->thickness > 0.0) return n;
    while (n > 1 && plainAirLayer(stack.layers[n - 1].epsilon, stack.layers[n - 1].lossTan,
                                  stack.layers[n - 1].conductivity))
        --n;
    return n;
}

// The layers bottom-up as the meshes draw them: a film marked to be drawn as a neighbour
// (`drawnAs`) takes that neighbour's material, the open air over the stack's top or the air
// under a stack without a back plane beyond the ends; its thickness stays.
inline std::vector<LayerRecord> drawnLayers(const StackRecord& stack) {
    const int n = stack.layers != nullptr ? stack.layerCount : 0;
    std::vector<LayerRecord> out(stack.layers, stack.layers + n);
    for (int k = 0; k < n; ++k) {
        int j = k;
        // Follow the marks to a layer drawn as itself (two films marked at each other: the
        // second's own material); never more steps than layers.
        for (int step = 0; step < n && out[j].drawnAs != 0; ++step) {
            const int next = j + (out[j].drawnAs > 0 ? 1 : -1);
            if (next < 0 || next >= n) {
                j = -1;
                break;
            }
            if (stack.layers[next].drawnAs == -stack.layers[j].drawnAs) {
                j = next;
                break;
            }
            j = next;
        }
        const LayerRecord from = j >= 0 ? stack.layers[j] : LayerRecord{0, 1.0, 0, 0, 0, 0, 0, 0};
        out[k].epsilon = from.epsilon;
        out[k].lossTan = from.lossTan;
        out[k].conductivity = from.conductivity;
    }
    return out;
}

struct ConductorRecord {
    char shape[kOrlaTextSize];
    int16_t groupID;  // 0 return, -1 signal/float without number yet
    int32_t index;
    double conductivity;
    double originX;
    double originY;
    double originZ;
    double width;
    double height;
    double topWidth;
    double topOffset;
    double length;
    int16_t SR;
    char layer[10];
    int16_t pointCount;
    double* polyX;
    double* polyZ;
    int32_t sourceLine;  // line of the .imp file that opened it (0: not from a file)
};

struct GcModelRecord {
    double SIGMA;
    double SRMS;
    double PW;
    double PH;
    double REFFREQ;
    double SRFREQ;
    double NUMSPH;
    double SPHRAD;
    double M1;
    double M2;
    int32_t VER;
};

struct orlaGCDataContainer {
    int32_t count;
    GcModelRecord* items;
};

struct ConductorNode {
    ConductorRecord* conductor;
    ConductorNode* next;
};

// Per-run dielectric table of a process-driven stack, one entry per layer box (micrometres).
// Metal layers are named by the metal followed by "_diel".
struct DielectricTable {
    int32_t count;  // layers
    char (*names)[kOrlaTextSize];
    int32_t metalCount;
    double* bottom;
    double* top;
    double* left;
    double* right;
    double* conductivity;  // S/m
    double* epsilon;
    double* dlr;
    double* dlc;
    double stackHeight;
};

// Per-run metal table of a process-driven stack (micrometres): entry 2m-1 of the five arrays
// is metal m (1 = lowest), entry 2m the dielectric gap above it. The air-gap and
// added-dielectric arrays are indexed by the metal's index in the layer-name table.
struct DlrDlcTable {
    int32_t count;       // metals
    int32_t entryCount;  // 2 x count + 1 when the five arrays exist
    double* bottom;
    double* top;
    double* conductivity;  // S/m
    double* dlr;
    double* dlc;
    double totalHeight;
    int32_t airGapCount;  // entries of the two air-gap arrays, 0 without air-gap data
    double* airGapSpacing;  // m
    double* airGapEpsilon;
    int32_t addedCount;  // entries of the three added-dielectric arrays, 0 without such data
    double* addedThickness;
    double* addedEpsilon;
    double* addedOffset;  // below the metal's top
};

struct orlaSession;
struct FdevHolder;
struct FemState;

struct SessionRoot {
    int16_t flags;
    int16_t scatteringReady;
    int32_t* layerInputIds;
    int32_t* conductorInputIds;
    ModelSettings* settings;
    StackRecord* stack;
    DielectricTable* dielectricTable;
    DlrDlcTable* dlrDlcTable;
    ConductorNode* conductors;
    orlaSession* session;
    FdevHolder* fdevHolder;
    FemState* femState;
    int32_t extendedMode;
    GcModelRecord* gcItems;
    orlaGCDataContainer* gcContainer;
};

// Solver family numbers shared by the entry and the session operations.
enum OrlaFamily : int16_t { kFamilyInduct = 0, kFamilySfem = 1, kFamilyFdev = 2, kFamilyEfem = 3 };

// Process-wide state of orlaRun (single-threaded on the road of a run).
extern SessionRoot* gSessionRoot;
extern int16_t gSolverFamily;

enum RecordKind { kRecordStack = 0, kRecordConductor = 1, kRecordSettings = 2 };

void* initRecord(void* record, int kind);
// Zero-filled settings with the session-root defaults.
void setRootDefaults(ModelSettings* settings);
int copySettings(ModelSettings* source, ModelSettings* target);
int conductorCopy(const ConductorRecord* source, ConductorRecord* target);
int conductorCountCheck(const ConductorNode* list, int* count);
// A side of a trapezoid leaning by at most this share of its height is upright: the trapezoid
// is the box of its mean width on every road. The share lies off the round ones inputs are
// written with, which would leave the road to their last digit. The outline's own R and L move
// by under 0.05 % from such a lean to none, where taking the outline road instead of the box's
// moved them by the two roads' difference (1.5 % in R, and L without the line's length: 0.8 %
// at 10 mm).
constexpr double kHairSlant = 1.5e-2;
// A trapezoid with a side leaning by more than a hair: it takes its outline's roads.
bool isSlantedTrapezoid(const ConductorRecord* c);
// A lean this many times the hair's takes its outline's roads whole; between the two the
// roads' difference from the box's comes in in proportion to the lean beyond the hair, so the
// line does not step where the slant starts to count (the roads differ by up to their own
// tolerances: 1.2 % in R, 0.3 % in C). (The share's slants, up to a twentieth of its height
// on a side, are those of etched lines.)
constexpr double kFullSlant = 5 * kHairSlant;
// How far the trapezoid's slant counts: 0 for a box or a hair, 1 from kFullSlant on.
double trapezoidSlantWeight(const ConductorRecord* c);
// The largest slant weight of the conductors of a list; 0 without a slanted trapezoid.
double slantWeight(const ConductorNode* list);
int copyStackToRoot(const StackRecord* stack);
int findNameIndex(const DielectricTable* table, const char* name);
void freeStackRecord(StackRecord* stack);
void freeSettingsRecord(ModelSettings* settings);
// "conductor N (line L)", as the refusals and the engines name a conductor.
std::string runConductorName(const ConductorRecord& c);
