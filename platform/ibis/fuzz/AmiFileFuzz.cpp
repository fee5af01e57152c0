// Feeds arbitrary bytes to the AMI tree builder and the content checker.
#include "harlo/ibis/IbisKit.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Holds the kit lock for one whole run: a build whose failure is also printed, then a check of the
// same bytes from the kit's text buffer, with messages going to /dev/null.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    auto lock = ibis::lockKit();
    ibis::SetMessageStream(sink);
    ibis::SetQuiet(true);
    std::string text(reinterpret_cast<const char*>(data), size);
    ibis::AmiNode* tree = nullptr;
    long pos = -1;
    int result = ibis::BuildAmiTree(&text, &tree, &pos);
    if (result != 0) ibis::PrintBuildError(result, pos, &text, "fuzz.ami");
    ibis::FreeAmiTree(tree);
    ibis::SetTextBuffer(text);
    ibis::CheckAmiFile("fuzz.ami", ibis::FileKindAmi);
    // A null stream puts the kit back on standard output.
    ibis::SetMessageStream(nullptr);
    return 0;
}
