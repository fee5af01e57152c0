#pragma once

#include <string>

namespace harlo::gpib {

enum class GpibFlavour { Ni, Ics };

// The fixed English text of an adaptor code, from the flavour's own table.
std::string translateErrorCode(GpibFlavour flavour, int code);

}  // namespace harlo::gpib
