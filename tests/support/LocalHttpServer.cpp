/*
 * Runs a small HTTP server on the loopback address, with one thread accepting connections and a
 * further thread for each connection. A test registers replies with Route or Serve and requests
 * them through Url. Answer reads the request header, gets a copy of the route from Find and sends
 * either its raw bytes or a reply made up by AnswerMadeUp. m_mutex guards the routes and the
 * request counters, which the test and the connection threads share. Setting m_stop ends the
 * waiting loops, which poll in short steps to notice it.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Nothing wakes a waiting thread when the server stops, so this is about how long a poll can delay
// the destructor.
constexpr int kPollMs = 50;
// Connections answered at once; further ones wait in the listener's backlog.
constexpr size_t kMaxConnections = 64;

// Waits until fd is readable; false when the server stops first.
bool WaitReadable(int fd, const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, kPollMs);
        // poll also reports a closed or failed connection this way, so callers must still check
        // what recv returns.
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

// Sleeps for ms in short steps; false when the server stops first.
bool Pause(int ms, const std::atomic<bool>& stop)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The stop flag is looked at between steps of at most 10 ms. A pause of 25 ms takes about
    // three steps and so ends a little late, never early.
    while (!stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    return !stop;
}

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

CLocalHttpServer::CLocalHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide. getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // The thread starts last because it uses the listener. Since that is already listening, a
    // client may connect as soon as the constructor returns.
    m_thread = std::thread([this] { Accept(); });
}

CLocalHttpServer::~CLocalHttpServer()
{
    // The order matters: once the accepting thread has ended, no connection can be added, so the
    // list can be walked without the lock. The listener is closed after that because Accept polls
    // it.
    m_stop = true;
    m_thread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    ::close(m_listener);
}

void CLocalHttpServer::Route(const std::string& path, std::string response, bool holdOpen)
{
    std::lock_guard lock(m_mutex);
    SRoute route;
    // This flag makes Answer send the response untouched, so the text must bring its own status
    // line and headers.
    route.raw = true;
    route.response = std::move(response);
    route.holdOpen = holdOpen;
    m_routes[path] = std::move(route);
}

void CLocalHttpServer::Serve(const std::string& path, SHttpReply reply)
{
    std::lock_guard lock(m_mutex);
    SRoute route;
    route.reply = std::move(reply);
    // A later Serve or Route for the same path replaces this one; a connection that already has
    // its copy is not affected.
    m_routes[path] = std::move(route);
}

int CLocalHttpServer::Requests(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_requests.find(path);
    return found == m_requests.end() ? 0 : found->second;
}

int CLocalHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_totalRequests;
}

std::string CLocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string CLocalHttpServer::PatternBody(uint64_t size)
{
    std::string body(size, '\0');
    // These are the bytes AnswerMadeUp sends for a reply without a body, so a test can compare a
    // download with them.
    for (uint64_t i = 0; i < size; ++i)
        body[i] = PatternByte(i);
    return body;
}

CLocalHttpServer::SRoute CLocalHttpServer::Find(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Requests are counted before the reply is sent, and for paths without a route too.
    ++m_requests[path];
    ++m_totalRequests;
    auto found = m_routes.find(path);
    // The route is returned by value because the lock ends here and the test may replace the entry
    // while the reply is still being sent.
    if (found != m_routes.end())
        return found->second;
    SRoute missing;
    missing.raw = true;
    missing.response = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    return missing;
}

void CLocalHttpServer::Accept()
{
    while (WaitReadable(m_listener, m_stop)) {
        {
            std::lock_guard lock(m_mutex);
            if (m_connections.size() >= kMaxConnections)
                break;
        }
        int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // The new thread owns the socket and closes it after Answer, whichever way Answer returns.
        m_connections.emplace_back([this, connection] {
            Answer(connection);
            ::close(connection);
        });
    }
}

bool CLocalHttpServer::SendAll(int connection, const char* data, size_t size)
{
    size_t sent = 0;
    while (sent < size && !m_stop) {
        pollfd entry{connection, POLLOUT, 0};
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        // Without MSG_NOSIGNAL a client that hangs up early would raise SIGPIPE and end the whole
        // test program. send may also take only part of the data, hence the loop.
        ssize_t put = ::send(connection, data + sent, size - sent, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        sent += static_cast<size_t>(put);
    }
    return sent == size;
}

void CLocalHttpServer::HoldUntilClosed(int connection)
{
    char chunk[4096];
    // Input is read and dropped so that the client's close is noticed; until then the client gets
    // nothing more.
    while (WaitReadable(connection, m_stop) && ::recv(connection, chunk, sizeof(chunk), 0) > 0) {
    }
}

void CLocalHttpServer::Answer(int connection)
{
    std::string request;
    char chunk[4096];
    // The header may arrive in several pieces, so reading goes on until its closing blank line. A
    // client that leaves earlier is not counted as a request.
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
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the two characters "/a". A
    // query string stays part of the path and must match the route exactly.
    size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end == std::string::npos)
        return;
    SRoute route = Find(request.substr(start + 1, end - start - 1));
    if (!route.raw) {
        AnswerMadeUp(connection, route.reply);
        return;
    }
    if (!SendAll(connection, route.response.data(), route.response.size()))
        return;
    if (route.holdOpen)
        HoldUntilClosed(connection);
    ::shutdown(connection, SHUT_WR);
}

void CLocalHttpServer::AnswerMadeUp(int connection, const SHttpReply& reply)
{
    if (reply.stallBeforeHeaders) {
        HoldUntilClosed(connection);
        return;
    }
    // A given body takes precedence; bodyBytes counts only when it is empty.
    uint64_t size = reply.body.empty() ? reply.bodyBytes : reply.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    if (reply.announceLength) {
        // A negative announcedLength means the real size. Announcing 100 for a body of 60 leaves
        // the client waiting for 40 bytes that do not come.
        int64_t announced = reply.announcedLength >= 0 ? reply.announcedLength : static_cast<int64_t>(size);
        head += "Content-Length: " + std::to_string(announced) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!SendAll(connection, head.data(), head.size()))
        return;

    uint64_t until = size;
    // With stallAfter 0 only the headers go out before the stall. A value beyond the size sends
    // the full body and still holds the connection afterwards.
    if (reply.stallAfter >= 0)
        until = std::min<uint64_t>(size, static_cast<uint64_t>(reply.stallAfter));
    std::vector<char> piece;
    for (uint64_t sent = 0; sent < until;) {
        if (reply.pauseMs > 0 && !Pause(reply.pauseMs, m_stop))
            return;
        // With pieceBytes 4 and 10 bytes to send the pieces are 4, 4 and 2. A pieceBytes of 0
        // counts as 1, since the loop would otherwise not advance.
        size_t count = static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(reply.pieceBytes, 1), until - sent));
        if (!reply.body.empty()) {
            if (!SendAll(connection, reply.body.data() + sent, count))
                return;
        } else {
            piece.resize(count);
            for (size_t i = 0; i < count; ++i)
                piece[i] = PatternByte(sent + i);
            if (!SendAll(connection, piece.data(), count))
                return;
        }
        sent += count;
    }
    if (reply.stallAfter >= 0)
        HoldUntilClosed(connection);
    ::shutdown(connection, SHUT_WR);
}
