#pragma once

#include "framework/LoggableObject.h"

#include <QString>
#include <QStringList>

#include <array>

namespace kestr {

// DFE tap parameters: a default and a custom set kept as text, and the choice between them.
class DfeParams : public harlo::LoggableObject {
public:
    enum Choice { kDefault = 0, kCustom = 1, kDisabled = 2, kUndefined = 3 };

    explicit DfeParams(std::shared_ptr<harlo::Logger> logger = nullptr);

    void Reset();
    bool ReadParameter(int id, const QString& line);
    void Finalize();
    QStringList CfgLines() const;

    // The chosen set; empty (or nothing done) when the choice is Disabled or Undefined.
    QString TapLocations() const;
    QString TapSteps() const;
    QString TapBounds() const;
    void SetTapLocations(const QString& text);
    void SetTapSteps(const QString& text);
    void SetTapBounds(const QString& text);

    int choice() const { return choice_; }
    void setChoice(int choice) { choice_ = choice; }
    bool defaultsAvailable() const { return defaultsAvailable_; }
    QString tapLocations(int set) const { return tapLocations_.at(set); }
    QString tapStarts(int set) const { return tapStarts_.at(set); }
    QString tapEnds(int set) const { return tapEnds_.at(set); }
    QString tapSteps(int set) const { return tapSteps_.at(set); }

    // "1 2 3" and "4 5 6" -> "1 4;2 5;3 6"; empty after a logged error when the counts differ.
    QString InterleaveBounds(const QString& starts, const QString& ends) const;
    // "1 4;2 5" -> starts "1 2", ends "4 5"; both empty after a logged error.
    void DeinterleaveBounds(const QString& text, QString& ends, QString& starts) const;

    static constexpr int kDefaultSet = 0;
    static constexpr int kCustomSet = 1;

private:
    // Index of the chosen set, -1 when the choice has none.
    int ChosenSet() const;

    std::array<QString, 2> tapLocations_;
    std::array<QString, 2> tapStarts_;
    std::array<QString, 2> tapEnds_;
    std::array<QString, 2> tapSteps_;
    int choice_ = kUndefined;
    bool choiceRead_ = false;  // a valid DFE_CHOICE line was read since the last Reset
    bool defaultsAvailable_ = false;
};

// The CTLE input of a case.
class CtleParams : public harlo::LoggableObject {
public:
    enum Type { kNone = 0, kCurveFile = 1, kParamFile = 2 };

    explicit CtleParams(std::shared_ptr<harlo::Logger> logger = nullptr)
        : harlo::LoggableObject(std::move(logger)) {}

    int type_ = kNone;
    QString file_;
    QString column_;
    bool readOnly_ = false;
};

}  // namespace kestr
