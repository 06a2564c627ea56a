/*
 * Answers HTTP requests on the loopback address from a table of raw responses, using one
 * background thread. That thread accepts a connection, reads the request up to its blank line,
 * looks up the path and sends the stored bytes. The table is shared with the test's thread under a
 * mutex, and every wait for input also watches the stop flag, so the destructor can end the
 * thread.
 */
#include "platform/net/tests/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Bounds how long a wait takes to notice the stop flag.
constexpr int kPollMs = 50;

// Waits until fd is readable; false when the server stops first.
bool WaitReadable(int fd, const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, kPollMs);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

} // namespace

CLocalHttpServer::CLocalHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below; tests running
    // side by side do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the listener at once.
    m_thread = std::thread([this] { Serve(); });
}

CLocalHttpServer::~CLocalHttpServer()
{
    // The listener is closed only after the join, as the thread may still be polling it.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void CLocalHttpServer::Route(const std::string& path, std::string response, bool holdOpen)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = SRoute{std::move(response), holdOpen};
}

std::string CLocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Returns a copy, so the lock is not held during a slow send and Route can replace the entry
// meanwhile.
CLocalHttpServer::SRoute CLocalHttpServer::Find(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    auto found = m_routes.find(path);
    if (found != m_routes.end())
        return found->second;
    return SRoute{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", false};
}

void CLocalHttpServer::Serve()
{
    while (WaitReadable(m_listener, m_stop)) {
        int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        Answer(connection);
        ::close(connection);
    }
}

void CLocalHttpServer::Answer(int connection)
{
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!WaitReadable(connection, m_stop))
            return;
        ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return;
        request.append(chunk, static_cast<size_t>(got));
    }
    // "GET /path HTTP/1.1"
    size_t start = request.find(' ');
    // For "GET /good HTTP/1.1" the spaces are at 3 and 9, so the path is the 5 characters from 4.
    size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end == std::string::npos)
        return;
    SRoute route = Find(request.substr(start + 1, end - start - 1));

    size_t sent = 0;
    while (sent < route.response.size()) {
        // MSG_NOSIGNAL turns a client that hung up early into an error return; SIGPIPE would end
        // the test process. A send may also take only part of the data, hence the loop.
        ssize_t put = ::send(connection, route.response.data() + sent, route.response.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            return;
        sent += static_cast<size_t>(put);
    }
    if (route.holdOpen) {
        // Discards input until the client closes or the server stops. No other connection is
        // served meanwhile.
        while (WaitReadable(connection, m_stop) && ::recv(connection, chunk, sizeof(chunk), 0) > 0) {
        }
    }
    ::shutdown(connection, SHUT_WR);
}
