#pragma once

// One table of orlaRun error codes and their texts. The returned text lives in a buffer shared
// with the version text and stays valid until the next call of either.

// Outcomes that the library hands to the entry instead of ending the process itself.
constexpr int kOrlaExitStatusOne = -9001;       // message printed; the process ends with status 1
constexpr int kOrlaExitStatusMinusOne = -9002;  // message printed; status -1
constexpr int kOrlaAbnormalEnd = -9003;         // message printed; the process aborts
// A model or output name over 240 characters: its own message, then this code's text.
constexpr int kNameTooLong = -2310;

const char* errorText(int code);
// Bare message of a code (no prefix); the default text for unknown codes.
const char* errorMessage(int code);
// The shared 256-character text buffer of errorText and the version text.
char* orlaSharedTextBuffer();
int errorTableSize();
int errorTableCode(int row);
