#pragma once

// Settings of the installation for orlaRun: the INI file named by HARLO_SETTINGS_FILE, else
// etc/harlo.ini beside the program's folder (the file the rest of the suite reads). Read on
// every call.

#include <string>

// The value of `key` in the file's [group], outer double quotes removed; empty when the file,
// the group or the key is absent.
std::string orlaInstallSetting(const std::string& group, const std::string& key);
