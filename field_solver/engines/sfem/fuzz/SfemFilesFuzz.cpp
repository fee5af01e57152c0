// libFuzzer target for the SFEM engine's own readers (the frequency material table and the
// mesh file that mesh2vtk converts): any input must end in a status, never a crash or hang.
#include "SfemEngine.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[] = "/tmp/sfem_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        SfemEngine engine;
        sfemReadFrequencyTable(engine, path);
        const std::string vtk = std::string(path) + ".vtk";
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        (void)quiet;
        mesh2vtk(path, vtk);
        std::remove(vtk.c_str());
    }
    std::remove(path);
    return 0;
}
