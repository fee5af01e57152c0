// Reads the dynamic symbol table of a 64-bit ELF shared object, as `nm -D --defined-only` shows.
#pragma once

#include <string>
#include <vector>

namespace zvx_test {

// Names of the symbols the object defines and exports (global or weak, default or protected
// visibility). Empty with *error set when the file is not a readable ELF64 object.
std::vector<std::string> exportedDefinedSymbols(const std::string& path, std::string* error);

}  // namespace zvx_test
