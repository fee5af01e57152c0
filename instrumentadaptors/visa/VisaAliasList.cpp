/*
 * Translates between resource names and their aliases using the Tektronix alias list. The list is
 * fetched from the registry as one string, and the lookups take that string as an argument, so
 * they need no registry themselves. Both directions share one scan over the split tokens, and the
 * first matching pair wins.
 */
#include "visa/VisaAliasList.h"

#include <cctype>
#include <vector>

#include "registry/RegistryFile.h"

namespace harlo::visa {

namespace {
constexpr const char* kAliasKey = "SOFTWARE\\Tektronix\\TekVisa\\Alias";
constexpr std::size_t kListBytes = 1024;

// Empty tokens are kept, as dropping one would shift all later pairs: "A;;B;x" gives "A", "", "B",
// "x". A closing ";" adds no token.
std::vector<std::string> tokens(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < list.size()) {
        const auto end = list.find(';', start);
        out.push_back(
            list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Walks the pairs once; compares the pair's token asked for and hands back the other one.
std::optional<std::string> scan(const std::string& list, const std::string& name, bool byResource) {
    const std::vector<std::string> t = tokens(list);
    // A last token without a partner is ignored.
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
        const std::string& resource = t[i];
        const std::string& alias = t[i + 1];
        if (alias.empty()) continue;
        if (sameName(byResource ? resource : alias, name)) return byResource ? alias : resource;
    }
    return std::nullopt;
}
}  // namespace

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for negative values, which a plain char above 127 may be, hence the
        // casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> aliasForResource(const std::string& list, const std::string& resource) {
    return scan(list, resource, true);
}

std::optional<std::string> resourceForAlias(const std::string& list, const std::string& alias) {
    return scan(list, alias, false);
}

std::optional<std::string> readAliasList() {
    const platform::RegistryFile registry = platform::RegistryFile::fromSetting();
    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_USERS"}) {
        // The first hive that has the key decides: an unusable value there ends the search without
        // a look at HKEY_USERS.
        if (!registry.hasKey(hive, kAliasKey)) continue;
        const auto value = registry.value(hive, kAliasKey, "Current", kListBytes);
        if (!value || value->type != "REG_SZ") return std::nullopt;
        return value->data;
    }
    return std::nullopt;
}

}  // namespace harlo::visa
