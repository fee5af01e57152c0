/*
 * Makes one private folder on the first request for a path, hands out paths inside it, and on
 * removal deletes a fixed list of names and then the folder itself.
 */
#include "RunTemporaryFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string gTemporaryDir;

// rmdir removes an empty folder only, so a file made under a name not listed here keeps the folder
// on disk.
const char* const kTemporaryNames[] = {
    "ses.rlgrp.out", "ses_dlc.rlgrp.out", "sestmp.tmp",     "sestmp.rlgrp",   "sestmp_.rlgrp",
    "sestmp_.proto", "ses.tmp",           "ses.rlgrp",      "ses_.rlgrp",     "ses_.proto",
    "ses.run",       "ses_dlr.tmp",       "ses_dlr.rlgrp",  "ses_dlr_.rlgrp", "ses_dlr_.proto",
    "ses_dlc.tmp",   "ses_dlc.rlgrp",     "ses_dlc_.rlgrp", "ses_dlc_.proto"};

}  // namespace

std::string runTemporaryPath(const char* name) {
    if (gTemporaryDir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/orlaRun.XXXXXX";
        // mkdtemp writes the final name over the six X in place; gTemporaryDir is set only once
        // the folder exists, so a failed call is tried again next time.
        if (mkdtemp(pattern.data()) == nullptr) return std::string();
        gTemporaryDir = pattern;
    }
    return gTemporaryDir + "/" + name;
}

void removeTemporaryFiles() {
    if (std::getenv("ORLA_KEEP_TEMPORARY_FILES") != nullptr || gTemporaryDir.empty()) return;
    for (const char* name : kTemporaryNames) unlink((gTemporaryDir + "/" + name).c_str());
    rmdir(gTemporaryDir.c_str());
    gTemporaryDir.clear();
}
