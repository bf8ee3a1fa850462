#include "platform/WebView.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"

WebView::WebView(QWidget* parent) : QWidget(parent), view_(new QLabel(this)) {
  view_->setWordWrap(true);
  view_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  view_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  view_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
}

WebView::~WebView() { removeLocalPage(); }

QString WebView::shownText() const { return view_->text(); }

QString WebView::formPageHtml(const QUrl& url, const QList<QPair<QString, QString>>& fields,
                              const QString& contentType) {
  QString html;
  html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>")
          + url.host().toHtmlEscaped() + QStringLiteral("</title></head>\n");
  html += QStringLiteral("<body onload=\"document.forms[0].submit()\">\n");
  html += QStringLiteral("<form method=\"post\" action=\"") + url.toString(QUrl::FullyEncoded).toHtmlEscaped()
          + QStringLiteral("\" enctype=\"") + contentType.toHtmlEscaped() + QStringLiteral("\">\n");
  for (const auto& [name, value] : fields)
    html += QStringLiteral("<input type=\"hidden\" name=\"") + name.toHtmlEscaped() + QStringLiteral("\" value=\"")
            + value.toHtmlEscaped() + QStringLiteral("\">\n");
  html += QStringLiteral("<noscript><input type=\"submit\" value=\"Continue\"></noscript>\n</form>\n</body></html>\n");
  return html;
}

WebView::Reply WebView::postForm(const QUrl& url, const QByteArray& body, const QString& contentType, int timeoutMs) {
  return HttpClient::postForm(url, body, contentType, timeoutMs);
}

void WebView::removeLocalPage() {
  if (!localPage_.isEmpty()) QFile::remove(localPage_);
  localPage_.clear();
}

bool WebView::openInBrowser(const QUrl& url, const QByteArray& postData, const QString& contentType) {
  QList<QPair<QString, QString>> fields;
  const QUrlQuery query(QString::fromLatin1(postData));
  for (const auto& item : query.queryItems(QUrl::FullyDecoded)) fields.append(item);

  // The page holds what is posted, so it lives in the user's private runtime
  // folder, readable by the user only, and goes at the next page or at exit.
  removeLocalPage();
  QTemporaryFile page(Folders::runtime() + QStringLiteral("sablecrest-post-XXXXXX.html"));
  page.setAutoRemove(false);
  if (!page.open()) {
    error_ = QStringLiteral("The page for %1 could not be written: %2").arg(url.toString(), page.errorString());
    return false;
  }
  page.write(formPageHtml(url, fields, contentType).toUtf8());
  page.close();
  localPage_ = page.fileName();
  if (!Launcher::open(localPage_)) {
    error_ = QStringLiteral("The web browser could not be started for %1.").arg(url.toString());
    return false;
  }
  view_->setText(QStringLiteral("The page %1 was opened in your web browser.").arg(url.toString()));
  return true;
}

bool WebView::navigatePost(const QUrl& url, const QByteArray& postData, const QString& contentType) {
  error_.clear();
  url_ = url;
  view_->clear();
  if (!HttpClient::isWebUrl(url)) {
    error_ = QStringLiteral("Not a web address: %1").arg(url.toString());
    view_->setText(error_);
    return false;
  }
  if (!Dialogs::isScripted()) return openInBrowser(url, postData, contentType);

  Dialogs::log(QStringLiteral("POST %1").arg(url.toString()));
  const Reply reply = postForm(url, postData, contentType);
  if (!reply.ok) {
    error_ = QStringLiteral("The page %1 could not be reached: %2").arg(url.toString(), reply.error);
    view_->setText(error_);
    return false;
  }
  view_->setText(QString::fromUtf8(reply.body));
  return true;
}
