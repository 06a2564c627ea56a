// One running instance per user: a lock file and a local socket in a private folder of the
// user's runtime folder ($XDG_RUNTIME_DIR, else a folder of the user's own under /tmp), made
// with mode 0700 and used only when it belongs to the user and no one else may enter it.
//
// The first start takes the lock and listens on the socket; a later start finds the lock taken,
// connects, sends its working folder and arguments and waits for the answer. A socket left by an
// instance that crashed never stops a start: whoever holds the lock makes the socket anew.
//
// The message: a little-endian u32 byte count, then the strings, each a u32 byte count and its
// UTF-8 bytes, the working folder first. The whole message is at most kMaxMessage bytes and holds
// at most kMaxStrings strings of at most kMaxString bytes; anything over a bound or not of this
// form is refused whole, never cut. The answer is one byte: kAccepted or kRefused. Only peers of
// the same user are served.
#pragma once

#include <string>
#include <vector>

struct InstanceRequest {
    std::string folder;
    std::vector<std::string> arguments;
};

class CSingleInstance {
public:
    static constexpr size_t kMaxMessage = 64 * 1024;
    static constexpr size_t kMaxStrings = 256;
    static constexpr size_t kMaxString = 8 * 1024;
    static constexpr unsigned char kAccepted = 0;
    static constexpr unsigned char kRefused = 1;

    enum class Start { First, Handed, Refused, Failed };

    // name: the program's instance name (a file name).
    explicit CSingleInstance(std::string name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // First: this process holds the lock and listens (ListenHandle). Handed: the running instance
    // took the request. Refused: it refused it. Failed: no folder, lock or socket could be used, or
    // the running instance did not answer in time.
    Start Begin(const InstanceRequest& request);

    // The listening socket of the first instance (-1 otherwise), for the event loop to watch.
    int ListenHandle() const { return m_listen; }
    // Takes one waiting connection: reads and answers its request. True with the request when it
    // was well formed and from the same user; false when there was none or it was refused.
    bool Serve(InstanceRequest* request);

    // The private folder (empty before Begin).
    const std::string& Folder() const { return m_folder; }

    // The encoded form of a request, and its decoding (false for any message over a bound or
    // malformed); for the peers and for tests.
    static bool Encode(const InstanceRequest& request, std::string* message);
    static bool Decode(const std::string& body, InstanceRequest* request);

private:
    bool MakeFolder();
    Start HandOver(const InstanceRequest& request);

    std::string m_name;
    std::string m_folder;
    int m_lock = -1;
    int m_listen = -1;
};
