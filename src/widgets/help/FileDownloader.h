#pragma once

#include "widgets/help/HelpSettings.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches one index page of the help site; the login answers the site's challenge over https
// only. A page that does not answer with status 200 is skipped: `failed` is emitted instead of
// `downloaded`.
class FileDownloader : public QObject {
    Q_OBJECT

public:
    FileDownloader(const QUrl& url, int index, QObject* parent,
                   const harlo::HelpSettings& settings);

    int index() const { return index_; }
    const QByteArray& data() const { return data_; }

signals:
    void downloaded(int index);
    void failed(int index);

private slots:
    void fileDownloaded(QNetworkReply* pReply);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    int index_;
    QNetworkAccessManager* manager_;
    QByteArray data_;
    QString userName_;
    QString password_;
};
