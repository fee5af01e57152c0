/*
 * Checks the arithmetic text evaluator by its results. An accepted expression gives a number close
 * to the expected one, a refused text gives an empty optional plus an error message, and the free
 * function puts the caller's fallback in place of a refusal.
 */
#include "framework/ArithmeticEvaluator.h"

#include <gtest/gtest.h>

namespace {

TEST(ArithmeticEvaluator, EvaluatesExpressions) {
    struct Case {
        const char* text;
        double expected;
    };
    // 8/4/2 is 1 only when division groups from the left (from the right it would be 4), and
    // likewise 10-4-3 is 3 and not 9.
    const Case cases[] = {
        {"12", 12.0},
        {" 1.5e9 ", 1.5e9},
        {".5", 0.5},
        {"2E-3", 2e-3},
        {"1+2*3", 7.0},
        {"(1+2)*3", 9.0},
        {"1/(2*16e9)", 1.0 / 32e9},
        {"-3.5 + 2", -1.5},
        {"--2", 2.0},
        {"8/4/2", 1.0},
        {"10-4-3", 3.0},
        {"-(2+3)*+2", -10.0},
        {"(0.4*1e-12)*1e12", 0.4},
    };
    for (const Case& c : cases) {
        ArithmeticEvaluator evaluator;
        const std::optional<double> value = evaluator.Evaluate(c.text);
        ASSERT_TRUE(value.has_value()) << c.text << ": " << evaluator.error().toStdString();
        // The tolerance is relative above 1 and absolute below: 1.5e9 may be off by 1.5e-3.
        EXPECT_NEAR(*value, c.expected, 1e-12 * std::max(1.0, std::abs(c.expected))) << c.text;
    }
}

TEST(ArithmeticEvaluator, RefusesScriptsAndMalformedTexts) {
    // Nothing but arithmetic is accepted: names, calls, assignments and statements all fail.
    for (const char* text :
         {"", "  ", "abc", "Math.pow(2,3)", "x=1", "1;2", "2e", "1 2", "(1+2", "1+2)", "1+", "*3",
          "1/0", "0/0", "1e400", "while(true){}", "1,5", "0x10"}) {
        ArithmeticEvaluator evaluator;
        EXPECT_FALSE(evaluator.Evaluate(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_FALSE(evaluator.error().isEmpty()) << text;
    }
}

// Brackets and unary signs both nest, so each gets its own text of 100000 levels, while 50
// brackets must still work.
TEST(ArithmeticEvaluator, DeepNestingIsRefusedNotACrash) {
    const QString deep =
        QString(100000, QLatin1Char('(')) + "1" + QString(100000, QLatin1Char(')'));
    ArithmeticEvaluator evaluator;
    EXPECT_FALSE(evaluator.Evaluate(deep).has_value());
    EXPECT_FALSE(evaluator.Evaluate(QString(100000, QLatin1Char('-')) + "1").has_value());
    const QString fine = QString(50, QLatin1Char('(')) + "2" + QString(50, QLatin1Char(')'));
    EXPECT_EQ(evaluator.Evaluate(fine), 2.0);
}

TEST(ArithmeticEvaluator, FallbackShorthand) {
    EXPECT_EQ(EvaluateArithmetic("3*4"), 12.0);
    EXPECT_EQ(EvaluateArithmetic("abc", -1.0), -1.0);
}

}  // namespace
