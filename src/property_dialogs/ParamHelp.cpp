/*
 * Finds the help page by the lower-cased name in the registered browser; when no topic matches,
 * "Bit  Rate" is passed on as "Bit+Rate", and without a browser nothing happens.
 */
#include "property_dialogs/ParamHelp.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
ParamHelpBrowser* browser = nullptr;
}  // namespace

void SetParamHelpBrowser(ParamHelpBrowser* helpBrowser) {
    browser = helpBrowser;
}

void showParamHelp(const QString& name) {
    if (!browser) return;
    QString page;
    if (browser->FindHelp(name.toLower(), &page)) {
        browser->InvokeUrlTail(page);
        return;
    }
    const QStringList words =
        name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    browser->InvokeUrlTail(words.join(QLatin1Char('+')));
}
