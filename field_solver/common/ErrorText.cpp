/*
 * Turns numeric error codes into readable messages. errorText asks errorMessage for the bare
 * message, which comes from a linear search of a constant table or, failing that, from a default,
 * and formats it into one static buffer. That buffer is also handed out by orlaSharedTextBuffer,
 * so whoever writes to it replaces the text an earlier errorText call returned. Size and code
 * access by row let a caller walk the table without seeing its type.
 */
#include "ErrorText.h"

#include <cstdio>

namespace {

// The message points to a string literal, so it lives as long as the program and is never freed.
struct ErrorRow {
    int code;
    const char* message;
};

// Used for every code without a row. That includes zero and positive codes, as the table holds
// only negative ones, and the kOrlaExitStatus and kOrlaAbnormalEnd outcomes of the header.
const char kDefaultMessage[] = "Unexpected error; please contact ORLA support";

// Codes run downwards from -1000 to -2602 without duplicates. The lookup does not rely on that
// order, but errorTableCode's row numbers do, so an inserted row shifts all that follow. Messages
// are not unique: -1070 and -1088 share one, as do -2314 and -2324, so a code cannot be recovered
// from its text. kNameTooLong (-2310) finds its text here like any other code.
const ErrorRow kErrorRows[] = {
    {-1000, "Extraction process fails"},
    {-1002, "Can not allocate memory"},
    {-1004, "Stack structure is incomplete"},
    {-1006, "Conductor structure is incomplete"},
    {-1012, "Failed to set stack"},
    {-1016, "Failed to extract UPF stack; or failed to invoke Perl libraries"},
    {-1018, "Failed to create session. Can not allocate memory"},
    {-1031, "Floats supported with polyind:sfem* solver only"},
    {-1033, "Output request and model type inconsistent"},
    {-1034, "Session must be released first for new modeling"},
    {-1035, "Error in adding wide conductors for INDUCT POR method"},
    {-1037, "Error in delete of low level conductor"},
    {-1038, "Failed to set induct parameters"},
    {-1039, "Process file model name not supported"},
    {-1040, "Failed to set cube parameters"},
    {-1041, "Error in creating RLGRP file from manual stack"},
    {-1042, "Failed to set raphael parameters"},
    {-1044, "Unsupported induct setting"},
    {-1046, "Unsupported induct solver mode"},
    {-1048, "Unsupported solver choice"},
    {-1050, "Failed to set induct solver mode"},
    {-1052, "Can not open output file to write"},
    {-1054, "Failed to copy a conductor"},
    {-1056, "Ref. plane presence not supported in partial mode"},
    {-1058, "Conductor index not in sequence"},
    {-1060, "Error in Tline extraction"},
    {-1061, "Error in acquiring effective rho"},
    {-1062, "Space for RLGC matrix not provided"},
    {-1064, "None stack/conductor code not supported"},
    {-1065, "Error in acquiring scattering effect on rho"},
    {-1066, "Output request code not supported"},
    {-1067, "Solver and output request inconsistent"},
    {-1068, "Empty stack inputted"},
    {-1069, "Error in Zc/Gamma/parameter file generation"},
    {-1070, "Empty conductor inputted"},
    {-1071, "Cannot open the specified UPF file"},
    {-1072, "Failed to delete conductor"},
    {-1073, "Missing user inputted RLGC structure"},
    {-1074, "Failed to insert conductor"},
    {-1075, "Error in ORLA modeling"},
    {-1076, "Unsupported conductor shape"},
    {-1077, "Error in LCF file generation"},
    {-1078, "Failed to get process data"},
    {-1079, "Unknown frequency sampling"},
    {-1080, "Unsupported metal stack in process file"},
    {-1081, "Error in STACK file generation"},
    {-1082, "Error in creating temporary conductor input file"},
    {-1083, "Error in raphael input file"},
    {-1084, "Conductor overlap in input geometry"},
    {-1085, "TCAD Log failed"},
    {-1086, "Can not allocate memory in FDEV API"},
    {-1087, "Error in SPICE file generation"},
    {-1088, "Empty conductor inputted"},
    {-1090, "Empty conductor in FDEV"},
    {-1200, "This GCWG mode requires an PKX build of ORLA"},
    {-1800, "Can not allocate memory for FDEV API result"},
    {-1802, "Can not allocate memory for R matrix"},
    {-1804, "Can not allocate memory for L matrix"},
    {-1806, "Can not allocate memory for G matrix"},
    {-1808, "Can not allocate memory for C matrix"},
    {-2000, "Can not allocate memory for FDEV system"},
    {-2002, "Can not allocate memory for FDEV conductor"},
    {-2004, "Can not allocate memory for FDEV stack"},
    {-2008, "Input frequency is zero"},
    {-2010, "Failed in FDEV problem setup Please contact ORLA support"},
    {-2012, "Can not allocate memory for FDEV matrix"},
    {-2014, "FDEV matrix factorization failed"},
    {-2016, "Can not allocate memory for FDEV mesh"},
    {-2018, "Input a larger FDEVNUMMESHELEM as suggested to ensure accuracy"},
    {-2020, "Can not allocate memory in FDEV"},
    {-2022, "Can not allocate memory for FDEV matrix pattern"},
    {-2024, "Can not allocate memory for FDEV matrix solution"},
    {-2026, "Error in FDEV matrix solution initializatin"},
    {-2028, "Error in FDEV matrix pattern transformation"},
    {-2030, "Can not allocate memory for FDEV result"},
    {-2032, "Can not allocate memory for FDEV Resistance result"},
    {-2034, "Can not allocate memory for FDEV Inductance result"},
    {-2036, "Can not allocate memory for FDEV Capacitance result"},
    {-2038, "Can not allocate memory for FDEV G result"},
    {-2040, "Error in FDEV eigen solution"},
    {-2042, "Can not open FDEV LCF file"},
    {-2044, "Can not open FDEV CITI file"},
    {-2048, "Error in conductor shape input"},
    {-2050, "Error in inserting conductors"},
    {-2052, "Can not open FDEV Z file"},
    {-2054, "Can not open FDEV GAMMA file"},
    {-2100, "Can not allocate EFEM system memory"},
    {-2102, "Can not allocate EFEM matrix memory"},
    {-2104, "EFEM matrix factorization failed"},
    {-2106, "EFEM usage error"},
    {-2108, "Can not allocate EFEM memory"},
    {-2110, "EFEM input frequency is zero"},
    {-2112, "Can not access EFEM mesh data"},
    {-2114, "Mesh generation failed, check geom file"},
    {-2116, "Port input error"},
    {-2118, "Can not allocate memory for EFEM matrix pattern"},
    {-2120, "Can not allocate memory for EFEM matrix solution"},
    {-2122, "Error in EFEM matrix solution initializatin"},
    {-2124, "Error in EFEM matrix pattern transformation"},
    {-2126, "Can not open EFEM citi file"},
    {-2128, "Can not open EFEM sparameter file"},
    {-2130, "Error in EFEM boundary input"},
    {-2132, "Error in EFEM 3D object input"},
    {-2134, "Error in EFEM output file name"},
    {-2300, "orlaRun Usage error (Try -h)"},
    {-2304, "orlaRUN command line file argument missing"},
    {-2306, "orlaRun command line unknown switch (Try -h)"},
    {-2310, "orlaRun file name problem"},
    {-2312, "orlaRun open file error"},
    {-2314, "orlaRun read file error"},
    {-2320, "orlaRun command line model missing"},
    {-2322, "orlaRun file format error"},
    {-2324, "orlaRun read file error"},
    {-2326, "orlaRun read port table error"},
    {-2328, "ORLA or 3D input error"},
    {-2330, "Bad conductor polygon input"},
    {-2332, "Returns cannot be grouped"},
    {-2334, "Floats must follow signal/return definitions"},
    {-2400, "Geometry file is not found"},
    {-2502, "Invalid mesh encountered"},
    {-2504, "Geometry or mesh input inconsistent"},
    {-2600, "Flow for polygonal geometry failed"},
    {-2601, "Y/Z/S/ABCD requires TL length with FDFILETLLENGTH"},
    {-2602, "Use MODE 0 with INDUCTPOR, which does not support MODE 1"},
};

// Static storage starts zeroed, so the buffer reads as an empty string until something is written.
// There is one for the whole process and no lock around it, so threads must not use it at the same
// time. The longest table message has fewer than 70 characters and fits easily with the prefix.
char gTextBuffer[256];

}  // namespace

