/*
 * Builds the visitor's invitation mail with GMime. Subject, plain text and HTML text are built
 * from the VisitorInvitation, and every outside field passes through oneLine first; the HTML text
 * also escapes it. compose sets the headers, renders the code as a PNG through qrPng and links
 * that image to the HTML text by a generated Content-ID. It nests the HTML text and the image in
 * multipart/related, offers that as the alternative after the plain text, and serializes the
 * message with CRLF line ends. canSendTo is a separate check on the recipient.
 */
#include "calendar/InvitationMessage.h"

#include "input/Email.h"
#include "mail/GMimeHandles.h"
#include "visitors/PassQrCode.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <memory>

namespace kest {

namespace {

// Pixels per module of the QR image: large enough for a phone's screen to be scanned.
constexpr int kModulePixels = 8;

// Outside text for one line: line breaks and other control characters become blanks.
QString oneLine(const QString &text) { return text.simplified(); }

// Always English whatever the desk's locale, so the date matches the English text around it:
// weekday, day, month name, four-digit year.
QString dayText(const QDate &date)
{
    return QLocale(QLocale::English).toString(date, QStringLiteral("dddd, d MMMM yyyy"));
}

// The time window is added only when both ends are valid: 09:00 to 10:30 adds ", between 09:00 and
// 10:30", while a start without an end adds nothing.
QString whenText(const VisitorInvitation &invitation)
{
    QString when = dayText(invitation.date);
    if (invitation.from.isValid() && invitation.until.isValid())
        when += QStringLiteral(", between %1 and %2")
                    .arg(invitation.from.toString(QStringLiteral("HH:mm")),
                         invitation.until.toString(QStringLiteral("HH:mm")));
    return when;
}

// The site's address as lines of text, empty lines and blanks at the ends dropped.
QStringList addressLines(const QString &address)
{
    QStringList lines;
    // Each line is flattened on its own, so a line of only blanks becomes empty and is dropped:
    // "\n  Main Street 1 \n\n" yields just "Main Street 1".
    for (const QString &line : address.split(QLatin1Char('\n'))) {
        const QString kept = oneLine(line);
        if (!kept.isEmpty())
            lines << kept;
    }
    return lines;
}

// A text part of UTF-8 bytes labelled utf-8, quoted-printable.
GPtr<GMimeTextPart> textPart(const char *subtype, const QString &text)
{
    GPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype(subtype));
    g_mime_text_part_set_charset(part.get(), "utf-8");
    const QByteArray bytes = text.toUtf8();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), bytes.size()));
    GPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part.get()), content.get());
    // The content stays UTF-8 and is sent quoted-printable, so non-ASCII letters in names survive
    // 7-bit transports.
    g_mime_part_set_content_encoding(GMIME_PART(part.get()),
                                     GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return part;
}

QString htmlText(const VisitorInvitation &invitation, const QString &contentId)
{
    // Each outside field is flattened and escaped before it enters the markup, so a name holding
    // "<" shows as text and cannot add tags.
    const auto escaped = [](const QString &text) { return oneLine(text).toHtmlEscaped(); };
    QString html =
        QStringLiteral("<html><body>\n<p>Dear %1,</p>\n").arg(escaped(invitation.visitorName));
    html += QStringLiteral("<p>You are expected on <b>%1</b>.<br>\nHost: %2</p>\n")
                .arg(escaped(whenText(invitation)), escaped(invitation.hostName));
    const QStringList lines = addressLines(invitation.siteAddress);
    if (!lines.isEmpty()) {
        QStringList shown;
        // Lines are escaped one by one and only then joined with <br>, so the joining markup
        // itself is not escaped.
        for (const QString &line : lines)
            shown << line.toHtmlEscaped();
        html +=
            QStringLiteral("<p>Address:<br>\n%1</p>\n").arg(shown.join(QStringLiteral("<br>\n")));
    }
    // The cid: reference uses the same Content-ID compose gives the image part; the code also
    // appears as alt text and as a paragraph, readable when the image is not shown.
    html += QStringLiteral("<p>At the reception desk, show this code:</p>\n"
                           "<p><img src=\"cid:%1\" alt=\"%2\"></p>\n<p>%2</p>\n"
                           "</body></html>\n")
                .arg(contentId.toHtmlEscaped(), escaped(invitation.code));
    return html;
}

} // namespace

// Rejects anything at or below the space character (all ASCII controls and space itself), DEL, and
// any character Qt counts as a space, such as a no-break space.
bool InvitationMessage::canSendTo(const QString &address)
{
    if (!isValidEmail(address))
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace())
            return false;
    }
    return true;
}

