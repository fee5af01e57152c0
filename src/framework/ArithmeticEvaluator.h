#pragma once

#include <QString>

#include <optional>

// Evaluates a typed numeric expression such as "1/(2*16e9)" or "-3.5e-12 + 2": decimal numbers
// with optional exponent, + - * /, unary signs and parentheses. Every field of the dialogs that
// takes an expression goes through this; a typed text is never run as script.
class ArithmeticEvaluator {
public:
    // The value, or nothing when the text is not a complete expression or the result is not
    // finite (division by zero, overflow). error() then says why.
    std::optional<double> Evaluate(const QString& text);
    const QString& error() const { return error_; }

private:
    std::optional<double> Sum();
    std::optional<double> Product();
    std::optional<double> Factor();
    std::optional<double> Number();
    void SkipBlanks();
    bool Fail(const QString& what);

    QString text_;
    int pos_ = 0;
    int depth_ = 0;
    QString error_;
};

// Shorthand: the value of the expression, or the fallback when it has none.
double EvaluateArithmetic(const QString& text, double fallback = 0.0);
