// The readers reach the ".poly" writer only when FEM_MESH_DATA is set, which the fuzzer never
// sets; this keeps the mesher (and CGAL) out of the fuzz build.
#include "SfemMesh.h"

int writeTrianglePoly(const std::string&, const TriangleIo*, const GeometryLists*) {
    return 0;
}
