#include "platform/WebView.h"

#include <curl/curl.h>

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

namespace {
size_t collectBody(char* data, size_t size, size_t count, void* out) {
  static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
  return size * count;
}

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
}  // namespace

WebView::Reply WebView::postForm(const QUrl& url, const QByteArray& body, const QString& contentType, int timeoutMs) {
  Reply reply;
  if (!isWebUrl(url)) {
    reply.error = QStringLiteral("Not a web address: %1").arg(url.toString());
    return reply;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = QStringLiteral("The HTTP client could not be started.");
    return reply;
  }
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  const QByteArray header = "Content-Type: " + contentType.toUtf8();
  curl_slist* headers = curl_slist_append(nullptr, header.constData());
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    reply.ok = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  } else {
    reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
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
  if (!isWebUrl(url)) {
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
