#include "mail/MailClient.h"

#include "mail/Curl.h"
#include "mail/MailNotice.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace kest {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("kest::MailClient", text); }

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendTo(char *data, size_t size, size_t count, void *buffer)
{
    static_cast<QByteArray *>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

struct Upload
{
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t readFrom(char *data, size_t size, size_t count, void *source)
{
    auto *upload = static_cast<Upload *>(source);
    const size_t n = std::min(size * count, size_t(upload->bytes.size() - upload->sent));
    std::copy_n(upload->bytes.constData() + upload->sent, n, data);
    upload->sent += qsizetype(n);
    return n;
}

int abortWhenCancelled(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic_bool *>(flag)->load() ? 1 : 0;
}

bool isConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
        return true;
    default:
        return false;
    }
}

// One libcurl handle with what every request of the desk sets: the login, the time-out,
// STARTTLS where a plain server offers it, cancelling, and the error text.
class Transfer
{
public:
    Transfer(const MailSettings &settings, const QString &password, std::atomic_bool *cancelled)
        : m_handle(curl_easy_init())
        , m_cancelled(cancelled)
    {
        m_user = settings.userName.toUtf8();
        m_password = password.toUtf8();
        const long timeoutMs = long(settings.timeoutSeconds) * 1000;
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_handle, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_handle, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(m_handle, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(m_handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(settings.timeoutSeconds));
        curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, m_cancelled);
        curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &m_body);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, appendTo);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &m_lines);
    }
    ~Transfer()
    {
        curl_easy_cleanup(m_handle);
        m_password.fill('\0');
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    CURL *handle() const { return m_handle; }
    // What the server sent back as data, and every line of its responses (IMAP literals
    // of custom commands arrive only there).
    const QByteArray &body() const { return m_body; }
    const QByteArray &responseLines() const { return m_lines; }

    std::optional<MailFailure> perform(const QByteArray &url, const char *customRequest = nullptr)
    {
        m_body.clear();
        m_lines.clear();
        m_error[0] = '\0';
        m_url = url;
        curl_easy_setopt(m_handle, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, customRequest);
        const CURLcode code = curl_easy_perform(m_handle);
        if (code == CURLE_OK)
            return std::nullopt;
        // libcurl says goodbye (QUIT, LOGOUT) when the handle goes, and waits for the answer
        // as long again as the time-out: a server that stopped answering would hold the desk
        // twice as long as allowed. After a failure there is nothing left to say to it.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(m_handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK
            && socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
        MailFailure failure;
        failure.number = int(code);
        failure.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        failure.connection = isConnectionFailure(code);
        if (code == CURLE_ABORTED_BY_CALLBACK && m_cancelled->load())
            failure.description = tr("Cancelled.");
        else
            failure.description =
                QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(code));
        return failure;
    }

private:
    CURL *m_handle;
    std::atomic_bool *m_cancelled;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_url;
    QByteArray m_body;
    QByteArray m_lines;
    char m_error[CURL_ERROR_SIZE] = {};
};

// scheme://host[:port] of a server setting, without a path.
QByteArray serverOf(const QString &url)
{
    QUrl server(url);
    server.setPath(QString());
    server.setQuery(QString());
    server.setFragment(QString());
    return server.toEncoded();
}

QByteArray mailboxUrl(const MailSettings &settings)
{
    return serverOf(settings.imapUrl) + '/' + QUrl::toPercentEncoding(settings.mailbox);
}

// "1:4,7,9:10" for 1, 2, 3, 4, 7, 9, 10 (sorted).
QByteArray uidSet(const QList<qint64> &uids)
{
    QByteArray set;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(uids[i]);
        if (j > i)
            set += ':' + QByteArray::number(uids[j]);
        i = j + 1;
    }
    return set;
}

QList<qint64> searchResult(const QByteArray &body)
{
    QList<qint64> uids;
    const QList<QByteArray> lines = body.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("* SEARCH"))
            continue;
        const QList<QByteArray> words = trimmed.mid(8).simplified().split(' ');
        for (const QByteArray &word : words) {
            bool ok = false;
            const qint64 uid = word.toLongLong(&ok);
            if (ok)
                uids << uid;
        }
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

// "13-Dec-2026 04:53:06 +0000", the server's time of receipt.
QDateTime internalDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{1,2})-([A-Za-z]{3})-(\d{4}) (\d{2}):(\d{2}):(\d{2}) ([+-])(\d{2})(\d{2})$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    static const QStringList months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
    const int offset = (m.captured(8).toInt() * 3600 + m.captured(9).toInt() * 60)
        * (m.captured(7) == QLatin1String("-") ? -1 : 1);
    const QDateTime when(QDate(m.captured(3).toInt(), month, m.captured(1).toInt()),
                         QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
                         QTimeZone(offset));
    return when.isValid() ? when.toLocalTime() : QDateTime();
}

// What the inbox needs to know of an unread message before reading it.
struct Unread
{
    qint64 uid = 0;
    qint64 size = -1; // bytes as the server holds it; -1 when the server did not say
    QDateTime received;
};

