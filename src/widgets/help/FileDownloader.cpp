/*
 * Sends one GET on construction and reports its outcome under the index it was given, so that a
 * receiver with several downloads can tell them apart. The network manager is a child of the
 * object and goes with it. The body is kept for the receiver to read through data().
 */
#include "widgets/help/FileDownloader.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr int kHttpOk = 200;
}

FileDownloader::FileDownloader(const QUrl& url, int index, QObject* parent,
                               const harlo::HelpSettings& settings)
    : QObject(parent),
      index_(index),
      manager_(new QNetworkAccessManager(this)),
      userName_(settings.userName),
      password_(settings.password) {
    connect(manager_, &QNetworkAccessManager::authenticationRequired, this,
            &FileDownloader::authenticate);
    connect(manager_, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    // TLS errors are not ignored: such a reply ends with an error and is skipped.
    manager_->get(QNetworkRequest(url));
}

void FileDownloader::fileDownloaded(QNetworkReply* pReply) {
    if (!pReply) return;
    pReply->deleteLater();
    // A reply without an HTTP status, as after a failed connection, gives 0 here and so counts as
    // failed.
    const int status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != kHttpOk) {
        emit failed(index_);
        return;
    }
    // Stored before the signal, since a directly connected slot reads data() while the signal is
    // being emitted.
    data_ = pReply->readAll();
    emit downloaded(index_);
}

void FileDownloader::authenticate(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Over plain http the challenge stays unanswered and the reply ends with 401.
    if (!reply || !harlo::MaySendHelpLogin(reply->url()) || userName_.isEmpty()) return;
    authenticator->setUser(userName_);
    authenticator->setPassword(password_);
}
