#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace harlo::platform {

// Stand-in for the Windows registry: a text file of keys and typed values.
//   [HKEY_CURRENT_USER\SOFTWARE\Vendor\Key]
//   Name=REG_SZ:text
// Hive, key and value names are matched without regard to case, as the registry does. The
// file's path is a setting: the HARLO_REGISTRY_FILE environment variable.
struct RegistryValue {
    std::string type;  // "REG_SZ", "REG_DWORD", ...
    std::string data;
};

class RegistryFile {
public:
    explicit RegistryFile(std::string path) : path_(std::move(path)) {}
    static RegistryFile fromSetting();

    bool hasKey(const std::string& hive, const std::string& key) const;
    // The value, or nothing when the key or value is missing or its data with the closing
    // zero would not fit in maxBytes (the query would fail for want of room).
    std::optional<RegistryValue> value(const std::string& hive, const std::string& key,
                                       const std::string& name, std::size_t maxBytes) const;

private:
    std::string path_;
};

}  // namespace harlo::platform
