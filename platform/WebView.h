#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "platform/HttpClient.h"

class QLabel;

// The web-browser view of a window. Without an embedded web engine a page that
// needs a form post is handed to the desktop's browser: a small local page
// holding the form, posted by the browser as soon as it loads. Under a dialog
// script (headless runs and tests) nothing is opened on the desktop, so the view
// makes the post itself and shows the reply's text.
class WebView : public QWidget {
  Q_OBJECT
 public:
  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  // Navigates to url, posting postData (an application/x-www-form-urlencoded
  // body such as "Code=123456") with the given content type. False, with
  // lastError() set, when the page could not be handed over or posted.
  bool navigatePost(const QUrl& url, const QByteArray& postData, const QString& contentType);

  QUrl url() const { return url_; }
  QString lastError() const { return error_; }
  QString shownText() const;  // what the view shows now

  // The local page that makes the browser post fields to url.
  static QString formPageHtml(const QUrl& url, const QList<QPair<QString, QString>>& fields,
                              const QString& contentType);

  using Reply = HttpClient::Reply;
  // One blocking form post through the program's HTTP client.
  static Reply postForm(const QUrl& url, const QByteArray& body, const QString& contentType, int timeoutMs = 30000);

 private:
  bool openInBrowser(const QUrl& url, const QByteArray& postData, const QString& contentType);
  void removeLocalPage();

  QLabel* view_;
  QUrl url_;
  QString error_;
  QString localPage_;
};
