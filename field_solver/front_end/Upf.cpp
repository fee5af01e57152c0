#include "Upf.h"

#include "InputFile.h"
#include "UsageReport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr char kQuilletVersion[] = "13.4.0";
constexpr size_t kMaxSkewLength = 252;
constexpr size_t kMaxLibraryName = 255;

// The usage log gets one entry per process, at the first file opened.
bool gUsageLogged = false;

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text from the skew's section on, handed out line by line.
class UpfLines {
public:
    UpfLines(const std::string& text, size_t start) : text_(text), pos_(start) {}

    // The next line that holds something: cut at its newline, tabs made blanks, lower-cased,
    // leading blanks passed over; lines that are empty or begin with '*' are passed over. An
    // empty line means the text has ended.
    std::string next() {
        while (pos_ < text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string::npos) end = text_.size();
            std::string line = text_.substr(pos_, end - pos_);
            pos_ = end < text_.size() ? end + 1 : text_.size();
            for (char& c : line)
                c = c == '\t' ? ' '
                              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            line.erase(0, first);
            if (line[0] == '*') continue;
            return line;
        }
        return std::string();
    }

    // Moves to the line after ".lib <name>" followed by white space; a longer name that only
    // begins with <name> does not match. false (position kept) when there is none.
    bool findLibSection(const std::string& name) {
        if (name.size() > kMaxLibraryName) return false;
        const std::string needle = ".lib " + name;
        for (size_t at = text_.find(needle, pos_); at != std::string::npos;
             at = text_.find(needle, at + 1)) {
            const size_t after = at + needle.size();
            if (after >= text_.size() || !std::isspace(static_cast<unsigned char>(text_[after])))
                continue;
            const size_t end = text_.find('\n', after);
            pos_ = end == std::string::npos ? text_.size() : end + 1;
            return true;
        }
        return false;
    }

private:
    const std::string& text_;
    size_t pos_;
};

bool isBlank(char c) {
    return c == ' ';
}

// Items "name=value" from position at on: the name runs to the next '=' (or the line's end)
// with its blanks removed; a value is a quoted text or a decimal number. Each parameter read is
// put first.
void parseParams(const std::string& line, size_t at, UpfRecord& record) {
    const size_t n = line.size();
    while (at < n) {
        while (at < n && isBlank(line[at])) ++at;
        if (at >= n) break;
        UpfParam param;
        const size_t eq = line.find('=', at);
        if (eq == std::string::npos) {
            param.name = withoutBlanks(line.substr(at));
            record.params.push_front(param);
            break;
        }
        param.name = withoutBlanks(line.substr(at, eq - at));
        at = eq + 1;
        while (at < n && isBlank(line[at])) ++at;
        if (at < n && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            const size_t end = close == std::string::npos ? n : close;
            param.text = withoutBlanks(line.substr(at + 1, end - at - 1));
            param.value = kUpfNoValue;
            if (startsWith(param.name, "type")) {
                record.type = param.text;
                record.hasType = true;
            }
            at = close == std::string::npos ? n : close + 1;
        } else {
            const char* begin = line.c_str() + at;
            char* end = nullptr;
            param.value = std::strtod(begin, &end);
            if (end == begin) {
                // Not a number: the word is passed over and the value stays 0.
                param.value = 0;
                while (at < n && !isBlank(line[at])) ++at;
            } else {
                at += static_cast<size_t>(end - begin);
            }
        }
        record.params.push_front(param);
    }
}

size_t firstWordEnd(const std::string& line) {
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? line.size() : blank;
}

// Model part, up to its "interconnect" or ".interconnect" line; -4 when the text ends first.
int readModels(UpfLines& lines, Upf& upf) {
    UpfRecord* current = nullptr;
    for (;;) {
        const std::string line = lines.next();
        if (line.empty()) return -4;
        if (startsWith(line, "+++")) {
            upf.header = std::make_unique<UpfRecord>();
            const size_t end = firstWordEnd(line);
            upf.header->name = line.substr(0, end);
            parseParams(line, end, *upf.header);
        } else if (startsWith(line, "model")) {
            UpfRecord model;
            const size_t open = line.find('"');
            size_t rest = 5;
            if (open != std::string::npos) {
                const size_t close = line.find('"', open + 1);
                const size_t end = close == std::string::npos ? line.size() : close;
                model.name = withoutBlanks(line.substr(open + 1, end - open - 1));
                rest = close == std::string::npos ? line.size() : close + 1;
            }
            parseParams(line, rest, model);
            upf.models.push_back(std::move(model));
            current = &upf.models.back();
        } else if (startsWith(line, "end")) {
            continue;
        } else if (startsWith(line, "interconnect")) {
            return 0;
        } else if (startsWith(line, ".interconnect")) {
            lines.findLibSection(withoutBlanks(line.substr(std::strlen(".interconnect"))));
            return 0;
        } else if (current != nullptr) {
            parseParams(line, 0, *current);
        }
    }
}

// Interconnect part, up to ".endl" or a line beginning with "end"; -4 when the text ends first.
int readInterconnects(UpfLines& lines, Upf& upf) {
    UpfRecord* current = nullptr;
    for (;;) {
        const std::string line = lines.next();
        if (line.empty()) return -4;
        if (startsWith(line, "stack_")) continue;
        if (startsWith(line, ".endl") || startsWith(line, "end")) return 0;
        if (line[0] == '+') {
            if (current != nullptr) parseParams(line, 1, *current);
            continue;
        }
        UpfRecord entry;
        const size_t end = firstWordEnd(line);
        entry.name = line.substr(0, end);
        parseParams(line, end, entry);
        upf.interconnects.push_back(std::move(entry));
        current = &upf.interconnects.back();
    }
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The whole file, up to its first NUL (the text ends there); false when it cannot be read or is
// too large to be a technology file.
bool readWholeFile(const char* path, std::string* text) {
    std::unique_ptr<FILE, FileCloser> file(openRegularFile(path, "rb", nullptr));
    if (!file) return false;
    if (!gUsageLogged) {
        gUsageLogged = true;
        tlyLogUsage("quillet", kQuilletVersion);
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || size > kUpfMaxFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    text->assign(static_cast<size_t>(size), '\0');
    if (size > 0 && std::fread(&(*text)[0], 1, text->size(), file.get()) != text->size())
        return false;
    const size_t nul = text->find('\0');
    if (nul != std::string::npos) text->resize(nul);
    return true;
}

}  // namespace

void upfFree(Upf* upf) {
    delete upf;
}

const char* quilletVersion() {
    return kQuilletVersion;
}

int upfCreate(const char* fileName, const char* skew, UpfPtr* handle) {
    handle->reset();
    const size_t length = fileName != nullptr ? std::strlen(fileName) : 0;
    if (length < 4 || std::strcmp(fileName + length - 4, ".upf") != 0) return -2;
    Upf* upf = new (std::nothrow) Upf;
    if (upf == nullptr) return -1;
    handle->reset(upf);
    upf->fileName = fileName;
    upf->skew = skew != nullptr ? skew : "";

    std::string text;
    if (!readWholeFile(fileName, &text)) return -2;
    if (upf->skew.size() > kMaxSkewLength) return -3;
    size_t start = text.find("+++" + upf->skew);
    if (start == std::string::npos) start = text.find("+++" + upperCased(upf->skew));
    if (start == std::string::npos) return -3;

    UpfLines lines(text, start);
    if (const int rc = readModels(lines, *upf)) return rc;
    return readInterconnects(lines, *upf);
}
