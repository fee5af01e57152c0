#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TempDir::TempDir() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::string pattern = (base / "orla_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    // remove_all does not follow links, so nothing outside the folder is touched.
    std::error_code ignored;
    if (isValid()) std::filesystem::remove_all(path_, ignored);
}
