/*
 * Evaluates arithmetic text by recursive descent, computing the value while it reads. Evaluate()
 * resets the shared text, position, depth and error, then calls Sum(), which works through
 * Product() and Factor() down to Number(); Factor() goes back to Sum() for a parenthesis. Each
 * level starts at pos_ and leaves it on the first character it can't use. An empty optional at one
 * level ends the whole evaluation.
 */
#include "framework/ArithmeticEvaluator.h"

#include <cmath>

namespace {
// Nesting deeper than this is refused, so a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 200;
}  // namespace

std::optional<double> ArithmeticEvaluator::Evaluate(const QString& text) {
    text_ = text;
    pos_ = 0;
    depth_ = 0;
    error_.clear();
    SkipBlanks();
    if (pos_ >= text_.size()) {
        Fail(QStringLiteral("empty expression"));
        return std::nullopt;
    }
    std::optional<double> value = Sum();
    if (!value) return std::nullopt;
    SkipBlanks();
    // Sum() stops quietly at a character it does not know, so leftovers must be refused here: "2
    // 3" stops at the 3 and reports position 3, counted from 1.
    if (pos_ < text_.size()) {
        Fail(QStringLiteral("unexpected '%1' at position %2").arg(text_.at(pos_)).arg(pos_ + 1));
        return std::nullopt;
    }
    if (!std::isfinite(*value)) {
        Fail(QStringLiteral("the result is not a finite number"));
        return std::nullopt;
    }
    return value;
}

// Folds from the left, so "7-2-1" becomes 5 and then 4. The operands come from Product(), which
// makes * and / bind tighter: "2+3*4" is 14.
std::optional<double> ArithmeticEvaluator::Sum() {
    std::optional<double> left = Product();
    while (left) {
        SkipBlanks();
        if (pos_ >= text_.size()) break;
        const QChar op = text_.at(pos_);
        if (op != QLatin1Char('+') && op != QLatin1Char('-')) break;
        ++pos_;
        const std::optional<double> right = Product();
        if (!right) return std::nullopt;
        left = op == QLatin1Char('+') ? *left + *right : *left - *right;
    }
    return left;
}

// Also folds from the left: "8/4/2" is 1. A zero divisor is not checked here; an infinity or NaN
// that reaches the final result is refused by Evaluate().
std::optional<double> ArithmeticEvaluator::Product() {
    std::optional<double> left = Factor();
    while (left) {
        SkipBlanks();
        if (pos_ >= text_.size()) break;
        const QChar op = text_.at(pos_);
        if (op != QLatin1Char('*') && op != QLatin1Char('/')) break;
        ++pos_;
        const std::optional<double> right = Factor();
        if (!right) return std::nullopt;
        left = op == QLatin1Char('*') ? *left * *right : *left / *right;
    }
    return left;
}

std::optional<double> ArithmeticEvaluator::Factor() {
    SkipBlanks();
    if (pos_ >= text_.size()) {
        Fail(QStringLiteral("missing operand at the end"));
        return std::nullopt;
    }
    // Each sign and each parenthesis costs one level. The early return leaves depth_ raised, which
    // does no harm because the failure ends the evaluation and the next Evaluate() starts from 0.
    if (++depth_ > kMaxDepth) {
        Fail(QStringLiteral("expression nested too deeply"));
        return std::nullopt;
    }
    std::optional<double> value;
    const QChar c = text_.at(pos_);
    if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
        ++pos_;
        value = Factor();
        if (value && c == QLatin1Char('-')) value = -*value;
    } else if (c == QLatin1Char('(')) {
        ++pos_;
        value = Sum();
        SkipBlanks();
        if (value && (pos_ >= text_.size() || text_.at(pos_) != QLatin1Char(')'))) {
            Fail(QStringLiteral("missing ')'"));
            value.reset();
        } else if (value) {
            ++pos_;
        }
    } else {
        value = Number();
    }
    --depth_;
    return value;
}

std::optional<double> ArithmeticEvaluator::Number() {
    const int start = pos_;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps to 0-9.
    auto digits = [this] {
        int n = 0;
        while (pos_ < text_.size() && text_.at(pos_).isDigit() && text_.at(pos_).unicode() < 128) {
            ++pos_;
            ++n;
        }
        return n;
    };
    int mantissa = digits();
    if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('.')) {
        ++pos_;
        mantissa += digits();
    }
    // Counting digits on both sides of the point admits "5." and ".5" but refuses a lone ".".
    if (mantissa == 0) {
        pos_ = start;
        Fail(QStringLiteral("expected a number at position %1").arg(start + 1));
        return std::nullopt;
    }
    if (pos_ < text_.size() &&
        (text_.at(pos_) == QLatin1Char('e') || text_.at(pos_) == QLatin1Char('E'))) {
        const int mark = pos_++;
        if (pos_ < text_.size() &&
            (text_.at(pos_) == QLatin1Char('+') || text_.at(pos_) == QLatin1Char('-')))
            ++pos_;
        if (digits() == 0) pos_ = mark;  // "2e" is the number 2 followed by junk
    }
    bool ok = false;
    const double value = text_.mid(start, pos_ - start).toDouble(&ok);
    if (!ok) {
        Fail(QStringLiteral("bad number '%1'").arg(text_.mid(start, pos_ - start)));
        return std::nullopt;
    }
    return value;
}

void ArithmeticEvaluator::SkipBlanks() {
    while (pos_ < text_.size() && text_.at(pos_).isSpace()) ++pos_;
}

// Keeps the first message, which lies closest to the cause.
bool ArithmeticEvaluator::Fail(const QString& what) {
    if (error_.isEmpty()) error_ = what;
    return false;
}

double EvaluateArithmetic(const QString& text, double fallback) {
    ArithmeticEvaluator evaluator;
    return evaluator.Evaluate(text).value_or(fallback);
}
