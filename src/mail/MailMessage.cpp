/*
 * Turns raw message bytes into an InboxMessage and a MailNotice into sendable bytes, both with
 * GMime. parse takes the subject, the first sender, the date and a text found by TextSearch, which
 * walks the MIME tree for the first plain part and keeps the first HTML part as a fallback;
 * shownText then normalises the line ends. compose builds a single quoted-printable UTF-8 text
 * part with From, To, Subject, Date and a generated Message-ID and writes it out with CRLF line
 * ends. Each entry point initialises GMime first.
 */
#include "mail/MailMessage.h"

#include "mail/GMimeHandles.h"
#include "mail/MailNotice.h"

#include <QTextDocumentFragment>
#include <QTimeZone>

#include <memory>

namespace kest {

namespace {

// A null C string gives a null QString, so absent headers leave fields null rather than failing.
QString fromUtf8(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

bool isAttachment(GMimeObject *part)
{
    const char *disposition = g_mime_object_get_disposition(part);
    return disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0;
}

// The first plain text of the message that is not an attachment; failing that, the first
// HTML text as plain text. Alternatives and nested multiparts are searched in their order.
struct TextSearch
{
    QString plain;
    QString html;
    bool foundPlain = false;
    bool foundHtml = false;

    void visit(GMimeObject *object)
    {
        // Once a plain part is found nothing further is visited; an HTML part found earlier does
        // not stop the search.
        if (foundPlain || !object)
            return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count && !foundPlain; ++i)
                visit(g_mime_multipart_get_part(multipart, i));
            return;
        }
        // Non-text leaves and parts marked as attachments are skipped, even when they are text.
        if (!GMIME_IS_TEXT_PART(object) || isAttachment(object))
            return;
        GMimeContentType *type = g_mime_object_get_content_type(object);
        GString text(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
        if (g_mime_content_type_is_type(type, "text", "plain")) {
            plain = fromUtf8(text.get());
            foundPlain = true;
        } else if (!foundHtml && g_mime_content_type_is_type(type, "text", "html")) {
            html = QTextDocumentFragment::fromHtml(fromUtf8(text.get())).toPlainText().trimmed();
            foundHtml = true;
        }
    }
};

// The text with Unix line ends, without the line end that closes its last line (every
// message ends with one, whether its writer typed it or not).
QString shownText(QString text)
{
    // Example: "Hi\r\nBye\r\n" becomes "Hi\nBye"; only one final line end is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

InboxMessage MailMessage::parse(const QByteArray &raw)
{
    initGMime();
    InboxMessage message;
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), raw.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    // A message GMime cannot parse gives an empty InboxMessage; uid and raw are never set here.
    if (!parsed)
        return message;

    message.subject = fromUtf8(g_mime_message_get_subject(parsed.get()));
    InternetAddressList *from = g_mime_message_get_from(parsed.get());
    if (from && internet_address_list_length(from) > 0) {
        InternetAddress *sender = internet_address_list_get_address(from, 0);
        message.senderName = fromUtf8(internet_address_get_name(sender));
        // When the first sender has no display name, its address is used; a group address has
        // none, leaving the name empty.
        if (message.senderName.isEmpty() && INTERNET_ADDRESS_IS_MAILBOX(sender))
            message.senderName =
                fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender)));
    }
    if (GDateTime *date = g_mime_message_get_date(parsed.get()))
        message.received = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));

    TextSearch search;
    search.visit(g_mime_message_get_mime_part(parsed.get()));
    // With neither kind of text found, the body is empty.
    message.body = shownText(search.foundPlain ? search.plain : search.html);
    return message;
}

QByteArray MailMessage::compose(const MailNotice &notice, const QString &from,
                                const QDateTime &date)
{
    initGMime();
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, "",
                               from.toUtf8().constData());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, "",
                               notice.to.toUtf8().constData());
    g_mime_message_set_subject(message.get(), notice.subject.toUtf8().constData(), "utf-8");
    // The Date header carries the local time zone's offset.
    GDateTime *when = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
    g_mime_message_set_date(message.get(), when);
    g_date_time_unref(when);
    const QByteArray domain = from.section(QLatin1Char('@'), 1).toUtf8();
    GString id(
        g_mime_utils_generate_message_id(domain.isEmpty() ? "kest.localhost" : domain.constData()));
    g_mime_message_set_message_id(message.get(), id.get());

    // The text goes as UTF-8 bytes under the label utf-8. (GMime's own setter turns a text
    // that fits in Latin-1 into Latin-1 bytes, which a later label of utf-8 would misname.)
    GPtr<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_charset(text.get(), "utf-8");
    const QByteArray body = notice.body.toUtf8();
    GPtr<GMimeStream> bodyStream(g_mime_stream_mem_new_with_buffer(body.constData(), body.size()));
    GPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(bodyStream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(text.get()), content.get());
    // Quoted-printable keeps runs of blanks intact in transit, which the notice's layout depends
    // on.
    g_mime_part_set_content_encoding(GMIME_PART(text.get()),
                                     GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(text.get()));

    GMimeFormatOptions *options = g_mime_format_options_clone(nullptr);
    // SMTP needs CRLF line ends, so the output uses DOS newlines.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GString bytes(g_mime_object_to_string(GMIME_OBJECT(message.get()), options));
    g_mime_format_options_free(options);
    return QByteArray(bytes.get());
}

} // namespace kest
