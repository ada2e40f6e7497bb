#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace kest::test {

// An SMTP server on 127.0.0.1 that takes a message and then says nothing more: it answers the
// greeting, EHLO, the login, MAIL, RCPT and DATA, reads the message to its end, and from then
// on reads whatever comes (QUIT included) without a word, until the client goes.
class SilentSmtpServer
{
public:
    SilentSmtpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0
            || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentSmtpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SilentSmtpServer(const SilentSmtpServer &) = delete;
    SilentSmtpServer &operator=(const SilentSmtpServer &) = delete;

    int port() const { return m_port; }
    // Whether a whole message was read (the end of DATA came).
    bool messageRead() const { return m_messageRead; }

private:
    // Waits for the socket to be readable; false when the server is to stop.
    bool waitReadable(int socket) const
    {
        while (!m_stop) {
            pollfd wanted{socket, POLLIN, 0};
            if (::poll(&wanted, 1, 50) > 0)
                return true;
        }
        return false;
    }

    // One line (with its CRLF); empty when the client went or the server stops.
    QByteArray readLine(int socket, QByteArray &pending) const
    {
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n");
            if (end >= 0) {
                const QByteArray line = pending.left(end + 2);
                pending.remove(0, end + 2);
                return line;
            }
            if (!waitReadable(socket))
                return {};
            char buffer[4096];
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return {};
            pending.append(buffer, got);
        }
    }

    static void say(int socket, const char *answer)
    {
        const QByteArray line = QByteArray(answer) + "\r\n";
        ::send(socket, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    }

    void serve()
    {
        if (!waitReadable(m_listener))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        QByteArray pending;
        say(client, "220 kest-test");
        bool silent = false;
        for (QByteArray line = readLine(client, pending); !line.isEmpty();
             line = readLine(client, pending)) {
            if (silent)
                continue;
            const QByteArray command = line.trimmed().toUpper();
            if (command.startsWith("EHLO")) {
                say(client, "250-kest-test");
                say(client, "250 AUTH PLAIN LOGIN");
            } else if (command == "AUTH PLAIN") {
                say(client, "334 ");
                readLine(client, pending);
                say(client, "235 2.7.0 Authentication successful");
            } else if (command.startsWith("AUTH LOGIN")) {
                say(client, "334 VXNlcm5hbWU6");
                readLine(client, pending);
                say(client, "334 UGFzc3dvcmQ6");
                readLine(client, pending);
                say(client, "235 2.7.0 Authentication successful");
            } else if (command.startsWith("AUTH")) {
                say(client, "235 2.7.0 Authentication successful");
            } else if (command == "DATA") {
                say(client, "354 End data with <CR><LF>.<CR><LF>");
                for (QByteArray data = readLine(client, pending); !data.isEmpty();
                     data = readLine(client, pending)) {
                    if (data == ".\r\n") {
                        m_messageRead = true;
                        break;
                    }
                }
                silent = true; // the message is in; its answer never comes
            } else {
                say(client, "250 OK");
            }
        }
        ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_messageRead{false};
    std::thread m_thread;
};

} // namespace kest::test
