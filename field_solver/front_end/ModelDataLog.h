#pragma once

#include <string>

// Code 0: writes "<model>_modelData.log" from the session root, then builds the version text;
// code 1: builds the version text. Returns the shared text buffer (version text, or
// "Unknown model data code", or "Cannot write logfile" / "No stack is found in the model"
// when the log could not be written; those two are also printed on standard output).
const char* writeModelDataLog(int code);
// True when the last writeModelDataLog call failed to write the log.
bool modelDataLogFailed();
// Its message in full (the shared buffer holds 256 characters of it).
const std::string& modelDataLogFailure();
