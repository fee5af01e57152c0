#pragma once

// Word and line readers of the .imp file. All read one open file; words of a line that was
// read whole but must be matched again (a section word met by a line reader) wait in a queue
// and are handed out first by the word readers.

#include "OrlaHelpers.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using ImpWords = std::vector<std::string>;

// Splits at blank, tab, CR, LF, '(', ')' and ','; a line whose first word begins with '!', '#'
// or '*' has no words.
ImpWords splitTokens(const std::string& line);          // upper-cased
ImpWords splitTokensKeepCase(const std::string& line);
ImpWords splitBlankTokens(const std::string& line);     // blanks only, upper-cased, no comments
// The number after the first '=' of a word, or of the whole word; 0 when none can be read.
double parseValueAfterEquals(const std::string& word);
// The part of a word after its first '=' (the whole word without one).
std::string valueText(const std::string& word);
// Whether `text` is a number as the file writes one: an optional sign, digits with an optional
// point and exponent; or INF, INFINITY or NAN, which the reader refuses as not finite.
bool isNumberText(const std::string& text);
// Whether it is a number whose value is whole ("41", "1e3"; not "2.5").
bool isWholeNumberText(const std::string& text);
// Integer from the start of a word (0 when it does not begin with a number).
long leadingInteger(const std::string& word);
double leadingReal(const std::string& word);

// Non-finite numbers ("inf", "nan", "1e999") read by leadingReal on this thread since the last
// reset.
void resetNonFiniteNumbers();
int nonFiniteNumbers();
// Line and text of the first of them.
int firstNonFiniteLine();
const std::string& firstNonFiniteWord();
std::string upperCased(std::string text);

class ImpTokenStream {
public:
    explicit ImpTokenStream(FILE* file) : file_(file) {}

    // Next word upper-cased; false at the end of the file.
    bool readToken(std::string& word);
    // Next word with its case kept ('*' and '#' comments as the file-name reader allows).
    bool readFileName(std::string& word);
    // Rest of the current line with its newline; false when it is a comment or at the end.
    bool readRestOfLine(std::string& text);
    // One whole line, trailing blanks removed and one "\n" put back.
    bool readTrimmedLine(std::string& line);
    // Words of the queued line when there is one, else of the rest of the current line, else
    // of the next line that has words; false at the end of the file.
    bool readLineWithWords(ImpWords& words, bool keepCase = false);
    // Reads lines until one's first word is `word`; the raw line is kept in `lastLine`.
    // 1 found, 0 end of file, -1 a line beginning with END came first. `passed` sees the
    // number and words of every line with words that is read.
    int skipToSection(const char* word, std::string& lastLine,
                      const std::function<void(int, const ImpWords&)>& passed = nullptr);

    void queueWords(const ImpWords& words);
    void clearQueue() { queue_.clear(); }
    bool hasQueued() const { return !queue_.empty(); }

    int get() {
        const int c = std::fgetc(file_);
        if (c == '\n') ++line_;
        return c;
    }
    void unget(int c) {
        if (c == EOF) return;
        if (c == '\n') --line_;
        std::ungetc(c, file_);
    }
    // Number (from 1) of the line the next character belongs to.
    int lineNumber() const { return line_ + 1; }
    // Line of the word or line handed out last.
    int lastLine() const { return lastLine_; }
    // Text of line `line` (from 1) as the file holds it; the reading position is kept.
    std::string lineText(int line) const;

private:
    bool readRawWord(std::string& word);
    void handOut(int line);

    FILE* file_;
    int line_ = 0;
    int lastLine_ = 0;
    int queueLine_ = 0;
    std::deque<std::string> queue_;
};
