/*
 * Pins down ContainsWholeWord as a literal search whose hit counts only when no letter, digit or
 * underscore touches it on either side. One test lists chosen cases, the other compares the
 * answers with a regular expression on random texts.
 */
#include "framework/WholeWord.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <random>

namespace harlo {
namespace {

TEST(WholeWord, MatchesLiteralTextBetweenNonWordCharacters) {
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    // Only the characters just outside the hit matter, so "TX(1" is found before ")". A "\b" after
    // "TX(1)" would fail here, since ")" and "}" are both non-word characters. An empty word is
    // not found.
    const Case cases[] = {
        {"topology{link}/component{TX1}", "TX1", true},
        {"topology{link}/component{TX10}", "TX1", false},
        {"topology{link}/component{TX10}", "X10", false},
        {"topology{link}/component{TX10}/model{TX1}", "TX1", true},  // a later occurrence
        {"topology{link}/component{TX(1)}", "TX(1)", true},
        {"topology{link}/component{TX(1)}", "TX(1", true},
        {"topology{link}/component{TX11}", "TX.1", false},  // not a pattern
        {"topology{link}/component{a+b}", "a+b", true},
        {"topology{link}/component{RX_2}", "RX", false},  // underscore is a word character
        {"topology{link}/component{RX}", "component{RX}", true},
        {"topology{link}/component{RX}", "link}/component", true},
        {"RX", "RX", true},
        {"", "RX", false},
        {"RX", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContainsWholeWord(c.text, c.word), c.found) << c.text << " / " << c.word;
    }
}

// For words that begin and end with a word character the match is that of "\b<word>\b".
TEST(WholeWord, AgreesWithWordBoundaryPatternOnRandomPaths) {
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Few characters, those of the words plus separators, make hits and near misses frequent.
    const QString alphabet = QStringLiteral("TRX01_{}/(). ");
    auto randomText = [&](int length) {
        QString text;
        for (int n = 0; n < length; ++n) text += alphabet.at(int(random() % alphabet.size()));
        return text;
    };
    const QStringList words = {"TX", "TX1", "TX10", "T_1", "X0", "R0X"};
    for (int trial = 0; trial < 2000; ++trial) {
        const QString text = randomText(int(random() % 24));
        for (const QString& word : words) {
            // The words hold no pattern characters, so they go in unescaped.
            const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(word));
            EXPECT_EQ(ContainsWholeWord(text, word), pattern.match(text).hasMatch())
                << text.toStdString() << " / " << word.toStdString();
        }
    }
}

}  // namespace
}  // namespace harlo
