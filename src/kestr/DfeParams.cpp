/*
 * Holds the DFE tap settings as text in two sets, default and custom, with a choice of which one
 * applies. ReadParameter takes the configuration lines one at a time, Finalize then settles a
 * choice that no line gave, and CfgLines writes the settings back out. The getters and setters for
 * taps work on the chosen set through ChosenSet. Bounds are stored as separate start and end lists
 * but shown and edited as pairs.
 */
#include "kestr/DfeParams.h"

#include "kestr/KestrKeywords.h"

#include <QRegularExpression>

namespace kestr {

namespace {

// Skipping empty parts keeps leading and trailing blanks from yielding empty words, so the word
// counts compared below are true counts.
QStringList Words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

}  // namespace

DfeParams::DfeParams(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

void DfeParams::Reset() {
    choice_ = kUndefined;
    choiceRead_ = false;
    for (int set : {kDefaultSet, kCustomSet}) {
        tapLocations_[set].clear();
        tapStarts_[set].clear();
        tapEnds_[set].clear();
        tapSteps_[set].clear();
    }
}

bool DfeParams::ReadParameter(int id, const QString& line) {
    QStringList words = Words(line);
    // The first word is dropped as the keyword; the caller has already turned it into the id.
    // Joining the rest makes each run of blanks or tabs a single blank.
    if (!words.isEmpty()) words.removeFirst();
    const QString value = words.join(QLatin1Char(' '));
    if (id == kDfeChoiceId) {
        bool ok = false;
        const int number = value.toInt(&ok, 10);
        // The test relies on kDefault being the lowest choice number and kUndefined the highest. A
        // bad value still returns true below, because the parameter itself was recognised.
        if (ok && number >= kDefault && number <= kUndefined) {
            choice_ = number;
            choiceRead_ = true;
        } else {
            choice_ = kUndefined;
            choiceRead_ = false;
            logger_->warning()->Write(
                QString("DfeParams::ReadParameter invalid value for parameter %1, ignored.\n")
                    .arg(id));
        }
        return true;
    }
    if (id >= kDfeTapLocsId && id <= kDfeStepsCustomId) {
        const int set = id >= kDfeTapLocsCustomId ? kCustomSet : kDefaultSet;
        // The ids must be consecutive, four for the default set and then four for the custom set,
        // each ordered locations, starts, ends, steps. An id 6 above the first gives 6 % 4 = 2,
        // the ends, in the custom set.
        const int field = (id - kDfeTapLocsId) % 4;
        std::array<QString, 2>* fields[] = {&tapLocations_, &tapStarts_, &tapEnds_, &tapSteps_};
        (*fields[field])[set] = value;
        return true;
    }
    logger_->error()->Write(
        QString("DfeParams::ReadParameter unknown input %1, ignored.\n").arg(id));
    return false;
}

void DfeParams::Finalize() {
    // A choice read from a line stands, Undefined included.
    if (choiceRead_) return;
    // The defaults are chosen only if all four texts are present; a single empty one disables DFE.
    const bool complete = !tapLocations_[kDefaultSet].isEmpty() &&
                          !tapStarts_[kDefaultSet].isEmpty() && !tapEnds_[kDefaultSet].isEmpty() &&
                          !tapSteps_[kDefaultSet].isEmpty();
    choice_ = complete ? kDefault : kDisabled;
    defaultsAvailable_ = complete;
}

QStringList DfeParams::CfgLines() const {
    QStringList lines;
    const QString pattern = QStringLiteral("%1 %2");
    // Both sets are written whatever the choice is, so the values of the set not in use survive a
    // save and reload.
    for (int set : {kDefaultSet, kCustomSet}) {
        const int first = set == kDefaultSet ? kDfeTapLocsId : kDfeTapLocsCustomId;
        lines << pattern.arg(kestrKeywordName(first), tapLocations_[set])
              << pattern.arg(kestrKeywordName(first + 1), tapStarts_[set])
              << pattern.arg(kestrKeywordName(first + 2), tapEnds_[set])
              << pattern.arg(kestrKeywordName(first + 3), tapSteps_[set]);
    }
    // Undefined is not a choice the engine knows: it runs without DFE.
    const int written = choice_ == kUndefined ? kDisabled : choice_;
    lines << pattern.arg(kestrKeywordName(kDfeChoiceId)).arg(written);
    return lines;
}

// For a choice other than default or custom this is -1; the getters then return an empty string
// and the setters do nothing.
int DfeParams::ChosenSet() const {
    if (choice_ == kDefault) return kDefaultSet;
    if (choice_ == kCustom) return kCustomSet;
    return -1;
}

QString DfeParams::TapLocations() const {
    const int set = ChosenSet();
    return set < 0 ? QString() : tapLocations_[set];
}

QString DfeParams::TapSteps() const {
    const int set = ChosenSet();
    return set < 0 ? QString() : tapSteps_[set];
}

QString DfeParams::TapBounds() const {
    const int set = ChosenSet();
    return set < 0 ? QString() : InterleaveBounds(tapStarts_[set], tapEnds_[set]);
}

void DfeParams::SetTapLocations(const QString& text) {
    const int set = ChosenSet();
    if (set >= 0) tapLocations_[set] = text;
}

void DfeParams::SetTapSteps(const QString& text) {
    const int set = ChosenSet();
    if (set >= 0) tapSteps_[set] = text;
}

void DfeParams::SetTapBounds(const QString& text) {
    const int set = ChosenSet();
    // The ends come before the starts in this call, the reverse of InterleaveBounds. Both are
    // strings, so the compiler would not notice a swap.
    if (set >= 0) DeinterleaveBounds(text, tapEnds_[set], tapStarts_[set]);
}

// Starts "-1 -2" and ends "1 2" become "-1 1;-2 2". Lists of different length give an empty string
// and an error in the log.
QString DfeParams::InterleaveBounds(const QString& starts, const QString& ends) const {
    const QStringList startWords = Words(starts);
    const QStringList endWords = Words(ends);
    if (startWords.size() != endWords.size()) {
        logger_->error()->Write(QStringLiteral(
            "Failed to interleave DFE Tap Bounds: mismatch in number of starts/ends\n"));
        return {};
    }
    QStringList pairs;
    for (int i = 0; i < startWords.size(); ++i)
        pairs << QStringLiteral("%1 %2").arg(startWords[i], endWords[i]);
    return pairs.join(QLatin1Char(';'));
}

// Splits "-1 1;-2 2" into starts "-1 -2" and ends "1 2". The words are gathered in local lists
// first; a piece without exactly two words clears both outputs, so starts and ends keep equal
// lengths. Empty text clears them too, without an error.
void DfeParams::DeinterleaveBounds(const QString& text, QString& ends, QString& starts) const {
    QStringList startWords;
    QStringList endWords;
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList pair = Words(piece);
        if (pair.isEmpty()) continue;  // a blank after the last ";"
        if (pair.size() != 2) {
            logger_->error()->Write(QStringLiteral(
                "Failed to de-interleave to DFE Tap Bounds: find no start/end pair\n"));
            ends.clear();
            starts.clear();
            return;
        }
        startWords << pair[0];
        endWords << pair[1];
    }
    starts = startWords.join(QLatin1Char(' '));
    ends = endWords.join(QLatin1Char(' '));
}

}  // namespace kestr
