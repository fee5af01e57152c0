#pragma once

#include <optional>
#include <string>

namespace harlo::visa {

// The alias list that the Tektronix VISA software keeps under the key
// "SOFTWARE\Tektronix\TekVisa\Alias", value "Current": tokens separated by ";", in pairs of
// resource name and alias. Names are compared without regard to case; a pair whose alias is
// empty is skipped; a last pair without ";" counts like the others.
std::optional<std::string> aliasForResource(const std::string& list, const std::string& resource);
std::optional<std::string> resourceForAlias(const std::string& list, const std::string& alias);

// The list from HKEY_CURRENT_USER, else HKEY_USERS; nothing when the key or value is missing,
// the value is not REG_SZ or does not fit 1024 bytes.
std::optional<std::string> readAliasList();

bool sameName(const std::string& a, const std::string& b);

}  // namespace harlo::visa
