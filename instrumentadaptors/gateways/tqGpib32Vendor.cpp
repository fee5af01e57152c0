// Placeholder gateway: an empty string, whatever the inputs.
#include "GatewayIo.h"

void zvxFunction(int, ZvArray* plhs[], int, const ZvArray*[]) {
    plhs[0] = zvCreateString("");
}
