/*
 * Gathers host, user, system and project details into one of two usage records and sends each
 * record as a single UDP datagram to an IPv4 receiver named in the environment. The OSPREY path
 * checks its arguments and the receiver first, then builds cleaned, width-limited fields and can
 * trace its steps to a debug file. The qvz path builds its own fields, replaces tabs in several of
 * them and can print the record instead of sending it. The only state kept between calls is the
 * qvz bypass flag, which the OSPREY path ignores.
 */
#include "UsageReport.h"
#include "outputs/OutputTarget.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Once set by a bypass tool name, it silences later tlyLogUsage calls for the whole process until
// resetQvzBypass clears it.
bool gQvzBypass = false;

const char* env(const char* name) { return std::getenv(name); }

// Owns one datagram socket for the length of a scope. Copying is deleted because two owners would
// close the same descriptor, and the second close could hit an unrelated file that had reused the
// number.
class UdpSocket {
public:
    UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~UdpSocket() {
        if (fd_ >= 0) close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    bool valid() const { return fd_ >= 0; }
    bool send(const std::string& text, const sockaddr_in& to) {
        const ssize_t n = sendto(fd_, text.data(), text.size(), 0,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // A true result means the kernel accepted the whole datagram. UDP gives no sign of whether
        // it arrived.
        return n == static_cast<ssize_t>(text.size());
    }

private:
    int fd_;
};

// Debug lines go to the file named by OSPREY_DEBUG, opened for each line.
void ospreyDebug(const std::string& line) {
    const char* path = env("OSPREY_DEBUG");
    if (path == nullptr) return;
    // Append mode keeps earlier lines, and a file that cannot be opened just drops the line
    // without affecting the caller.
    if (FILE* f = outputs::OpenFileInPlace(path, nullptr, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// An IPv4 receiver from the environment; false when none is configured or it does not parse.
bool receiver(const char* addressVariable, const char* portVariable, int defaultPort, sockaddr_in& to) {
    const char* address = env(addressVariable);
    if (address == nullptr || address[0] == '\0') return false;
    to = sockaddr_in{};
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, address, &to.sin_addr) != 1 || to.sin_addr.s_addr == 0) return false;
    const char* port = env(portVariable);
    // atoi gives 0 for text that is not a number, so "abc" and an out-of-range "70000" both end up
    // at defaultPort on the next line.
    const int p = port != nullptr ? std::atoi(port) : defaultPort;
    to.sin_port = htons(static_cast<uint16_t>(p > 0 && p < 65536 ? p : defaultPort));
    return true;
}

std::string hostName() {
    char name[256] = "";
    // One zeroed byte is held back at the end, so the name stays terminated even if gethostname
    // cuts it without writing a terminator.
    gethostname(name, sizeof name - 1);
    std::string host = name;
    if (const char* domain = env("USERDNSDOMAIN")) host += std::string(".") + domain;
    return host;
}

// Login name of the user the process runs as.
std::string loginName() {
    // sysconf returns -1 when the system states no limit, and 16384 bytes are used then.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is reported as success with a null found, so both are tested. The name
    // points into buffer and must be copied into the returned string before buffer goes away.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return found->pw_name;
    return "";
}

std::string utcDate() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0. Numbers are not zero-padded, so with a
    // four-digit year the text has 14 to 19 characters and fits the 20 that buildOspreyRecord
    // allows.
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string osText(bool qvz) {
    utsname u{};
    unsigned long major = 0, minor = 0, build = 0;
    // Parsing stops at the first mismatch, so a release "5.15.0-91" gives 5, 15 and 0. Parts that
    // are not found stay 0.
    if (uname(&u) == 0) std::sscanf(u.release, "%lu.%lu.%lu", &major, &minor, &build);
    char text[512];
    if (qvz)
        std::snprintf(text, sizeof text, "%s-%lu.%lu %s", u.sysname, major, minor, u.version);
    else
        std::snprintf(text, sizeof text, "%s-%lu.%lu build-%lu", u.sysname, major, minor, build);
    return text;
}

std::string ospreyProject() {
    // The first variable that is set wins, even with an empty value; the later ones are then not
    // consulted.
    for (const char* name : {"PROJ_MONITOR_NAME", "LM_PROJECT", "PROJECT"})
        if (const char* v = env(name)) return v;
    return "";
}

std::string cut(const std::string& text, size_t width) { return text.substr(0, width); }

std::string orEmptyMarker(const std::string& text, const char* marker) {
    return text.empty() ? marker : text;
}

// Tab separates the fields of the qvz record, so a tab inside a value would shift every field
// after it.
std::string noTabs(std::string text) {
    for (char& c : text)
        if (c == '\t') c = ' ';
    return text;
}

// A null feature means a plain usage record, while a feature that cleans to nothing is an error.
// The result is 0 both for a sent datagram and for sending disabled by NO_OSPREY.
int sendOsprey(const char* tool, const char* version, const char* feature) {
    if (env("NO_OSPREY") != nullptr) {
        ospreyDebug("Sending is disabled by env. var NO_OSPREY");
        return 0;
    }
    // The test uses the cleaned name because that is what the record carries: a tool called "$%"
    // is not empty but leaves nothing to report.
    const std::string cleanTool = cleanUsageField(tool != nullptr ? tool : "");
    if (cleanTool.empty()) {
        ospreyDebug(tool == nullptr || tool[0] == '\0' ? "ERROR: tool is NULL or empty string"
                                                        : "ERROR: toolname is empty");
        return 1;
    }
    if (feature != nullptr && cleanUsageField(feature).empty()) {
        ospreyDebug(feature[0] == '\0' ? "feature cannot be NULL or empty string"
                                       : "ERROR: feature is NULL or empty string");
        return 1;
    }
    sockaddr_in to{};
    if (!receiver("OSPREY_DIRECT_SERVER_IP", "OSPREY_DIRECT_PORT", 3458, to)) {
        ospreyDebug("doesn't find server ip. exiting...");
        ospreyDebug("ERROR:Doesn't find the correct server. Exiting...");
        return 1;
    }
    const std::string record = buildOspreyRecord(tool, version, feature);
    ospreyDebug(std::string(118, '='));
    ospreyDebug("| Tool:" + cleanTool + "             |   Version:" + std::string(version != nullptr ? version : "") +
                "                                                                    |");
    ospreyDebug(std::string(118, '='));
    std::vector<std::string> f;
    // Splits the finished record again so that the log shows the values after cleaning and
    // cutting. Two tabs in a row give an empty field, which keeps the positions fixed.
    for (size_t at = 0;;) {
        const size_t tab = record.find('\t', at);
        f.push_back(record.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    // The indexes follow the order of the field list in buildOspreyRecord, so a change to that
    // order or to the count must be repeated here.
    if (f.size() == 13)
        ospreyDebug("Feature=" + f[10] + "\nTag=" + f[11] + "\nProject=" + f[9] + "\nUser=" + f[4] +
                    "\nOS=" + f[5] + "\nPID=" + f[6] + "\nDate=" + f[1] + "\nTimeStart=" + f[7] +
                    "\nTimeDelta=" + f[8]);
    ospreyDebug(std::string(118, '.'));
    UdpSocket socket;
    if (!socket.valid()) return 1;
    const bool sent = socket.send(record, to);
    ospreyDebug("Sending directly. The message [" + record + "] " + (sent ? "...OK" : "...FAIL"));
    return sent ? 0 : 1;
}

}  // namespace

std::string cleanUsageField(const std::string& text, bool keepBlanks) {
    static const char kRemoved[] = "{}%()$|#&?*><`[]@'\"\t\n";
    std::string out;
    for (char ch : text) {
        // As unsigned, bytes from 128 up are above 126 whether or not plain char is signed.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) continue;
        if (c == ' ' && !keepBlanks) continue;
        if (std::strchr(kRemoved, ch) != nullptr) continue;
        out += ch;
    }
    return out;
}

// Cleaning comes before the empty marker because it can remove a whole value, and cutting comes
// last so that the width limits hold for the markers too. Cleaning also removes tabs, which keeps
// the record at exactly 13 fields.
std::string buildOspreyRecord(const char* tool, const char* version, const char* feature) {
    char start[32];
    std::snprintf(start, sizeof start, "%ld", static_cast<long>(std::time(nullptr)));
    const std::vector<std::string> fields = {
        cut(orEmptyMarker(cleanUsageField(hostName()), "UNKNOWN_HOST"), 32),
        cut(cleanUsageField(utcDate(), true), 20),
        cut(cleanUsageField(tool != nullptr ? tool : ""), 20),
        cut(orEmptyMarker(cleanUsageField(version != nullptr ? version : ""),
                          "NO_VERSION_WAS_GIVEN"),
            30),
        cut(orEmptyMarker(cleanUsageField(loginName()), "NO_NAME"), 10),
        cut(orEmptyMarker(cleanUsageField(osText(false)), "NO_NAME"), 64),
        "7",
        cut(cleanUsageField(start), 12),
        "0",
        cut(cleanUsageField(ospreyProject()), 32),
        cut(cleanUsageField(feature != nullptr ? feature : ""), 16),
        "",
        "3.0"};
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) record += (i == 0 ? "" : "\t") + fields[i];
    // The widths above add up to 241 characters, and 12 tabs make 253, so this limit takes effect
    // only if fields are added or widened.
    return record.substr(0, 1024);
}

int usageReport(const char* tool, const char* version) { return sendOsprey(tool, version, nullptr); }

int usageReportFeature(const char* tool, const char* version, const char* feature) {
    // Refused here because sendOsprey would take null as a record without a feature and send it.
    if (feature == nullptr) {
        ospreyDebug("feature cannot be NULL or empty string");
        return 1;
    }
    return sendOsprey(tool, version, feature);
}

std::string qvzLog(bool debug) {
    std::string project;
    if (const char* v = env("PROJ_MONITOR_NAME")) {
        project = v;
    } else if (const char* lm = env("LM_PROJECT")) {
        const std::string value = lm;
        // Only LM_PROJECT is shortened, to the part after its last underscore: "team_chip_a7"
        // gives "a7".
        const size_t us = value.rfind('_');
        // A trailing '_' leaves nothing after it: the whole value is kept then.
        project = us == std::string::npos || us + 1 == value.size() ? value : value.substr(us + 1);
    } else if (const char* p = env("PROJECT")) {
        project = p;
    }
    if (debug) std::printf("qvzLog: Result of project search is '%s'\n", project.c_str());
    return project;
}

// Keeps up to 4 characters before the first colon and up to 8 later pieces of at most 64
// characters each, so "server12:lib:cell" becomes "serv:lib:cell". Text without a colon gives an
// empty result.
std::string tlyShortenPath(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return "";
    std::string out = text.substr(0, std::min<size_t>(colon, 4));
    size_t at = colon + 1;
    // Allowing at to equal the size lets a trailing colon yield one last empty piece, so "ab:"
    // stays "ab:".
    for (int piece = 0; piece < 8 && at <= text.size(); ++piece) {
        const size_t next = text.find(':', at);
        const std::string part = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        out += ":" + part.substr(0, 64);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

void resetQvzBypass() { gQvzBypass = false; }

int tlyLogUsage(const char* tool, const char* version) {
    // A bypass name is a switch rather than a tool: nothing is sent for it, and later calls stop
    // at the flag.
    if (tool != nullptr && (std::strncmp(tool, "bypass", 6) == 0 || std::strncmp(tool, "Bypass", 6) == 0)) {
        gQvzBypass = true;
        return 1;
    }
    if (gQvzBypass || env("QVZ_NO_LOG") != nullptr || tool == nullptr || version == nullptr) return 1;
    const bool debug = env("QVZ_LOG_DEBUG") != nullptr;
    const std::string v = version;
    char pid[32];
    std::snprintf(pid, sizeof pid, "%u", static_cast<unsigned>(getpid()));
    // A long tool name keeps its first 21 characters, but a long version keeps its last 30, so the
    // end of the version text survives.
    const std::vector<std::string> fields = {hostName(),
                                             utcDate(),
                                             noTabs(std::string(tool).substr(0, 21)),
                                             noTabs(v.size() >= 31 ? v.substr(v.size() - 30) : v),
                                             noTabs(loginName()),
                                             osText(true),
                                             pid,
                                             "",
                                             "",
                                             noTabs(qvzLog(false)),
                                             "",
                                             "",
                                             "1.0"};
    const char* separator = debug ? "-X-" : "\t";
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) record += (i == 0 ? "" : separator) + fields[i];
    sockaddr_in to{};
    // The receiver is resolved before the debug branch, so debug output also needs a configured
    // address.
    if (!receiver("QVZ_LOG_SERVER", "QVZ_LOG_PORT", 3457, to)) return 1;
    if (debug) {
        std::printf("QVZLOG: Would have sent %s to %s on port %d\n", record.c_str(),
                    env("QVZ_LOG_SERVER"), ntohs(to.sin_port));
        return 0;
    }
    UdpSocket socket;
    if (!socket.valid()) return 1;
    socket.send(record, to);
    return 0;
}