// The messages of a "UID FETCH ... (UID RFC822.SIZE INTERNALDATE)", one line each:
// "* 3 FETCH (UID 7 RFC822.SIZE 1834 INTERNALDATE "13-Dec-2026 04:53:06 +0000")".
QHash<qint64, Unread> unreadOf(const QByteArray &lines)
{
    static const QRegularExpression uidItem(QStringLiteral(R"(\bUID (\d+))"));
    static const QRegularExpression sizeItem(QStringLiteral(R"(\bRFC822\.SIZE (\d+))"));
    static const QRegularExpression dateItem(QStringLiteral(R"re(\bINTERNALDATE "([^"]+)")re"));
    QHash<qint64, Unread> found;
    for (const QByteArray &line : lines.split('\n')) {
        if (!line.startsWith("* ") || !line.contains(" FETCH ("))
            continue;
        const QString items = QString::fromLatin1(line.trimmed());
        Unread unread;
        unread.uid = uidItem.match(items).captured(1).toLongLong();
        if (unread.uid <= 0)
            continue;
        const QRegularExpressionMatch size = sizeItem.match(items);
        if (size.hasMatch())
            unread.size = size.captured(1).toLongLong();
        unread.received = internalDate(dateItem.match(items).captured(1));
        found.insert(unread.uid, unread);
    }
    return found;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

MailClient::MailClient(MailSettings settings, QString password)
    : m_settings(std::move(settings))
    , m_password(std::move(password))
{
    initCurl();
}

std::optional<MailFailure> MailClient::send(const MailNotice &notice, const QDateTime &date) const
{
    return sendMessage(notice.to, MailMessage::compose(notice, m_settings.fromAddress(), date));
}

std::optional<MailFailure> MailClient::sendMessage(const QString &to,
                                                   const QByteArray &message) const
{
    Transfer transfer(m_settings, m_password, m_cancelled.get());
    const QByteArray from = '<' + m_settings.fromAddress().toUtf8() + '>';
    const QByteArray recipient = '<' + to.toUtf8() + '>';
    curl_slist *recipients = curl_slist_append(nullptr, recipient.constData());
    Upload upload{message};
    CURL *handle = transfer.handle();
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readFrom);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes.size()));
    const auto failure = transfer.perform(serverOf(m_settings.smtpUrl));
    curl_slist_free_all(recipients);
    return failure;
}

InboxReading MailClient::fetchUnread() const
{
    InboxReading reading;
    Transfer transfer(m_settings, m_password, m_cancelled.get());
    const QByteArray mailbox = mailboxUrl(m_settings);
    // Sequence numbers change as mail comes and goes; UIDs stay, and number the mail in the
    // order it arrived.
    reading.failure = transfer.perform(mailbox, "UID SEARCH UNSEEN");
    if (reading.failure)
        return reading;
    QList<qint64> uids = searchResult(transfer.body());
    if (uids.size() > kMaxListedMessages)
        uids.resize(kMaxListedMessages);
    if (uids.isEmpty())
        return reading;

    for (qsizetype from = 0; from < uids.size(); from += kMessagesPerSizeCommand) {
        const QList<qint64> batch = uids.mid(from, kMessagesPerSizeCommand);
        // Sizes and times of receipt first, a few messages per command: libcurl hands on only
        // the lines of a command of our own, and refuses an answer of many lines (it counts
        // what is left to read once for every line).
        const QByteArray fetch = "UID FETCH " + uidSet(batch) + " (UID RFC822.SIZE INTERNALDATE)";
        if ((reading.failure = transfer.perform(mailbox, fetch.constData())))
            return reading;
        const QHash<qint64, Unread> unread =
            unreadOf(transfer.body() + '\n' + transfer.responseLines());

        // Then each message through libcurl's own fetch, which takes a message of any size and
        // any line length; one above the size limit only its header, with a note in place of
        // its text. That fetch marks the message read: it is made unread again at once.
        for (const qint64 uid : batch) {
            const Unread known = unread.value(uid, Unread{uid, -1, {}});
            const bool tooLarge = known.size > kMaxReadMessageBytes;
            QByteArray url = mailbox + "/;UID=" + QByteArray::number(uid);
            if (tooLarge)
                url += "/;SECTION=HEADER";
            if ((reading.failure = transfer.perform(url)))
                return reading;
            InboxMessage message = MailMessage::parse(transfer.body());
            message.uid = uid;
            if (known.received.isValid())
                message.received = known.received;
            if (!tooLarge)
                message.raw = transfer.body();
            if (tooLarge)
                message.body = tr("This message is too large to be shown here (%1 MB). Read it "
                                  "in a mail program.")
                                   .arg(megabytes(known.size));
            reading.messages << message;
            const QByteArray keepUnread =
                "UID STORE " + QByteArray::number(uid) + " -FLAGS.SILENT (\\Seen)";
            if ((reading.failure = transfer.perform(mailbox, keepUnread.constData())))
                return reading;
        }
    }
    return reading;
}

std::optional<MailFailure> MailClient::markSeen(qint64 uid) const
{
    Transfer transfer(m_settings, m_password, m_cancelled.get());
    const QByteArray store = "UID STORE " + QByteArray::number(uid) + " +FLAGS.SILENT (\\Seen)";
    return transfer.perform(mailboxUrl(m_settings), store.constData());
}

} // namespace kest
