// Test kernel: input 1 picks what it does with the host calls, input 2 is a double it may
// change in place.
#include "zorvic/zv.h"

namespace {

// Its destructor runs only when the error unwinds through this library's frames.
struct CountOnExit {
    // Points into the data of input 2, which outlives this frame, so the test can read the
    // increment after the error.
    double* counter;
    ~CountOnExit() { *counter += 1.0; }
};

// Builds from the inside out and puts only the cell into the output slot; the struct, the scalar
// and the string live on because each is stored in its container.
void makeStruct(ZvArray* plhs[]) {
    const char* names[] = {"x", "y"};
    size_t dims[] = {1, 1};
    ZvArray* s = zvCreateStructArray(2, dims, 2, names);
    zvSetField(s, 0, "x", zvCreateDoubleScalar(2.5));
    zvSetField(s, 0, "y", zvCreateString("why"));
    ZvArray* c = zvCreateCellMatrix(1, 2);
    zvSetCell(c, 1, s);
    plhs[0] = c;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void zvxFunction(int, ZvArray* plhs[], int nrhs,
                                                                   const ZvArray* prhs[]) {
    // This call does not return, so prhs[0] exists below; modes 1 and 4 need input 2 as well.
    if (nrhs < 1) zvxErrMsgIdAndTxt("Probe:nrhs", "Mode required.");
    int mode = static_cast<int>(zvGetScalar(prhs[0]));
    switch (mode) {
        case 1:
            zvGetPr(prhs[1])[0] = 42.0;
            // Control ends here, so the missing break does not lead into case 2.
            zvxErrMsgIdAndTxt("Probe:inPlace", "Stopped after the update.");
        case 2: {
            void* kept1 = zvMalloc(100);
            void* dropped = zvCalloc(10, 8);
            void* kept2 = zvMalloc(7);
            (void)kept1;
            (void)kept2;
            // Frees the middle block of the three, leaving the ones of 100 and 7 bytes live when
            // the error is raised.
            zvFree(dropped);
            zvxErrMsgTxt("Stopped with two blocks.");
        }
        case 3:
            zvxPrintf("%d-%s\n", 7, "seven");
            plhs[0] = zvCreateDoubleScalar(1.0);
            return;
        case 4: {
            CountOnExit guard{zvGetPr(prhs[1])};
            zvxErrMsgIdAndTxt("Probe:unwind", "Unwound.");
        }
        case 5: {
            auto* data = static_cast<double*>(zvMalloc(3 * sizeof(double)));
            data[0] = 1.0;
            data[1] = 2.0;
            data[2] = 3.0;
            ZvArray* a = zvCreateDoubleMatrix(0, 0, zvREAL);
            // The array starts as 0 x 0 and takes the block first; the shape follows, and its 1 x
            // 3 elements match the three doubles allocated.
            zvSetPr(a, data);
            size_t dims[] = {1, 3};
            zvSetDimensions(a, dims, 2);
            plhs[0] = a;
            return;
        }
        case 6:
            makeStruct(plhs);
            return;
        case 7: {
            void* block = zvMalloc(8);
            // Growing the block from 8 to 4096 bytes leaves one tracked block, not two, so the
            // host reclaims exactly one.
            block = zvRealloc(block, 4096);
            (void)block;
            plhs[0] = zvCreateDoubleScalar(block != nullptr ? 1.0 : 0.0);
            return;  // left for the host to reclaim
        }
        default:
            zvxErrMsgTxt("Unknown mode.");
    }
}
