/*
 * Checks that kernels refuse bad calls with an exact identifier and text, and that scratch is
 * given back when a call ends early or normally. Small builders produce a valid input set for a
 * kernel, and the table kCases damages one aspect of such a set per row before expectRefusals runs
 * it. ValidFixturesPass runs the undamaged sets, which ties each refusal to the damage and not to
 * the fixture. The last two tests limit or count scratch on the host to follow the allocations of
 * zvx_pdf_convolve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// Valid inputs of zvx_pdf_convolve with three pairs (rows 4 and 5); input `which` replaced.
Inputs convolveInputs(int which = -1, std::unique_ptr<Array> replacement = nullptr) {
    // With the default which = -1 nothing is replaced and the set is valid. Otherwise `which` is
    // the zero-based position in the call, so 4 swaps the bin count, and ownership of the
    // replacement moves into the set. The first two arrays have 4 rows and the next two 5, so a
    // kernel that demanded equal row counts across all four would refuse the valid set.
    Inputs in;
    in.add(zeros(4, 3)).add(zeros(4, 3)).add(zeros(5, 3)).add(zeros(5, 3)).add(scalar(16));
    if (which >= 0) in.arrays[static_cast<size_t>(which)] = std::move(replacement);
    return in;
}

// Valid inputs of zvx_pdf_convolve_matrix with three pairs, B = 8, K = 3.
Inputs matrixInputs(int which = -1, std::unique_ptr<Array> replacement = nullptr) {
    // Order matters here, as the cases replace by position: values 1, probabilities 1, values 2,
    // probabilities 2, upper bounds, lower bounds, PDF matrix, grid matrix. The upper bounds are a
    // column and the lower bounds a row; ValidFixturesPass therefore also shows that both
    // orientations are accepted.
    Inputs in;
    in.add(zeros(4, 3)).add(zeros(4, 3)).add(zeros(5, 3)).add(zeros(5, 3));
    in.add(zeros(3, 1)).add(zeros(1, 3)).add(zeros(8, 3)).add(zeros(8, 3));
    if (which >= 0) in.arrays[static_cast<size_t>(which)] = std::move(replacement);
    return in;
}

// zvx_value_weight_shrink over three values with bin count `bins`.
Inputs shrinkInputs(double bins) {
    // The bin count is the last input. The refusal text says the grid step divides by the count
    // less 1, so 1 would divide by zero while 2 divides by 1.
    Inputs in;
    in.add(matrix(1, 3, {0.1, 0.5, 0.9})).add(matrix(1, 3, {1, 1, 1}));
    in.add(scalar(0)).add(scalar(1)).add(scalar(bins));
    return in;
}

// zvx_wave_compose over two segments of a table of `phases` rows and `samples` columns.
Inputs composeInputs(size_t phases, size_t samples) {
    // Rows are phases and columns are samples. The kernel needs samples >= phases, so 4 x 3 is
    // refused and the square 3 x 3 is the tightest table that passes.
    Inputs in;
    in.add(matrix(1, 2, {1, 2})).add(matrix(1, 2, {1, 1}));
    in.add(Array::numeric(zvINT16_CLASS, {phases, samples})).add(scalar(1));
    return in;
}

// zvx_edge_accumulate with the given group starts over 13 edges at 1, 3, 5, ..., a response of
// 2 samples and a waveform of 30.
Inputs edgeInputs(const std::vector<double>& starts) {
    // u = 0 gives position 1 and u = 12 gives 25, so the edges stay below the 30 samples of the
    // waveform.
    std::vector<double> positions(13);
    for (size_t u = 0; u < positions.size(); ++u) positions[u] = 1.0 + 2.0 * double(u);
    Inputs in;
    // Empty `starts` become a 1 x 0 array and not a missing input, so the call still has five
    // inputs and the refusal comes from the group check.
    in.add(matrix(1, starts.size(), starts)).add(zeros(13, 1)).add(matrix(13, 1, positions));
    in.add(zeros(2, 1)).add(zeros(30, 1));
    return in;
}

// Takes the set by value, and resize destroys the arrays past `count`. Pass a count no larger than
// the set: a larger one would append null pointers.
Inputs firstInputs(Inputs in, size_t count) {
    in.arrays.resize(count);
    return in;
}

const char* const kConvolve = "zvx_pdf_convolve";
const char* const kMatrix = "zvx_pdf_convolve_matrix";
// The upper limit is 2^31 - 1, the largest 32-bit signed integer; the case with 2147483648 is one
// above it.
const char* const kBinText = "Bin count must be an integer from 2 to 2147483647.";

const std::vector<RefusalCase> kCases = {
    {kConvolve, "no inputs", [] { return Inputs{}; }, 2, "ZORVIC:zvx_pdf_convolve:nrhs",
     "Five inputs required."},
    {kConvolve, "four inputs", [] { return firstInputs(convolveInputs(), 4); }, 2,
     "ZORVIC:zvx_pdf_convolve:nrhs", "Five inputs required."},
    {kConvolve, "three outputs", [] { return convolveInputs(); }, 3, "ZORVIC:zvx_pdf_convolve:nlhs",
     "At most two outputs."},
    {kConvolve, "int16 values",
     [] {
         // The shape stays 4 x 3, so only the class can cause the refusal.
         return convolveInputs(0, Array::numeric(zvINT16_CLASS, {4, 3}));
     },
     2, "ZORVIC:zvx_pdf_convolve:values1", "Values 1 must be doubles, one column per pair."},
    {kConvolve, "short probabilities 1", [] { return convolveInputs(1, zeros(4, 2)); }, 2,
     "ZORVIC:zvx_pdf_convolve:probabilities1", "Probabilities 1 must be as large as values 1."},
    {kConvolve, "values 2 with two columns", [] { return convolveInputs(2, zeros(5, 2)); }, 2,
     "ZORVIC:zvx_pdf_convolve:values2", "Values 2 must have a column for every pair."},
    {kConvolve, "probabilities 2 with two columns", [] { return convolveInputs(3, zeros(5, 2)); },
     2, "ZORVIC:zvx_pdf_convolve:probabilities2",
     "Probabilities 2 must have a column for every pair."},
    {kConvolve, "bin count 1", [] { return convolveInputs(4, scalar(1.99)); }, 2,
     "ZORVIC:zvx_pdf_convolve:binCount", kBinText},
    {kConvolve, "bin count NaN", [] { return convolveInputs(4, scalar(NAN)); }, 2,
     "ZORVIC:zvx_pdf_convolve:binCount", kBinText},
    {kConvolve, "bin count 2^31", [] { return convolveInputs(4, scalar(2147483648.0)); }, 2,
     "ZORVIC:zvx_pdf_convolve:binCount", kBinText},
    {kConvolve, "empty bin count", [] { return convolveInputs(4, zeros(0, 0)); }, 2,
     "ZORVIC:zvx_pdf_convolve:binCount", kBinText},
    {kMatrix, "no inputs", [] { return Inputs{}; }, 0, "ZORVIC:zvx_pdf_convolve_matrix:nrhs",
     "Eight inputs required."},
    {kMatrix, "seven inputs", [] { return firstInputs(matrixInputs(), 7); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:nrhs", "Eight inputs required."},
    {kMatrix, "uint16 probabilities 1",
     [] {
         // Same 4 x 3 shape as the valid input, with another integer class than in the
         // zvx_pdf_convolve case.
         return matrixInputs(1, Array::numeric(zvUINT16_CLASS, {4, 3}));
     },
     0, "ZORVIC:zvx_pdf_convolve_matrix:probabilities1",
     "Probabilities 1 must be doubles, one column per pair."},
    {kMatrix, "short values 1", [] { return matrixInputs(0, zeros(3, 3)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:values1", "Values 1 must be as large as probabilities 1."},
    {kMatrix, "probabilities 2 with two columns", [] { return matrixInputs(3, zeros(5, 2)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:probabilities2",
     "Probabilities 2 must have a column for every pair."},
    {kMatrix, "short values 2", [] { return matrixInputs(2, zeros(5, 2)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:values2", "Values 2 must be as large as probabilities 2."},
    {kMatrix, "two upper bounds", [] { return matrixInputs(4, zeros(2, 1)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:upperBounds",
     "Upper bounds must hold one value for every pair."},
    {kMatrix, "two lower bounds", [] { return matrixInputs(5, zeros(1, 2)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:lowerBounds",
     "Lower bounds must hold one value for every pair."},
    {kMatrix, "PDF matrix with two columns", [] { return matrixInputs(6, zeros(8, 2)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:pdfMatrix",
     "PDF matrix must be doubles with a column for every pair."},
    {kMatrix, "int16 PDF matrix",
     [] {
         // The shape 8 x 3 is right, so this reaches the class half of the check, while the
         // two-column case above reaches the shape half. Both share one message.
         return matrixInputs(6, Array::numeric(zvINT16_CLASS, {8, 3}));
     },
     0, "ZORVIC:zvx_pdf_convolve_matrix:pdfMatrix",
     "PDF matrix must be doubles with a column for every pair."},
    {kMatrix, "grid with fewer rows", [] { return matrixInputs(7, zeros(7, 3)); }, 0,
     "ZORVIC:zvx_pdf_convolve_matrix:gridMatrix",
     "Grid matrix must have as many rows as the PDF matrix for every pair."},
    // Inputs outside a kernel's contract that would divide by zero or read past an array.
    {"zvx_value_weight_shrink", "bin count 1", [] { return shrinkInputs(1); }, 3,
     "MyToolbox:val_count_weight_zvx:bins",
     "Bin count must not be 1: the grid step divides by the count less 1."},
    {"zvx_value_weight_shrink", "bin count 1.5", [] { return shrinkInputs(1.5); }, 3,
     "MyToolbox:val_count_weight_zvx:bins",
     "Bin count must not be 1: the grid step divides by the count less 1."},
    {"zvx_wave_compose", "more phases than samples", [] { return composeInputs(4, 3); }, 1,
     "ZORVIC:zvx_wave_compose:tableShape",
     "Phase table must have at least as many samples as phases."},
    {"zvx_edge_accumulate", "no group", [] { return edgeInputs({}); }, 1,
     "ZORVIC:zvx_edge_accumulate:noGroup",
     "At least one group start required: the tail follows the last group."},
};

}  // namespace

TEST(GatewayErrors, EveryCheckRefusesWithItsIdentifierAndText) {
    expectRefusals(kCases);
}

TEST(GatewayErrors, ValidFixturesPass) {
    // The fixtures above differ from these in the one input each case names.
    zorvic::Host host;
    Inputs convolve = convolveInputs();
    Inputs matrix = matrixInputs();
    EXPECT_TRUE(loadKernel(kConvolve)->call(host, 2, convolve.pointers()).ok);
    EXPECT_TRUE(loadKernel(kMatrix)->call(host, 0, matrix.pointers()).ok);
    // Two is the next whole bin count after the refused 1, so this pins the lower edge from the
    // passing side.
    Inputs shrink = shrinkInputs(2);
    EXPECT_TRUE(loadKernel("zvx_value_weight_shrink")->call(host, 3, shrink.pointers()).ok);
    // As many samples as phases: the condition is "at least", and equality has to pass.
    Inputs compose = composeInputs(3, 3);
    EXPECT_TRUE(loadKernel("zvx_wave_compose")->call(host, 1, compose.pointers()).ok);
    // A single group start is the least the kernel accepts, next to the refused empty list.
    Inputs edge = edgeInputs({2});
    EXPECT_TRUE(loadKernel("zvx_edge_accumulate")->call(host, 1, edge.pointers()).ok);
}

TEST(GatewayErrors, FailedScratchEndsWithOutOfMemoryAndIsReclaimed) {
    auto kernel = loadKernel(kConvolve);
    ASSERT_TRUE(kernel);
    // Row lists of 4 x 10 and 4 x 1000 bytes: a budget of 100 lets only the first through,
    // a budget of 0 neither.
    for (size_t limit : {size_t{100}, size_t{0}}) {
        SCOPED_TRACE(limit);
        zorvic::Host host;
        // The limit has to be set before the call, as it is the call that requests the scratch.
        host.setScratchLimit(limit);
        Inputs in;
        // The row counts 10 and 1000 set the sizes of the two row lists: 40 bytes fit in a budget
        // of 100, the following 4000 do not.
        in.add(zeros(10, 2)).add(zeros(10, 2)).add(zeros(1000, 2)).add(zeros(1000, 2));
        in.add(scalar(8));
        zorvic::CallResult r = kernel->call(host, 2, in.pointers());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.identifier, "");
        EXPECT_EQ(r.message, "Out of memory!\n");
        // With a budget of 100 the first list is still live when the second request ends the call,
        // so the host reclaims one block. With 0 no block was ever granted.
        EXPECT_EQ(r.reclaimedBlocks, limit == 100 ? 1u : 0u);
        EXPECT_EQ(host.liveScratchBlocks(), 0u);
        EXPECT_EQ(host.liveScratchBytes(), 0u);
    }
}

TEST(GatewayErrors, ConvolveFreesItsScratchOnNormalReturn) {
    auto kernel = loadKernel(kConvolve);
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    Inputs in = convolveInputs();
    zorvic::CallResult r = kernel->call(host, 2, in.pointers());
    ASSERT_TRUE(r.ok);
    // Checks the reclaimed count and not the live count, because the host's own cleanup would hide
    // a kernel that forgot to free.
    EXPECT_EQ(r.reclaimedBlocks, 0u);
}
