#pragma once

// The cross-section the QST solver works on: one outline per conductor and plane, cut into
// filaments (volume mode) or kept whole for the boundary panels (surface mode), with the
// polygon helpers the whole solver uses. Coordinates in metres; in volume mode the build scales
// them by 1/H before the impedance fill.

#include <vector>

struct ComplexMatrix;
struct ConductorNode;
struct DielectricBlock;
struct ModelSettings;
struct orlaGCDataContainer;

struct QstVertex {
    double x = 0, y = 0;
    int tag = 0;  // GC model (1..9) of the outline edge that starts here; 0 none
};

struct QstPolygon {
    std::vector<QstVertex> vertices;  // counter-clockwise
    int globalIndex = -1;             // row in the impedance matrix once registered
    int count() const { return static_cast<int>(vertices.size()); }
};

struct QstConductorEntry {
    int group = 0;  // 0: planes and return conductors
    double skinDepth = 0;
    double conductivity = 0;  // S/m
    bool plane = false;       // a metal plane of the stack, not a conductor of the input
    std::vector<QstPolygon> polygons;
};

enum QstMode { kQstVolume = 0, kQstSurface = 1 };

struct QstGeometry {
    std::vector<QstConductorEntry> entries;
    int groupCount = 0;    // largest group registered
    int polygonCount = 0;  // filaments
    int mode = kQstVolume;
    int entryCount() const { return static_cast<int>(entries.size()); }
};

struct QstBox {
    double stackHeight = 0;
    double xCentre = 0;
    double planeSize = 0;
    double xMin = 1e50, yMin = 1e50, xMax = -1e50, yMax = -1e50;  // conductors only
    double xScale = 0;
    // Surface flow: the middle width of the planes cut as their zones cut them; beyond it, out
    // to the planes' ends, the panels grow (0 when the planes are only that wide).
    double planeCore = 0;
};

// One metal plane of the stack as the geometry sees it.
struct QstPlane {
    bool present = false;
    double thickness = 0;  // m
    double conductivity = 0;
    int SR = 0;
};

// What the geometry reads of a run, in metres. qstRunInputs() builds it from the session root,
// whose installed stack holds micrometres.
struct QstInputs {
    ConductorNode* conductors = nullptr;
    std::vector<double> layerThickness;  // m, bottom-up
    std::vector<double> layerEpsilon;
    std::vector<double> layerLossTan;
    const DielectricBlock* blocks = nullptr;  // corners in metres
    int blockCount = 0;
    QstPlane topPlane, backPlane, substrate;
    int gcCount = 0;
    int locationAwareSr = 0;
    int hasEnclosure = 0;
    // The SFEM domain settings of the run (SFEMLFTBDRYDIM, SFEMRGTBDRYDIM, SFEMTOPBDRYDIM, as
    // the stack road reads them) and its mesh factor SFEMGLMESHFACT (0: not given).
    double leftBoundary = 0, rightBoundary = 0, topBoundary = 0;
    double meshFactor = 0;
    double lineLength = 0;  // m (LENGTH), 0 when the stack holds none
};
QstInputs qstRunInputs();

// Empties the record (volume mode) and reads the trace level; the caller sets the mode.
void qstInitGeometry(QstGeometry& g);

// Builds the geometry at f (Hz). Volume mode then scales it and fills the filament impedance
// matrix into *matrixOut (owned by the caller). 0, -1002, -1076 or kQstFatal after its message.
int qstBuildGeometry(ComplexMatrix** matrixOut, double f, QstGeometry& g, QstBox& box,
                     const QstInputs& in);

int qstAddPlane(QstGeometry& g, const QstPlane& plane, double f, double xCentre, double width,
                double y0, double thickness, const QstInputs& in);
int qstSubdivideConductor(QstGeometry& g, QstConductorEntry& entry);
int qstSubdividePlane(QstGeometry& g, QstConductorEntry& entry);
// Numbers the polygons of an entry and raises the group count; the entry joins the geometry.
void qstRegisterEntry(QstGeometry& g, QstConductorEntry entry);

// Cuts every outline into boundary panels. 0, -1002 (the panel system would not fit in memory)
// or -2600 (an entry of more than one polygon).
int qstSurfaceMesh(QstGeometry& g, const QstBox& box, int factor, const QstInputs& in);
// 0 when the dense surface system of this many unknowns fits what the run can take beside
// `reserve` bytes, else -1002 with the sizes said on standard error and noted for the run's
// memory message.
int qstSurfaceSystemFits(double unknowns, double reserve = 0);
// Bytes of the dense surface system of this many unknowns and of its inverse's work array.
double qstSurfaceSystemBytes(double unknowns);
// What the surface system may take now: what the run can take, at most half the machine.
double qstSurfaceRoomBytes();
// Panels the surface mesh would make with this factor, without making them.
double qstSurfacePanelCount(const QstGeometry& g, const QstBox& box, int factor,
                            const QstInputs& in);
// The surface mesh with the first and last panel of every conductor edge cut further, in
// pieces that grow from its corner: where a strip is thin its current crowds at the corners
// over a length of its thickness. Same results as qstSurfaceMesh.
int qstSurfaceMeshGraded(QstGeometry& g, const QstBox& box, int factor, const QstInputs& in);
// Panels qstSurfaceMeshGraded would make, without making them.
double qstGradedPanelCount(const QstGeometry& g, const QstBox& box, int factor,
                           const QstInputs& in);

// Skin depth (m) of a conductor of conductivity sigma (S/m) at f (Hz).
double qstSkinDepth(double sigma, double f);

// ---- polygon helpers ----
double qstPolygonArea(const QstPolygon& p);  // signed, positive counter-clockwise
double qstPerimeter(const QstPolygon& p);
// The angle by which the outline turns at vertex v, positive to the left (inwards).
double qstTurn(const QstPolygon& p, int v);
bool qstPointInPolygon(const QstPolygon& p, double x, double y);
bool qstSelfIntersects(const QstPolygon& p);
// Outline moved inward by d (same vertex count); false when the result is not a sound
// polygon inside the given one.
bool qstOffsetPolygon(const QstPolygon& p, double d, QstPolygon* out);

// Dumps of the traces.
void qstDumpPolygon(const QstPolygon& p);
void qstDumpGeometry(const QstGeometry& g);
