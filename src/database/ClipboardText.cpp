#include "ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace {

const QString kPlainText = u"text/plain"_s;
const QString kUtf8Text = u"text/plain;charset=utf-8"_s;

} // namespace

namespace ClipboardText {

QByteArray read()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return QByteArray();
    // Text another program or QClipboard::setText put there comes out as UTF-8 as well.
    return mime->hasFormat(kUtf8Text) ? mime->data(kUtf8Text) : mime->data(kPlainText);
}

void write(const QByteArray &utf8)
{
    auto *mime = new QMimeData;
    mime->setData(kUtf8Text, utf8);
    mime->setData(kPlainText, utf8);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

} // namespace ClipboardText
