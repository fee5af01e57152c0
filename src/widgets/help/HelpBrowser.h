#pragma once

#include "widgets/help/HelpSettings.h"
#include "widgets/help/HelpTopics.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>
#include <utility>

class FileDownloader;
class QNetworkReply;
class QTreeWidgetItem;
class SearchDialog;

// Opens the online help: pages in the desktop's web browser, a topic index built from the four
// index pages of the help site, the search dialog over it and context help for a parameter.
class HelpBrowser : public QObject {
    Q_OBJECT

public:
    using topicIter = harlo::HelpTopicMap::const_iterator;
    using searchPairType = std::pair<topicIter, topicIter>;
    // Opens an address outside the program; the desktop's browser unless a test replaces it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // The process-wide browser, made on the first call (later calls ignore their arguments);
    // the first call starts the index downloads.
    static HelpBrowser* instance(const QString& versionText = QString(), QObject* parent = nullptr);
    static void SetUrlOpener(UrlOpener opener);

    HelpBrowser(QObject* parent, const harlo::HelpSettings& settings);

    topicIter findHelp(const QString& findString);
    searchPairType searchHelp(const QString& searchString);
    const harlo::HelpTopicMap& topics() const { return topics_; }
    bool isLoaded() const { return loaded_; }
    SearchDialog* searchDialog() const { return searchDialog_; }
    // Help for a parameter name: its page when indexed, else the name's words joined by "+".
    void contextHelp(const QString& name);
    void loadTopicMap();

signals:
    // A page request has been answered and the page (or the search page) opened.
    void pageOpened(const QUrl& url);

public slots:
    bool invokeUrlTail(const QString& urlTail);
    bool invokeBugReportPage();
    bool invokeHomePage();
    void onSearchDialog();
    void onFindClicked();
    void onHelpRequested(QTreeWidgetItem* item, int column);
    void loadedHelp(int index);
    void HtmlReplyFinished(QNetworkReply* reply);

private:
    void AddResult(topicIter entry);
    void ReleaseDownloader(int index);

    QObject* parent_;
    harlo::HelpSettings settings_;
    bool loaded_ = false;
    // A download still running; null before it starts and once it has been answered.
    FileDownloader* downloaders_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool requested_[4] = {false, false, false, false};
    harlo::HelpTopicMap topics_;
    SearchDialog* searchDialog_ = nullptr;
    QNetworkAccessManager manager_;
};
