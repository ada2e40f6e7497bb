#include "mail/MailClient.h"

#include "mail/MailNotice.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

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
        MailFailure failure;
        failure.number = int(code);
        failure.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        failure.connection = isConnectionFailure(code);
        if (code == CURLE_ABORTED_BY_CALLBACK && m_cancelled->load())
            failure.description = tr("Cancelled.");
        else
            failure.description = QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(code));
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

struct FetchedMessage
{
    qint64 uid = 0;
    QDateTime received;
    QByteArray raw;
};

// The messages of a "UID FETCH ... (UID INTERNALDATE BODY.PEEK[])" as the response lines hold
// them: "* n FETCH (UID u INTERNALDATE "..." BODY[] {size}", size bytes, then the rest of the
// response after the message. A message whose bytes do not end where the size says is left out.
QList<FetchedMessage> fetchedMessages(const QByteArray &lines)
{
    static const QRegularExpression uidItem(QStringLiteral(R"(\bUID (\d+))"));
    static const QRegularExpression dateItem(QStringLiteral(R"re(\bINTERNALDATE "([^"]+)")re"));
    QList<FetchedMessage> messages;
    qsizetype pos = 0;
    while (pos < lines.size()) {
        qsizetype end = lines.indexOf("\r\n", pos);
        if (end < 0)
            break;
        const QByteArray line = lines.mid(pos, end - pos);
        pos = end + 2;
        if (!line.startsWith("* ") || !line.contains(" FETCH (") || !line.endsWith('}'))
            continue;
        const qsizetype brace = line.lastIndexOf('{');
        bool ok = false;
        const qsizetype size = line.mid(brace + 1, line.size() - brace - 2).toLongLong(&ok);
        if (!ok || pos + size > lines.size())
            break;
        FetchedMessage message;
        message.raw = lines.mid(pos, size);
        pos += size;
        end = lines.indexOf("\r\n", pos);
        if (end < 0)
            end = lines.size();
        const QByteArray rest = lines.mid(pos, end - pos);
        pos = end + 2;
        if (!rest.startsWith(')') && !rest.startsWith(' '))
            continue; // the message was cut short on the way
        const QString items = QString::fromLatin1(line.left(brace) + rest);
        message.uid = uidItem.match(items).captured(1).toLongLong();
        message.received = internalDate(dateItem.match(items).captured(1));
        if (message.uid > 0)
            messages << message;
    }
    return messages;
}

InboxMessage readMessage(const FetchedMessage &fetched)
{
    InboxMessage message = MailMessage::parse(fetched.raw);
    message.uid = fetched.uid;
    if (fetched.received.isValid())
        message.received = fetched.received;
    return message;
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
    Transfer transfer(m_settings, m_password, m_cancelled.get());
    const QByteArray from = '<' + m_settings.fromAddress().toUtf8() + '>';
    const QByteArray to = '<' + notice.to.toUtf8() + '>';
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    Upload upload{MailMessage::compose(notice, m_settings.fromAddress(), date)};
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

    // BODY.PEEK leaves the messages unread; libcurl's own fetch would mark them read.
    const QByteArray fetch = "UID FETCH " + uidSet(uids) + " (UID INTERNALDATE BODY.PEEK[])";
    reading.failure = transfer.perform(mailbox, fetch.constData());
    if (reading.failure)
        return reading;
    QList<FetchedMessage> fetched = fetchedMessages(transfer.responseLines());
    std::sort(fetched.begin(), fetched.end(),
              [](const FetchedMessage &a, const FetchedMessage &b) { return a.uid < b.uid; });

    qsizetype next = 0;
    for (const qint64 uid : std::as_const(uids)) {
        if (next < fetched.size() && fetched[next].uid == uid) {
            reading.messages << readMessage(fetched[next++]);
            continue;
        }
        // Not readable from the peek (a line too long for libcurl's response reader): libcurl's
        // own fetch, then the message is made unread again.
        if (auto failure = transfer.perform(mailbox + ";UID=" + QByteArray::number(uid))) {
            reading.failure = failure;
            return reading;
        }
        reading.messages << readMessage({uid, {}, transfer.body()});
        const QByteArray unread = "UID STORE " + QByteArray::number(uid) + " -FLAGS.SILENT (\\Seen)";
        if ((reading.failure = transfer.perform(mailbox, unread.constData())))
            return reading;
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
