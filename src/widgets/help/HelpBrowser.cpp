/*
 * Fills a topic map from the help site's index pages, looks topics up in it and opens the page
 * belonging to one. Index pages arrive through FileDownloader objects, while help pages are
 * requested through manager_. Such a request serves to learn whether the page exists:
 * HtmlReplyFinished then hands either its address or a search address to the desktop. Downloads
 * are asynchronous, so a lookup sees the topics that have arrived so far.
 */
#include "widgets/help/HelpBrowser.h"

#include "widgets/CpTreeWidget.h"
#include "widgets/help/FileDownloader.h"
#include "widgets/help/SearchDialog.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTreeWidgetItem>

namespace {

constexpr int kHttpOk = 200;

// The static inside the function is built on first use and shared by all browsers; while it holds
// an empty function, OpenOutside turns to the desktop.
HelpBrowser::UrlOpener& OpenerSlot() {
    static HelpBrowser::UrlOpener opener;
    return opener;
}

bool OpenOutside(const QUrl& url) {
    if (const HelpBrowser::UrlOpener& opener = OpenerSlot()) return opener(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace

HelpBrowser* HelpBrowser::instance(const QString&, QObject* parent) {
    // The QPointer becomes null when the parent deletes the browser, so the next call makes a new
    // one rather than returning a dangling pointer.
    static QPointer<HelpBrowser> browser;
    if (browser.isNull()) {
        browser = new HelpBrowser(parent, harlo::HelpSettings::FromInstallSettings());
        browser->loadTopicMap();
    }
    return browser.data();
}

void HelpBrowser::SetUrlOpener(UrlOpener opener) {
    OpenerSlot() = std::move(opener);
}

HelpBrowser::HelpBrowser(QObject* parent, const harlo::HelpSettings& settings)
    : QObject(parent), parent_(parent), settings_(settings) {
    // Only help page requests go through this manager. Each downloader has its own, so index pages
    // never reach HtmlReplyFinished and are not opened in the web browser.
    connect(&manager_, &QNetworkAccessManager::finished, this, &HelpBrowser::HtmlReplyFinished);
}

void HelpBrowser::loadTopicMap() {
    if (loaded_) return;
    for (int i = 0; i < 4; ++i) {
        // One download per page: a site that never answers must not get four more requests,
        // and four more objects, with every search.
        if (requested_[i]) continue;
        const QUrl url(settings_.indexPages[i]);
        if (!url.isValid() || url.isEmpty()) continue;
        // Never reset, so a page that failed is not asked for again by this browser.
        requested_[i] = true;
        // Owned through the parent; with no parent, through the browser. Freed once answered.
        downloaders_[i] = new FileDownloader(url, i, parent_ ? parent_ : this, settings_);
        // The constructor has already sent the request, but the answer comes through the event
        // loop, so connecting now misses nothing.
        connect(downloaders_[i], &FileDownloader::downloaded, this, &HelpBrowser::loadedHelp);
        connect(downloaders_[i], &FileDownloader::failed, this, &HelpBrowser::ReleaseDownloader);
    }
}

void HelpBrowser::loadedHelp(int index) {
    if (index < 0 || index >= 4 || !downloaders_[index]) return;
    // Parsing has to come before the release, which clears the pointer. One parsed page is enough
    // to set loaded_; the others add their topics as they arrive.
    harlo::ParseHelpIndexPage(downloaders_[index]->data(), index, topics_);
    loaded_ = true;
    ReleaseDownloader(index);
}

void HelpBrowser::ReleaseDownloader(int index) {
    if (index < 0 || index >= 4 || !downloaders_[index]) return;
    // This runs inside a signal of the downloader itself, so it must not be deleted until control
    // is back in the event loop.
    downloaders_[index]->deleteLater();
    downloaders_[index] = nullptr;
}

HelpBrowser::topicIter HelpBrowser::findHelp(const QString& findString) {
    if (!loaded_) loadTopicMap();
    // QMultiMap::find gives the most recently inserted of equal keys.
    return topics_.constFind(findString.toLower());
}

HelpBrowser::searchPairType HelpBrowser::searchHelp(const QString& searchString) {
    if (!loaded_) loadTopicMap();
    const QString key = searchString.toLower();
    // Keys are stored in lower case, hence the lowered search text. The range holds the entries
    // whose key equals it in full; for an unknown topic both ends are the same and a loop over it
    // does nothing.
    return {topics_.lowerBound(key), topics_.upperBound(key)};
}

bool HelpBrowser::invokeUrlTail(const QString& urlTail) {
    manager_.get(QNetworkRequest(QUrl(settings_.baseAddress + urlTail.toHtmlEscaped())));
    // Says only that the request was sent; the page opens later, from HtmlReplyFinished.
    return true;
}

bool HelpBrowser::invokeBugReportPage() {
    return OpenOutside(QUrl(settings_.bugReportPage));
}

bool HelpBrowser::invokeHomePage() {
    return OpenOutside(QUrl(settings_.homePage));
}

void HelpBrowser::contextHelp(const QString& name) {
    const topicIter found = findHelp(name);
    if (found != topics_.cend()) {
        invokeUrlTail(found.value().tail);
        return;
    }
    // Runs of white space count as one break: "wall  heat flux" becomes "wall+heat+flux". If the
    // site has no page of that name, HtmlReplyFinished turns it into a search.
    invokeUrlTail(name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                      .join(QLatin1Char('+')));
}

void HelpBrowser::onSearchDialog() {
    // The dialog is made once and used again. Connecting on each call instead would run the slots
    // several times per click.
    if (!searchDialog_) {
        searchDialog_ = new SearchDialog(qobject_cast<QWidget*>(parent_));
        connect(searchDialog_, &SearchDialog::findClicked, this, &HelpBrowser::onFindClicked);
        connect(searchDialog_->form()->resultsTree, &QTreeWidget::itemDoubleClicked, this,
                &HelpBrowser::onHelpRequested);
    }
    searchDialog_->exec();
}

void HelpBrowser::AddResult(topicIter entry) {
    auto* item = new QTreeWidgetItem(searchDialog_->form()->resultsTree);
    item->setText(0, entry.key());
    item->setText(1, harlo::HelpGuideKind(entry.value().page));
    item->setToolTip(1, entry.key());
    // The page tail travels in the What's This text of both columns, because onHelpRequested reads
    // it from whichever column was double-clicked.
    item->setWhatsThis(0, entry.value().tail);
    item->setWhatsThis(1, entry.value().tail);
}

void HelpBrowser::onFindClicked() {
    if (!searchDialog_) return;
    Ui_SearchDialog* ui = searchDialog_->form();
    const QString text = ui->searchStringEdit->text();
    if (text.isEmpty()) return;
    ui->resultsTree->clear();
    ui->resultsTree->show();
    // With sorting on, the tree would reorder while rows are still being added and filled.
    ui->resultsTree->setSortingEnabled(false);
    // An asterisk switches from whole-topic lookup to a pattern that may match anywhere in a key:
    // "heat.*flux" also finds "wall heat flux density".
    if (!text.contains(QLatin1Char('*'))) {
        const searchPairType range = searchHelp(text);
        for (topicIter entry = range.first; entry != range.second; ++entry) AddResult(entry);
        searchDialog_->CollapseSpacer();
    } else {
        // The user's text is a regular expression; one that does not compile finds nothing.
        const QRegularExpression pattern(text);
        if (pattern.isValid()) {
            for (topicIter entry = topics_.cbegin(); entry != topics_.cend(); ++entry)
                if (pattern.match(entry.key()).hasMatch()) AddResult(entry);
        }
    }
    ui->resultsTree->setSortingEnabled(true);
}

void HelpBrowser::onHelpRequested(QTreeWidgetItem* item, int column) {
    if (!item) return;
    invokeUrlTail(item->whatsThis(column));
}

void HelpBrowser::HtmlReplyFinished(QNetworkReply* reply) {
    if (!reply) return;
    reply->deleteLater();
    QUrl url = reply->url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status at all, as when the site cannot be reached, is treated like a missing page.
    if (!status.isValid() || status.toInt() != kHttpOk) {
        const QString page = url.fileName(QUrl::FullyDecoded);
        // The replacement works on a copy, so the "%1" in the settings survives for the next
        // search. A path ending in "guide/mesh.htm" puts "mesh.htm" in its place.
        url = QUrl(QString(settings_.searchAddress).replace(QStringLiteral("%1"), page));
    }
    OpenOutside(url);
    emit pageOpened(url);
}
