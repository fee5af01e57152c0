#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Tap arithmetic and tap texts of the transmitter's FIR equaliser, apart from any widget.

struct TxFirTaps {
    double pre = 0;   // the pre-cursor tap next to the main tap
    double post = 0;  // the post-cursor tap next to the main tap
};

// De-emphasis of D dB (sign ignored): b = 10^(-D/20), post = -(1 - b)/2, no pre-cursor tap.
TxFirTaps DeEmphasisTaps(double deEmphasisDb);
// Pre-shoot P dB with de-emphasis D dB (signs ignored): c = 10^(P/20), d = 10^(-D/20),
// f = 2cd - 2d + 2, pre = (d - cd)/f, post = (d - 1)/f.
TxFirTaps PreShootTaps(double preShootDb, double deEmphasisDb);

// A position list such as "[-1 1 2]" or "-1,1,2": one integer per piece, unreadable pieces 0,
// empty pieces kept (as 0).
QList<int> ReadTapPositions(QString text);
// A coefficient list: braces dropped; of several bracket groups only the first word; split on
// commas when there are any, else on white space; empty pieces dropped.
QStringList ReadTapCoefficients(QString text);
// "[" + the positions joined by blanks + "]".
QString TapPlacementText(const QStringList& positions);
