// Placeholder gateway: an empty 1 x 0 double array, whatever the inputs.
#include "GatewayIo.h"

void zvxFunction(int, ZvArray* plhs[], int, const ZvArray*[]) {
    plhs[0] = zvCreateDoubleMatrix(1, 0, zvREAL);
}
