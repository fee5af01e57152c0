// Thin program: the run lives in the front-end library.
#include "ErrorText.h"
#include "OrlaRun.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const int status = orlaRunMain(argc, argv);
    if (status == kOrlaAbnormalEnd) std::abort();
    return status;
}
