/*
 * Reads the help site's addresses and login from the installation settings, and decides from an
 * address alone whether the login may go to it.
 */
#include "widgets/help/HelpSettings.h"

#include "framework/InstallSettings.h"

namespace harlo {

HelpSettings HelpSettings::FromInstallSettings() {
    const auto text = [](const QString& key) {
        return InstallSetting(QStringLiteral("help/") + key).toString();
    };
    HelpSettings settings;
    settings.baseAddress = text(QStringLiteral("base_url"));
    // The position in the array matters: HelpBrowser passes it on as the page number that
    // HelpGuideKind later names.
    for (int i = 0; i < 4; ++i)
        settings.indexPages[i] = text(QStringLiteral("index_page_%1").arg(i));
    settings.searchAddress = text(QStringLiteral("search_url"));
    settings.homePage = text(QStringLiteral("home_page"));
    settings.bugReportPage = text(QStringLiteral("bug_report_page"));
    settings.userName = text(QStringLiteral("user"));
    settings.password = text(QStringLiteral("password"));
    return settings;
}

bool MaySendHelpLogin(const QUrl& url) {
    // An address without a scheme compares unequal and is refused.
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace harlo
