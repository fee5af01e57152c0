// zvx_build_date: the date and time this library was compiled, as two strings.
#include "common/Gateway.h"

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int, const ZvArray*[]) {
    plhs[0] = zvCreateString(__DATE__);
    // The host offers a second slot only when the caller asked for two outputs.
    if (nlhs > 1) plhs[1] = zvCreateString(__TIME__);
}
