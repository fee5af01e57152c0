/*
 * Reads a whole shared object into memory and walks from the ELF header to the section table, then
 * to each dynamic symbol table and the string table it links to. File structures are copied out
 * through readAt, which reports a range outside the file instead of reading it.
 */
#include "ElfSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace zvx_test {
namespace {

template <typename T>
bool readAt(const std::vector<char>& file, size_t offset, T* out) {
    // Testing offset first keeps the unsigned subtraction from wrapping. With 10 bytes, offset 8
    // and a 4-byte T, 10 - 8 = 2 is too few.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::vector<std::string> exportedDefinedSymbols(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // A file that cannot be opened yields an empty buffer, so it also ends here.
    if (!readAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        *error = "not an ELF64 file: " + path;
        return {};
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t s = 0; s < sections.size(); ++s) {
        if (!readAt(file, header.e_shoff + s * header.e_shentsize, &sections[s])) {
            *error = "truncated section table";
            return {};
        }
    }
    std::vector<std::string> names;
    for (const Elf64_Shdr& table : sections) {
        // For a dynamic symbol table, sh_link is the section index of its string table.
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= table.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            if (!readAt(file, table.sh_offset + offset, &symbol)) break;
            unsigned binding = ELF64_ST_BIND(symbol.st_info);
            unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            bool exported =
                binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;
            bool visible = visibility == STV_DEFAULT || visibility == STV_PROTECTED;
            // Undefined entries are imports from other libraries.
            if (symbol.st_shndx == SHN_UNDEF || !exported || !visible) continue;
            size_t at = strings.sh_offset + symbol.st_name;
            if (at >= file.size()) continue;
            // The length is capped at the end of the file, in case no terminator follows.
            names.emplace_back(file.data() + at, strnlen(file.data() + at, file.size() - at));
        }
    }
    return names;
}

}  // namespace zvx_test
