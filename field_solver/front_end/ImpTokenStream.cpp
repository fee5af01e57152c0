/*
 * Turns the characters of an open .imp file into words, lines and numbers. The splitting and
 * number functions work on text alone, while the stream's methods pull characters through get()
 * and unget(), which keep the line count. Words put back with queueWords() go ahead of the file in
 * the word readers and readLineWithWords(), and are dropped by the whole-line readers. Each
 * hand-out records its line in thread-local state, which leadingReal() uses to place the first
 * non-finite number, so resetNonFiniteNumbers() has to run before a new read on the same thread.
 */
#include "ImpTokenStream.h"

#include "OrlaHelpers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxWord = 255;

ImpWords split(const std::string& line, const char* separators, bool upper, bool comments) {
    ImpWords words;
    std::string current;
    for (char ch : line) {
        // strchr also matches the terminating zero of `separators`, so a NUL character in the line
        // ends a word too.
        if (std::strchr(separators, ch) != nullptr) {
            if (!current.empty()) words.push_back(current);
            current.clear();
        } else {
            current += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        }
    }
    // The last word has no separator after it when the line lacks a newline, so it is added here.
    if (!current.empty()) words.push_back(current);
    if (comments && !words.empty() && std::strchr("!#*", words[0][0]) != nullptr) words.clear();
    return words;
}

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

ImpWords splitTokens(const std::string& line) {
    return split(line, " \t\r\n(),", true, true);
}
ImpWords splitTokensKeepCase(const std::string& line) {
    return split(line, " \t\r\n(),", false, true);
}
// Brackets, commas and tabs stay inside the words: "(1,2) A" gives "(1,2)" and "A". A newline is
// no separator here either and would stay on the last word.
ImpWords splitBlankTokens(const std::string& line) {
    return split(line, " ", true, false);
}

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "H=1.5" gives 1.5. The conversion goes through leadingReal(), so a non-finite value is counted
// there.
double parseValueAfterEquals(const std::string& word) {
    const size_t eq = word.find('=');
    const std::string number = eq == std::string::npos ? word : word.substr(eq + 1);
    return leadingReal(number);
}

std::string valueText(const std::string& word) {
    const size_t eq = word.find('=');
    return eq == std::string::npos ? word : word.substr(eq + 1);
}

