// libFuzzer target for the readers of the stack script's geometry files, including the box-file
// road of CUBE and INDUCT into a solver session.
#include "BoxList.h"
#include "BoxListSession.h"
#include "Session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Creates the file on the first call and returns the same path afterwards, so a long run does not
// fill the directory.
const std::string& scratchFile() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/boxes_fuzz_XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Opening with "wb" truncates the file, so no bytes of a longer earlier input remain behind
    // this one.
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // Both stack readers get the same list and file, so the second also runs on whatever the first
    // left in the list.
    BoxList list;
    readStackRlgrp(&list, scratchFile());
    readStackTmpRlgrp(&list, scratchFile());

    FILE* in = std::fopen(scratchFile().c_str(), "r");
    if (in == nullptr) return 0;
    raphael::BoxList* boxes = raphael::boxListNew();
    // Only a list that was read without error is fitted to its window and turned into session
    // geometry.
    if (raphael::readRaphaelBoxFile(boxes, in) == 0) {
        raphael::boxListFitWindow(boxes);
        orlaSession* session = nullptr;
        if (inductSessionCreate(&session, "ses") == 0) {
            boxListToSession(session, boxes);
            // The session is released whatever boxListToSession returned, and before the boxes it
            // was built from are freed.
            inductSessionRelease(session);
        }
    }
    std::fclose(in);
    raphael::boxListFree(boxes);
    return 0;
}