QString InvitationMessage::subject(const VisitorInvitation &invitation)
{
    return QStringLiteral("Your visit on %1").arg(dayText(invitation.date));
}

QString InvitationMessage::plainText(const VisitorInvitation &invitation)
{
    QString text = QStringLiteral("Dear %1,\n\n").arg(oneLine(invitation.visitorName));
    text += QStringLiteral("You are expected on %1.\nHost: %2\n")
                .arg(whenText(invitation), oneLine(invitation.hostName));
    const QStringList lines = addressLines(invitation.siteAddress);
    if (!lines.isEmpty())
        text += QStringLiteral("\nAddress:\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    text += QStringLiteral("\nAt the reception desk, show this code (its QR code is in the "
                           "HTML view of this message):\n%1\n")
                .arg(oneLine(invitation.code));
    return text;
}

QByteArray InvitationMessage::qrPng(const QString &code)
{
    const PassQrCode qr(code);
    // A code PassQrCode cannot encode gives an empty byte array.
    if (qr.isNull())
        return {};
    // Modules plus a quiet zone on each side, kModulePixels each: a 21-module code gives (21 + 2 ×
    // kQuietZone) × 8 pixels a side, pre-filled white.
    const int side = (qr.width() + 2 * PassQrCode::kQuietZone) * kModulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // Scoped so the painter ends painting before the image is saved.
        QPainter painter(&image);
        qr.paint(painter, QRectF(0, 0, side, side));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray InvitationMessage::compose(const VisitorInvitation &invitation, const QString &from,
                                      const QDateTime &date)
{
    initGMime();
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    // From gets an empty display name; the visitor's flattened name reaches To through the address
    // API.
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, "",
                               from.toUtf8().constData());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO,
                               oneLine(invitation.visitorName).toUtf8().constData(),
                               invitation.to.toUtf8().constData());
    g_mime_message_set_subject(message.get(), subject(invitation).toUtf8().constData(), "utf-8");
    GDateTime *when = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
    g_mime_message_set_date(message.get(), when);
    g_date_time_unref(when);
    const QByteArray domainText = from.section(QLatin1Char('@'), 1).toUtf8();
    const char *domain = domainText.isEmpty() ? "kest.localhost" : domainText.constData();
    GString id(g_mime_utils_generate_message_id(domain));
    g_mime_message_set_message_id(message.get(), id.get());

    // The QR image, named by a Content-ID of its own that the HTML text refers to.
    GString contentId(g_mime_utils_generate_message_id(domain));
    const QByteArray png = qrPng(invitation.code);
    GPtr<GMimePart> image(g_mime_part_new_with_type("image", "png"));
    GPtr<GMimeStream> imageStream(g_mime_stream_mem_new_with_buffer(png.constData(), png.size()));
    GPtr<GMimeDataWrapper> imageContent(
        g_mime_data_wrapper_new_with_stream(imageStream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(image.get(), imageContent.get());
    g_mime_part_set_content_encoding(image.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(image.get()), GMIME_DISPOSITION_INLINE);
    g_mime_part_set_filename(image.get(), "invitation.png");
    g_mime_object_set_content_id(GMIME_OBJECT(image.get()), contentId.get());

    GPtr<GMimeTextPart> html =
        textPart("html", htmlText(invitation, QString::fromUtf8(contentId.get())));
    // multipart/related: its first part, the HTML text, is the one shown.
    GPtr<GMimeMultipart> related(g_mime_multipart_new_with_subtype("related"));
    // The type parameter names text/html as the kind of the root part, the first one added below.
    g_mime_content_type_set_parameter(g_mime_object_get_content_type(GMIME_OBJECT(related.get())),
                                      "type", "text/html");
    g_mime_multipart_add(related.get(), GMIME_OBJECT(html.get()));
    g_mime_multipart_add(related.get(), GMIME_OBJECT(image.get()));

    GPtr<GMimeTextPart> plain = textPart("plain", plainText(invitation));
    // Plain text first, related part last: alternatives run from least to most preferred, so HTML
    // readers pick the HTML text and others fall back to plain text.
    GPtr<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
    g_mime_multipart_add(alternative.get(), GMIME_OBJECT(plain.get()));
    g_mime_multipart_add(alternative.get(), GMIME_OBJECT(related.get()));
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(alternative.get()));

    // A copy of the default format options is set to CRLF and freed after serializing.
    GMimeFormatOptions *options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GString bytes(g_mime_object_to_string(GMIME_OBJECT(message.get()), options));
    g_mime_format_options_free(options);
    return QByteArray(bytes.get());
}

} // namespace kest