// The whole text has to match, unlike leadingReal(), which takes 12 from "12mm". "-1.5e3" passes
// the sign, counts two mantissa digits and one exponent digit, and ends at n.
bool isNumberText(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::string rest = upperCased(text.substr(i));
    if (rest == "INF" || rest == "INFINITY" || rest == "NAN") return true;
    const auto digits = [&] {
        const size_t from = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point will do, so "5." and ".5" pass while "." and "e3" fail.
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

bool isWholeNumberText(const std::string& text) {
    if (!isNumberText(text)) return false;
    const double v = std::strtod(text.c_str(), nullptr);
    // INF passes isNumberText() and equals its own floor, so the finite test is what keeps it out.
    return std::isfinite(v) && v == std::floor(v);
}

// Stops at the first character that is not a digit, so "1e3" gives 1; a value beyond long is
// clamped to its limits by strtol.
long leadingInteger(const std::string& word) {
    return std::strtol(word.c_str(), nullptr, 10);
}

namespace {
// Numbers of the current read that were "inf", "nan" or out of range; the reader refuses the
// file when any were seen, naming the first one and its line. Per thread, so concurrent reads
// do not mix.
thread_local int tNonFiniteNumbers = 0;
thread_local int tFirstNonFiniteLine = 0;
thread_local std::string tFirstNonFiniteWord;
// Line of the word or line the stream handed out last: the line a number read now came from.
thread_local int tCurrentLine = 0;
}  // namespace

void resetNonFiniteNumbers() {
    tNonFiniteNumbers = 0;
    tFirstNonFiniteLine = 0;
    tFirstNonFiniteWord.clear();
    tCurrentLine = 0;
}

int nonFiniteNumbers() {
    return tNonFiniteNumbers;
}

int firstNonFiniteLine() {
    return tFirstNonFiniteLine;
}

const std::string& firstNonFiniteWord() {
    return tFirstNonFiniteWord;
}

double leadingReal(const std::string& word) {
    const char* text = word.c_str();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return 0.0;
    // The count goes up only for a non-finite value, and the post-increment lets just the first
    // one store its line and word. An overflow such as "1e999" arrives here as infinity.
    if (!std::isfinite(v) && tNonFiniteNumbers++ == 0) {
        tFirstNonFiniteLine = tCurrentLine;
        tFirstNonFiniteWord = word;
    }
    return v;
}

// Replaces whatever was still queued. The words keep the line handed out last, so messages about
// them name the line they came from even after the file position has moved on.
void ImpTokenStream::queueWords(const ImpWords& words) {
    queue_.assign(words.begin(), words.end());
    queueLine_ = tCurrentLine;
}

// Both copies are needed: lastLine_ serves the stream's callers, tCurrentLine serves
// leadingReal(), which has no stream to ask.
void ImpTokenStream::handOut(int line) {
    lastLine_ = line;
    tCurrentLine = line;
}

bool ImpTokenStream::readRawWord(std::string& word) {
    word.clear();
    int c = get();
    while (c != EOF && isBlank(c)) c = get();
    if (c == EOF) return false;
    // The first character is not a blank, so reading it has not moved the count past the word's
    // own line.
    handOut(lineNumber());
    // Like a bounded %255s: a longer word continues as the next word.
    while (c != EOF && !isBlank(c) && word.size() < kMaxWord) {
        word += static_cast<char>(c);
        c = get();
    }
    // The character that ended the word goes back. If it is the newline, skipping the rest of a
    // comment line then stops there instead of swallowing the next line.
    unget(c);
    return true;
}

bool ImpTokenStream::readToken(std::string& word) {
    if (!queue_.empty()) {
        word = upperCased(queue_.front());
        queue_.pop_front();
        handOut(queueLine_);
        return true;
    }
    while (readRawWord(word)) {
        if (word[0] == '*' || word[0] == '#') {
            std::string rest;
            readRestOfLine(rest);
            continue;
        }
        word = upperCased(word);
        return true;
    }
    return false;
}

bool ImpTokenStream::readFileName(std::string& word) {
    if (!queue_.empty()) {
        word = queue_.front();
        queue_.pop_front();
        handOut(queueLine_);
        return true;
    }
    while (readRawWord(word)) {
        if (word[0] == '*') {
            std::string rest;
            int c;
            while ((c = get()) != EOF && c != '\n') {
            }
            continue;
        }
        if (word[0] == '#') {
            // "#note#" closes within its own word; a lone "#" only opens a comment, hence the size
            // test.
            if (word.size() > 1 && word.back() == '#') continue;
            // A comment that runs across blanks and lines to the next '#'.
            int c;
            while ((c = get()) != EOF && c != '#') {
            }
            continue;
        }
        return true;
    }
    return false;
}

bool ImpTokenStream::readRestOfLine(std::string& text) {
    text.clear();
    queue_.clear();
    // Taken before the loop, because get() raises the count as soon as it returns the newline.
    handOut(lineNumber());
    int c;
    while ((c = get()) != EOF) {
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (text.empty()) return false;
    const size_t first = text.find_first_not_of(" \t");
    // The comment has been consumed by now, so after this false the next read starts on the
    // following line, unlike the false at the end of the file.
    if (first != std::string::npos && (text[first] == '*' || text[first] == '#')) {
        text.clear();
        return false;
    }
    return true;
}

bool ImpTokenStream::readTrimmedLine(std::string& line) {
    queue_.clear();
    // The whole line: the file's loader has bounded line lengths, and a line cut short would
    // go on as the next line and be read as something else.
    handOut(lineNumber());
    line.clear();
    int c = EOF;
    while ((c = get()) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    // Only the end of the file leaves nothing here, since an empty line still holds its newline.
    // On success the line therefore has at least one character, and callers may look at line[0].
    if (line.empty()) return false;
    if (line.size() < 2) return true;
    // A line of blanks alone shrinks to nothing and comes back as "\n".
    size_t n = line.size();
    while (n > 0 && std::strchr(" \t\r\n", line[n - 1]) != nullptr) --n;
    line.resize(n);
    line += '\n';
    return true;
}

bool ImpTokenStream::readLineWithWords(ImpWords& words, bool keepCase) {
    if (!queue_.empty()) {
        words.assign(queue_.begin(), queue_.end());
        queue_.clear();
        handOut(queueLine_);
        if (!keepCase)
            for (std::string& w : words) w = upperCased(w);
        return true;
    }
    std::string line;
    handOut(lineNumber());
    int c;
    while ((c = get()) != EOF && c != '\n') line += static_cast<char>(c);
    // After a word reader took the last word of a line, the rest is just its newline and gives no
    // words, so the loop below moves on to the next line with some.
    words = keepCase ? splitTokensKeepCase(line) : splitTokens(line);
    while (words.empty()) {
        if (!readTrimmedLine(line)) return false;
        words = keepCase ? splitTokensKeepCase(line) : splitTokens(line);
    }
    return true;
}

std::string ImpTokenStream::lineText(int line) const {
    // Reads with fgetc rather than get(), so line_ is untouched, and the saved offset restores the
    // position.
    const long at = std::ftell(file_);
    if (at < 0) return {};
    std::rewind(file_);
    std::string text;
    int n = 1;
    for (int c = std::fgetc(file_); c != EOF && n <= line; c = std::fgetc(file_)) {
        if (c == '\n')
            ++n;
        else if (n == line)
            text += static_cast<char>(c);
    }
    std::fseek(file_, at, SEEK_SET);
    return text;
}

int ImpTokenStream::skipToSection(const char* word, std::string& lastLine,
                                  const std::function<void(int, const ImpWords&)>& passed) {
    queue_.clear();
    std::string line;
    while (readTrimmedLine(line)) {
        lastLine = line;
        const ImpWords words = splitTokens(line);
        if (words.empty()) continue;
        // Called before both tests, so `passed` also sees the section line and the END line.
        if (passed) passed(lastLine_, words);
        // The words are upper-cased, so `word` has to be given in upper case. Testing it before
        // END lets a section word that itself begins with END be found.
        if (words[0] == word) return 1;
        if (words[0].compare(0, 3, "END") == 0) return -1;
    }
    return 0;
}