// Gives out the buffer itself, not a copy. The pointer carries no size, so a writer has to keep to
// 256 characters, terminating zero included.
char* orlaSharedTextBuffer() { return gTextBuffer; }

// Worked out from the array at compile time, so it follows when rows are added or removed. The
// default message is not counted.
int errorTableSize() { return static_cast<int>(sizeof kErrorRows / sizeof kErrorRows[0]); }

// The row must lie in 0..errorTableSize()-1, as nothing checks it here. Row 0 gives -1000 and row
// 1 gives -1002; the row is a position, not a code.
int errorTableCode(int row) { return kErrorRows[row].code; }

// Never returns null. The result points to constant text and not to the shared buffer, so it stays
// valid across later calls, and several messages can be held at once.
const char* errorMessage(int code) {
    // The first match wins, so if a code were entered twice the later row would never be reached.
    // For -1004 the search passes -1000 and -1002 and stops at the third row.
    for (const ErrorRow& row : kErrorRows)
        if (row.code == code) return row.message;
    return kDefaultMessage;
}

// Adds the prefix and line breaks for printing: -1002 gives two newlines, "ORLA error: Can not
// allocate memory" and a final newline. Two calls within one print statement would show the same
// text twice, because both return the same address; copy the first result or use errorMessage
// instead.
const char* errorText(int code) {
    // The size limit makes snprintf cut a message that is too long and still terminate it, so a
    // longer table entry cannot run past the buffer.
    std::snprintf(gTextBuffer, sizeof gTextBuffer, "\n\nORLA error: %s\n", errorMessage(code));
    // The caller must not free this pointer.
    return gTextBuffer;
}
