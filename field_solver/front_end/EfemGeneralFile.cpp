/*
 * Rewrites the simulation input with a new GENERAL section and a line of mesh splits inside the
 * dielectric stack. It reads the layer count from the old file, compares it with the mesh-layer
 * list, writes the new head, then copies the rest character by character. The result replaces the
 * old file at the commit, so the earlier returns leave that file alone.
 */
#include "EfemGeneralFile.h"
#include "ErrorText.h"
#include "ImpTokenStream.h"
#include "PendingFile.h"
#include "RunRecords.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kEfemInputError = -2328;

int abortWith(const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    return kOrlaAbnormalEnd;
}

// Owns the open simulation input.
struct InputFile {
    explicit InputFile(const char* path) : file(std::fopen(path, "r")) {}
    ~InputFile() {
        if (file != nullptr) std::fclose(file);
    }
    FILE* file;
};

}  // namespace

int writeEfemGeneralFile(double lengthUnit, const MeshLayerList* meshLayers,
                         const char* simulationFile) {
    const bool named = simulationFile != nullptr && simulationFile[0] != '\0';
    if (gSolverFamily == kFamilyEfem && !named) return kEfemInputError;
    InputFile input(named ? simulationFile : "");
    if (input.file == nullptr) return abortWith("Cannot read EFEM simulation input.");
    PendingFile patched(simulationFile);
    if (!patched.isValid()) return abortWith("Cannot write temporary file for EFEM.");

    ImpTokenStream in(input.file);
    std::string line, key, equals, value;
    if (in.skipToSection("DIELECTRIC", line) != 1 || !in.readToken(key) || !in.readToken(equals) ||
        !in.readToken(value))
        return kEfemInputError;
    // Both counts must agree, since stackSplits gets one number per layer; a missing list counts
    // as 0.
    const long layers = leadingInteger(value);
    const int splits = meshLayers != nullptr ? meshLayers->count : 0;
    if (layers != splits) return kEfemInputError;

    FILE* out = patched.file();
    // Text before the section's first setting is not copied; these heading lines take its place.
    std::fprintf(out, "GENERAL \n");
    std::fprintf(out, "lengthUnit = %e\n\n", lengthUnit);
    std::fprintf(out, "DIELECTRIC STACK\n");
    std::fprintf(out, "  numStacks = %d", splits);
    // The rest of the numStacks line and the four stack lines after it.
    int c, newlines = 0;
    while (newlines < 5 && (c = in.get()) != EOF) {
        std::fputc(c, out);
        if (c == '\n') ++newlines;
    }
    std::fprintf(out, "  stackSplits = ");
    // Layers 2, 4 and 1 give "stackSplits = 2 4 1 ".
    for (int k = 0; k < splits; ++k) std::fprintf(out, "%d ", meshLayers->layers[k]);
    std::fprintf(out, "\n");
    while ((c = in.get()) != EOF) std::fputc(c, out);
    // EOF can also mean a read error, so that is tested before the commit; otherwise a cut-off
    // copy would replace the input.
    if (std::ferror(input.file) || !patched.commit())
        return abortWith("Cannot write temporary file for EFEM.");
    return 0;
}
