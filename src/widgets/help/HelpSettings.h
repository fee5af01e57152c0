#pragma once

#include <QString>
#include <QUrl>

namespace harlo {

// Addresses and login of the help site, from the installation settings ("help/..."); nothing
// is built in. The login is handed out only for an https address.
struct HelpSettings {
    QString baseAddress;    // help/base_url, ends in "/"
    QString indexPages[4];  // help/index_page_0 .. help/index_page_3
    QString searchAddress;  // help/search_url, "%1" stands for the page name
    QString homePage;       // help/home_page
    QString bugReportPage;  // help/bug_report_page
    QString userName;       // help/user
    QString password;       // help/password

    static HelpSettings FromInstallSettings();
};

// True when a login may be sent to this address: encrypted transport only.
bool MaySendHelpLogin(const QUrl& url);

}  // namespace harlo
