// The help browser against a help site served by a QTcpServer on 127.0.0.1: index parsing,
// exact and pattern search, page requests with the search page for a missing page, and the
// login that is never sent over plain http.
#include "framework/tests/support/Waits.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/help/FileDownloader.h"
#include "widgets/help/HelpBrowser.h"
#include "widgets/help/HelpTopics.h"
#include "widgets/help/SearchDialog.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidgetItem>

// gtest finds this through argument-dependent lookup, so it has to sit in the global namespace,
// where QString is declared. Failed comparisons then print readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

// A tiny HTTP/1.0 site: path -> (status, body); every request's head is recorded.
class FakeHelpSite : public QObject {
public:
    // No port is given, so the system picks a free one and url() reads it back. The socket is the
    // context object of its own connections, so they vanish with it when deleteLater() runs.
    FakeHelpSite() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // A later call for the same path replaces the earlier answer. Tests rely on this to override
    // what SetUp() served, and must do so before the index is loaded.
    void serve(const QString& path, int status, const QByteArray& body) {
        pages_[path] = {status, body};
    }
    // Both lists grow in the order in which complete request heads arrive. Paths answered with 404
    // are recorded too, so a test can check for a request that had no page.
    QStringList requestedPaths;
    QList<QByteArray> heads;

private:
    // readyRead may deliver a head in pieces, so bytes gather per socket until the empty line that
    // ends it. Until then nothing is recorded or answered.
    void Answer(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        heads << buffer;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // This ends the life of the string behind `buffer`. The head and the request line were
        // copied out above, so the reference must not be used below.
        buffers_.remove(socket);
        // "GET /idx/basics HTTP/1.1" splits into three parts and part 1 is the path. value() gives
        // an empty path for a shorter line instead of asserting.
        const QString path = QString::fromLatin1(requestLine.value(1));
        requestedPaths << path;
        const auto page = pages_.value(path, {404, QByteArray("missing")});
        QByteArray reply = "HTTP/1.0 " + QByteArray::number(page.first) + " X\r\n";
        // A client learns from this challenge that a login is wanted. Without it the 401 page
        // would give the browser no occasion to offer its user name and password, and the login
        // test would prove nothing.
        if (page.first == 401) reply += "WWW-Authenticate: Basic realm=\"help\"\r\n";
        reply += "Content-Length: " + QByteArray::number(page.second.size()) +
                 "\r\nConnection: close\r\n\r\n" + page.second;
        socket->write(reply);
        // Closing waits until the written reply has gone out, so the body is not cut short.
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QMap<QString, QPair<int, QByteArray>> pages_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

// Checks the returned count, the keys, the tails and the page number stored with each topic. Keys
// are read in the map's iteration order, so the expected lists have to follow that order.
TEST(HelpTopics, IndexLinesAreNormalisedAndFiled) {
    struct Case {
        const char* page;
        QStringList keys;
        QStringList tails;
    };
    // In the first case "Section 3:" is dropped, the title is lower-cased to "eye width" and the
    // tail keeps its case. In the second, only the text between the first and second colon becomes
    // the key, so "Set: Up" is filed as "set". Runs of blanks and tabs inside a title shrink to
    // one space.
    const Case cases[] = {
        {"Section 3: Eye Width, Eye_Width\n", {"eye width"}, {"Eye_Width"}},
        {"Chapter 2: Set: Up,Setup_Page", {"set"}, {"Setup_Page"}},
        {"Jitter  \t Amount ,  Jitter_Page\r\nNoise,Noise_Page",
         {"jitter amount", "noise"},
         {"Jitter_Page", "Noise_Page"}},
        {"A,PageA<br>\n\n\nB,PageB", {"a", "b"}, {"PageA", "PageB"}},
        // No comma, and a heading without a colon: skipped.
        {"no comma here\nSection four, Page4\nC,PageC", {"c"}, {"PageC"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        HelpTopicMap topics;
        EXPECT_EQ(ParseHelpIndexPage(c.page, 2, topics), c.keys.size()) << c.page;
        QStringList keys, tails;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            keys << it.key();
            tails << it.value().tail;
            EXPECT_EQ(it.value().page, 2);
        }
        EXPECT_EQ(keys, c.keys) << c.page;
        EXPECT_EQ(tails, c.tails) << c.page;
    }
}

// QUrl stores the scheme in lower case, so "HTTPS" counts as https. An empty URL has no scheme and
// is refused like http and ftp.
TEST(HelpSettings, LoginOnlyOverHttps) {
    EXPECT_TRUE(MaySendHelpLogin(QUrl("https://help.example/x")));
    EXPECT_TRUE(MaySendHelpLogin(QUrl("HTTPS://help.example/x")));
    EXPECT_FALSE(MaySendHelpLogin(QUrl("http://help.example/x")));
    EXPECT_FALSE(MaySendHelpLogin(QUrl("ftp://help.example/x")));
    EXPECT_FALSE(MaySendHelpLogin(QUrl()));
}

class HelpBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener is static, so it is shared by all browsers in the process. This one records
        // the address and returns true, so no real web browser starts.
        HelpBrowser::SetUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        // The pages that answer 200 hold 2 + 2 + 1 = 5 topics, the default LoadIndex() waits for.
        // The 404 page carries a well-formed topic line on purpose: if bodies of failed requests
        // were parsed, "ghost" would turn up in the index.
        site.serve("/idx/advanced", 200, "Section 1: Eye Width, Eye_Width\nJitter,Jitter_Adv\n");
        site.serve("/idx/basics", 200, "Jitter, Jitter_Basics\nEye Height,Eye_Height\n");
        site.serve("/idx/quick", 404, "Ghost,Ghost_Page\n");
        site.serve("/idx/reference", 200, "DFE Taps,DFE_Taps\n");
        site.serve("/help/Eye_Width", 200, "<html>eye</html>");
        settings.baseAddress = site.url("/help/");
        // The position in indexPages decides the guide name shown in the results: topics of page 0
        // are listed as "Advanced" and those of page 1 as "Training".
        settings.indexPages[0] = site.url("/idx/advanced");
        settings.indexPages[1] = site.url("/idx/basics");
        settings.indexPages[2] = site.url("/idx/quick");
        settings.indexPages[3] = site.url("/idx/reference");
        settings.searchAddress = "https://search.example/find?q=%1";
        settings.userName = "corp\\helpuser";
        settings.password = "0123456789abcdef";
    }
    // The opener captured the fixture's `this`, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { HelpBrowser::SetUrlOpener({}); }

    // Waits until the pages that answer 200 have filed their topics.
    void LoadIndex(HelpBrowser& browser, int expected = 5) {
        browser.loadTopicMap();
        QTimer deadline;
        deadline.start(10000);
        while (browser.topics().size() < expected && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A failed ASSERT leaves only this helper, not the test that called it. It can be used
        // here because the function returns void.
        ASSERT_EQ(browser.topics().size(), expected);
    }

    // Runs the search dialog with the text, gives the result rows as "key|type|tail".
    QStringList Search(HelpBrowser& browser, const QString& text) {
        // onSearchDialog() keeps control until the dialog closes, so the work is queued first and
        // runs from the dialog's own event loop. reject() at the end of the lambda lets the call
        // return, and only then is `rows` complete. The captures by reference hold because this
        // function is still on the stack.
        QStringList rows;
        QTimer::singleShot(0, [&] {
            SearchDialog* dialog = browser.searchDialog();
            dialog->form()->searchStringEdit->setText(text);
            dialog->form()->findBtn->click();
            QTreeWidget* tree = dialog->form()->resultsTree;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = tree->topLevelItem(i);
                rows << item->text(0) + "|" + item->text(1) + "|" + item->whatsThis(0);
            }
            dialog->reject();
        });
        browser.onSearchDialog();
        return rows;
    }

    // The spy sees only signals emitted after it is built, so call this straight after the
    // request, before other events are processed. Without a signal it returns an empty QUrl, which
    // fails the caller's comparison instead of reading a missing entry.
    QUrl AwaitOpened(HelpBrowser& browser) {
        QSignalSpy spy(&browser, &HelpBrowser::pageOpened);
        EXPECT_TRUE(harlo::test::Emitted(spy));
        return spy.isEmpty() ? QUrl() : spy.first().first().toUrl();
    }

    FakeHelpSite site;
    HelpSettings settings;
    QStringList opened;
};

TEST_F(HelpBrowserTest, ExactSearchFindsHeadingsAndTopicsOfSeveralGuides) {
    HelpBrowser browser(nullptr, settings);
    LoadIndex(browser);
    EXPECT_EQ(Search(browser, "EYE WIDTH"), QStringList({"eye width|Advanced|Eye_Width"}));
    // Two guides file a topic under the same key and both must be listed. Sorting keeps the test
    // independent of their order.
    QStringList jitter = Search(browser, "Jitter");
    jitter.sort();
    EXPECT_EQ(jitter, QStringList({"jitter|Advanced|Jitter_Adv", "jitter|Training|Jitter_Basics"}));
    // The page that answered 404 added nothing.
    EXPECT_TRUE(Search(browser, "ghost").isEmpty());
    EXPECT_EQ(browser.findHelp("DFE taps").value().tail, "DFE_Taps");
    // The dialog as the user sees it after a search: not blank.
    SearchDialog* dialog = browser.searchDialog();
    // Here the dialog is driven directly and shown without blocking, so it can be grabbed
    // afterwards.
    dialog->form()->searchStringEdit->setText("jitter");
    dialog->form()->findBtn->click();
    dialog->show();
    const QImage shot = dialog->grab().toImage();
    // With this variable set, the picture is also saved there for a person to look at. The checks
    // run either way.
    const QString folder = qEnvironmentVariable("HARLO_SHOT_DIR");
    if (!folder.isEmpty()) shot.save(folder + "/help_search.png");
    EXPECT_GT(shot.width(), 0);
    // A blank picture has one colour throughout, so a corner pixel that differs from the centre
    // shows that something was drawn.
    EXPECT_NE(shot.pixel(0, 0), shot.pixel(shot.width() / 2, shot.height() / 2))
        << "the search dialog grabbed blank";
    dialog->hide();
    EXPECT_EQ(browser.findHelp("unknown"), browser.topics().cend());
}

TEST_F(HelpBrowserTest, PatternSearchIsCaseSensitiveAndABadPatternFindsNothing) {
    HelpBrowser browser(nullptr, settings);
    LoadIndex(browser);
    // Keys are filed in lower case and a pattern is matched as typed, so "Eye.*" finds nothing,
    // while the exact search accepts "EYE WIDTH". "(*" is not a valid regular expression and has
    // to give an empty result.
    QStringList eyes = Search(browser, "eye.*");
    eyes.sort();
    EXPECT_EQ(eyes,
              QStringList({"eye height|Training|Eye_Height", "eye width|Advanced|Eye_Width"}));
    EXPECT_TRUE(Search(browser, "Eye.*").isEmpty());
    EXPECT_TRUE(Search(browser, "(*").isEmpty());
}

TEST_F(HelpBrowserTest, DoubleClickRequestsThePageAndOpensIt) {
    HelpBrowser browser(nullptr, settings);
    LoadIndex(browser);
    Search(browser, "eye width");
    // The dialog keeps its result rows after it closes, so the row found by the search can still
    // be passed on as a double-clicked item.
    QTreeWidgetItem* item = browser.searchDialog()->form()->resultsTree->topLevelItem(0);
    ASSERT_NE(item, nullptr);
    browser.onHelpRequested(item, 0);
    EXPECT_EQ(AwaitOpened(browser), QUrl(site.url("/help/Eye_Width")));
    EXPECT_EQ(site.requestedPaths.last(), "/help/Eye_Width");
    EXPECT_EQ(opened, QStringList({site.url("/help/Eye_Width")}));
}

TEST_F(HelpBrowserTest, UnindexedContextHelpJoinsWordsAndAMissingPageOpensTheSearch) {
    HelpBrowser browser(nullptr, settings);
    // The index is not loaded, so the text itself becomes the tail: the double space collapses and
    // "a  b c" is requested as "a+b+c". The site has no such page, and the 404 makes the browser
    // put the same text in place of %1 in the search address.
    browser.contextHelp("a  b c");
    EXPECT_EQ(AwaitOpened(browser), QUrl("https://search.example/find?q=a+b+c"));
    EXPECT_TRUE(site.requestedPaths.contains("/help/a+b+c"))
        << site.requestedPaths.join(",").toStdString();
}

TEST_F(HelpBrowserTest, TheLoginIsNotSentOverPlainHttp) {
    site.serve("/idx/advanced", 401, "Secret,Secret_Page\n");
    HelpBrowser browser(nullptr, settings);
    // The default 5 topics less the 2 of the page now refused leave 3.
    LoadIndex(browser, 3);  // the other pages still arrive; the 401 page adds nothing
    EXPECT_EQ(browser.topics().count("secret"), 0);
    // Header names are case-insensitive, so the head is lower-cased before the search.
    for (const QByteArray& head : site.heads)
        EXPECT_FALSE(head.toLower().contains("authorization:")) << head.toStdString();
}

TEST_F(HelpBrowserTest, IndexPagesThatNeverAnswerAreAskedOnceAndTheirDownloadsFreed) {
    for (const char* page : {"/idx/advanced", "/idx/basics", "/idx/quick", "/idx/reference"})
        site.serve(page, 503, "busy");
    // Declared before the browser so that it outlives it: a QObject deletes its remaining children
    // when destroyed, and the browser lives on the stack. The downloaders are counted by searching
    // below this object.
    QObject owner;
    HelpBrowser browser(&owner, settings);
    browser.loadTopicMap();
    QTimer deadline;
    deadline.start(10000);
    // Every page has answered once its downloader is gone again.
    while ((site.requestedPaths.size() < 4 || !owner.findChildren<FileDownloader*>().isEmpty()) &&
           deadline.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // No event loop is running here, and processEvents() alone does not carry out
        // deleteLater() then. Without this line the finished downloaders would stay and the loop
        // would keep waiting for them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(site.requestedPaths.size(), 4);
    EXPECT_TRUE(owner.findChildren<FileDownloader*>().isEmpty());
    EXPECT_FALSE(browser.isLoaded());

    // Searches on the empty index start no new downloads.
    EXPECT_EQ(browser.findHelp("jitter"), browser.topics().cend());
    EXPECT_TRUE(Search(browser, "Jitter").isEmpty());
    const HelpBrowser::searchPairType none = browser.searchHelp("eye width");
    // The pair marks a range of topics, and equal ends mean an empty one.
    EXPECT_EQ(none.first, none.second);
    EXPECT_TRUE(owner.findChildren<FileDownloader*>().isEmpty());
    // A page request after them is the only further request the site sees.
    browser.invokeUrlTail("Eye_Width");
    EXPECT_EQ(AwaitOpened(browser), QUrl(site.url("/help/Eye_Width")));
    // Four index requests plus this page make 5. A retry started by one of the searches would
    // raise the count.
    EXPECT_EQ(site.requestedPaths.size(), 5);
    EXPECT_EQ(site.requestedPaths.last(), "/help/Eye_Width");
}

}  // namespace
}  // namespace harlo
