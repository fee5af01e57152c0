#pragma once

// Usage datagrams over UDP: the OSPREY record (session creation and solver name) and the qvz
// record (first UPF read). Sent only to a receiver address that is configured in the
// environment; there is no built-in address. The login name is never sent.

#include <string>

// 0 when the datagram was sent, 1 otherwise (never changes the run).
int usageReport(const char* tool, const char* version);
int usageReportFeature(const char* tool, const char* version, const char* feature);
int tlyLogUsage(const char* tool, const char* version);
std::string qvzLog(bool debug);
std::string tlyShortenPath(const std::string& text);
// Removes blanks (unless keepBlanks), {}%()$|#&?*><`[]@'", tab, newline and bytes outside 32..126.
std::string cleanUsageField(const std::string& text, bool keepBlanks = false);
// The OSPREY record as it would be sent now (for the datagram and its tests).
std::string buildOspreyRecord(const char* tool, const char* version, const char* feature);
void resetQvzBypass();
