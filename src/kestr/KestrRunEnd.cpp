/*
 * Turns the outcome of an engine run into one message and delivers it. KestrRunEndBox combines how
 * the run ended with what was written, replaced and put back in the results folder, and returns an
 * empty text when there is nothing to tell. ShowAndLogProblem takes such a text, splits it at its
 * first "::" and writes it to two log levels. It does not test for an empty text, so its caller
 * has to.
 */
#include "kestr/KestrRunEnd.h"

#include <QDir>
#include <QStringList>

namespace kestr {

QString KestrRunEndBox(const KestrRunEnd& end, const QString& folder,
                       const KestrEarlierResults::Settled& settled) {
    if (end.ok() && !settled.written.isEmpty()) return QString();
    const QString where = QDir::toNativeSeparators(folder);
    if (end.ok()) {
        // Not a load that failed: the run wrote nothing, and what was there is there again.
        if (settled.putBack.isEmpty()) return QString();
        return QStringLiteral(
                   "KESTR Run Case::The KESTR run ended without writing results in %1; the "
                   "earlier results there are back in place (Load Results shows them).")
            .arg(where);
    }
    QString how;
    // Finished reaches this switch only with a non-zero exit code, as ok() has returned above. A
    // new way to end needs its own case, or the sentence starts empty.
    switch (end.way) {
        case KestrRunEnd::Way::Stopped:
            how = QStringLiteral("The KESTR run in %1 was stopped before it ended").arg(where);
            break;
        case KestrRunEnd::Way::Crashed:
            how = QStringLiteral("The KESTR engine crashed during its run in %1").arg(where);
            break;
        case KestrRunEnd::Way::Finished:
            how = QStringLiteral("The KESTR engine ended its run in %1 with exit code %2")
                      .arg(where)
                      .arg(end.exitCode);
            break;
    }
    // If the run wrote a and b, replaced a and put back c, the box names a and b as written, a as
    // replaced and c as back in place, joined by semicolons.
    QStringList parts;
    if (settled.written.isEmpty())
        parts << QStringLiteral("it wrote no results");
    else
        parts << QStringLiteral("it wrote %1, which may be incomplete")
                     .arg(settled.written.join(QStringLiteral(", ")));
    if (!settled.replaced.isEmpty())
        parts << QStringLiteral("the earlier files of those names are replaced: %1")
                     .arg(settled.replaced.join(QStringLiteral(", ")));
    // The remark that there were no earlier results needs both lists empty; files that were
    // replaced prove that some existed.
    if (!settled.putBack.isEmpty())
        parts << QStringLiteral("the earlier results it did not replace are back in place: %1")
                     .arg(settled.putBack.join(QStringLiteral(", ")));
    else if (settled.replaced.isEmpty())
        parts << QStringLiteral("there were no earlier results");
    return QStringLiteral("KESTR Run Case::") + how + QStringLiteral("; ") +
           parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

void ShowAndLogProblem(const std::shared_ptr<harlo::Logger>& logger, const QString& box) {
    logger->fatal()->Write(box);
    const QString text = box.trimmed();
    // Only the first "::" separates title and text: "T::a::b" is logged as "T: a::b". Trimming the
    // box first leaves the newline added here as the only one at the end.
    logger->error()->Write(text.section(QStringLiteral("::"), 0, 0) + QStringLiteral(": ") +
                           text.section(QStringLiteral("::"), 1) + QLatin1Char('\n'));
}

}  // namespace kestr
