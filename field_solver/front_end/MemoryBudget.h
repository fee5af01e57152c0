#pragma once

// What a solve may still allocate, for the estimates that engines make from a problem's sizes
// before they allocate: a run that cannot fit ends with a message instead of being killed.

#include <string>

// Bytes this process can still take: the smaller of the machine's available memory and what an
// address-space limit set on the process leaves above its present size.
double orlaAvailableBytes();
// Reads "MemAvailable:" of a /proc/meminfo text (bytes; negative when missing).
double meminfoAvailableBytes(const std::string& meminfo);
// "850 MB", "3.2 GB".
std::string orlaBytesText(double bytes);
