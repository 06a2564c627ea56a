// A tiny HTTP server on 127.0.0.1 for tests. Each connection is answered on a thread of its own
// and then closed; every wait of the server is bounded by its stop, so the destructor returns
// within a fraction of a second whatever the clients do.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A reply the server makes up: a status, a body of a given size from a fixed byte pattern (or a
// given body), sent piece by piece.
struct SHttpReply {
    int status = 200;
    // Used when not empty; otherwise a body of bodyBytes pattern bytes.
    std::string body;
    uint64_t bodyBytes = 0;
    // The Content-Length header: the body's size, another number (a body cut short), or none.
    bool announceLength = true;
    int64_t announcedLength = -1;
    // Sent in pieces of this size, each after a pause (a slow server).
    size_t pieceBytes = 64 * 1024;
    int pauseMs = 0;
    // After this many body bytes the server sends nothing more and holds the connection open
    // until the client closes it (a stalled server); -1: never.
    int64_t stallAfter = -1;
    // Nothing at all is answered, not even the headers, until the client closes.
    bool stallBeforeHeaders = false;
};

class CLocalHttpServer {
public:
    CLocalHttpServer();
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    // The bytes sent for a request of path. With holdOpen the connection stays open after them
    // until the client closes it. Paths without a route get a 404.
    void Route(const std::string& path, std::string response, bool holdOpen = false);
    // A reply made up for each request of path.
    void Serve(const std::string& path, SHttpReply reply);

    // Requests received for path (with its query, as the client sent it), and in all.
    int Requests(const std::string& path) const;
    int Requests() const;

    std::string Url(const std::string& path) const;

    // Byte i of every made-up body.
    static char PatternByte(uint64_t index) { return static_cast<char>((index * 31 + index / 4093) & 0xFF); }
    static std::string PatternBody(uint64_t size);

private:
    struct SRoute {
        bool raw = false;
        std::string response;
        bool holdOpen = false;
        SHttpReply reply;
    };

    void Accept();
    void Answer(int connection);
    void AnswerMadeUp(int connection, const SHttpReply& reply);
    bool SendAll(int connection, const char* data, size_t size);
    void HoldUntilClosed(int connection);
    SRoute Find(const std::string& path);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, SRoute> m_routes;
    std::map<std::string, int> m_requests;
    int m_totalRequests = 0;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};
