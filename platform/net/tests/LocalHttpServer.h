// A tiny HTTP server on 127.0.0.1 for tests: one thread, one connection at a time, each answered
// with the raw bytes given for its path and then closed.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class CLocalHttpServer {
public:
    CLocalHttpServer();
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    // The bytes sent for a request of path. With holdOpen the connection stays open after them
    // until the client closes it. Paths without a route get a 404.
    void Route(const std::string& path, std::string response, bool holdOpen = false);

    std::string Url(const std::string& path) const;

private:
    struct SRoute {
        std::string response;
        bool holdOpen = false;
    };

    void Serve();
    void Answer(int connection);
    SRoute Find(const std::string& path);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, SRoute> m_routes;
    std::thread m_thread;
};
