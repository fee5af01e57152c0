// The EFEM pre-processing driver.
#include "EfemPreprocess.h"
#include "EfemGeometry.h"
#include "EfemLists.h"
#include "EfemMeshFiles.h"
#include "EfemSimulation.h"
#include "ErrorText.h"
#include "SfemMesh.h"

int efemPreprocess(const std::string& geometryFile, const std::string& meshFile,
                   const std::string& simulationFile, double meshSizeLimit, double* unit) {
    EfemGeometry geometry;
    if (const int status = mtriReadORLAGeoFile(geometryFile, geometry)) return status;
    // The cap has to be applied before the mesh input is built from the geometry. With a limit of
    // 0.5, a solid's 2.0 becomes 0.5 and its 0.2 stays.
    for (EfemSolid& solid : geometry.solids)
        if (solid.value > meshSizeLimit) solid.value = meshSizeLimit;

    EfemMeshInput input;
    try {
        input = efemBuildMeshInput(geometry);
    } catch (const EfemFailure& failure) {
        return failure.status;
    }
    TriangleIo triangulation;
    if (const int status = mtriPrepareMeshInput(input, triangulation, meshFile)) return status;
    TriangleIo mesh;
    // The mesh library has printed its message; it ends the run with status 1.
    if (mtriTriangulate(triangulation, mesh, meshSizeLimit, meshFile, std::string(), 1.0) != 0)
        return kOrlaExitStatusOne;
    if (const int status = mtriWriteMeshFiles(mesh, meshFile)) return status;
    // Takes the points as they were before cleaning, and may change facet materials in geometry.
    // The mesh files are already written if this step fails.
    if (const int status = GenerateEFEMSimulationFile(geometry, input.points, simulationFile))
        return status;
    // Set only when the whole chain has succeeded; a caller that does not need the unit passes
    // null.
    if (unit != nullptr) *unit = geometry.unit;
    return 0;
}
