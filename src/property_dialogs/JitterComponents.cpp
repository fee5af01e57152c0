/*
 * Converts jitter texts to picoseconds and checks four such values against the unit interval.
 */
#include "property_dialogs/JitterComponents.h"

#include <QStringList>

double JitterComponentPs(const QString& text, int unitIntervalPs) {
    if (text.isEmpty()) return 1.0;
    QString value = text;
    if (value.contains(QLatin1String("UI"))) {
        // With a 100 ps interval "0.1*UI" becomes "0.1" and gives 10 ps.
        value.remove(QStringLiteral("*UI"));
        return value.trimmed().toDouble() * unitIntervalPs;
    }
    return value.trimmed().toDouble() * 1e12;
}

QString JitterComponentsProblem(double random, double uniform, double bimodal, double dcd,
                                int unitIntervalPs) {
    // The limit itself is refused: at 100 ps, 50 fails and 49.9 passes.
    const double half = 0.5 * unitIntervalPs;
    QStringList tooLarge;
    if (dcd >= half) tooLarge << QStringLiteral("DCD");
    if (random >= half) tooLarge << QStringLiteral("Gaussian Sigma");
    if (bimodal >= half) tooLarge << QStringLiteral("Bi-modal");
    if (uniform >= half) tooLarge << QStringLiteral("Uniform");
    if (!tooLarge.isEmpty())
        return QStringLiteral("Jitter component values for \"%1\" should be less than 0.5*UI")
            .arg(tooLarge.join(QLatin1Char(',')));
    // The sum only tells whether something is set: four zeros pass, while random 0 beside uniform
    // 5 is refused.
    const double total = 6 * random + uniform + bimodal + dcd;
    if (total != 0 && random == 0)
        return QStringLiteral("Jitter component value 'Gaussian Sigma' shouldn't be equal to 0");
    return QString();
}
