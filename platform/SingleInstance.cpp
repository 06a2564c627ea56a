// One running instance per user: lock file and local socket.
#include "platform/SingleInstance.h"

#include "platform/ByteOrder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Used twice in HandOver, first for reaching the socket and then for the answer, so a handover can
// take about twice this long. It exceeds the two reads in Serve, which may take 2 x 2000 ms for
// one message.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kReadTimeoutMs = 2000;

// Uses lstat, so a symbolic link fails the folder test even when it points to a suitable folder.
// Mode 0700 passes; 0750 fails because 0750 & 077 leaves 050.
bool OwnPrivateFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Reads exactly count bytes, waiting at most timeoutMs in all.
bool ReadFully(int fd, void* buffer, size_t count, int timeoutMs)
{
    auto* out = static_cast<char*>(buffer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count > 0) {
        // The time left is worked out anew on each pass, so a peer that sends single bytes cannot
        // stretch the total wait. A count of zero never gets here and succeeds at once.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = ::recv(fd, out, count, 0);
        // Zero means the peer closed before all bytes came, which fails like an error; only an
        // interrupted call is repeated.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* buffer, size_t count)
{
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; without it SIGPIPE would
        // end the process by default. A send may take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, in, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool SocketAddress(const std::string& path, sockaddr_un* address)
{
    // The path needs room for its terminating zero, so a length equal to the array size is already
    // too long.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

CSingleInstance::CSingleInstance(std::string name) : m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance()
{
    // Only the instance that listens removes the socket file, and it does so while still holding
    // the lock. Were the lock released first, a new instance could bind its socket and then lose
    // it to this unlink.
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink((m_folder + "/socket").c_str());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

bool CSingleInstance::MakeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    // The runtime folder is used only when it is absolute and private to the user. Otherwise the
    // name and user id form the base: "app" for user 1000 gives /tmp/app-1000, and the final
    // folder is /tmp/app-1000/app.
    if (runtime != nullptr && runtime[0] == '/' && OwnPrivateFolder(runtime)) {
        base = runtime;
    } else {
        base = "/tmp/" + m_name + "-" + std::to_string(::getuid());
        ::mkdir(base.c_str(), 0700);
        if (!OwnPrivateFolder(base))
            return false;
    }
    m_folder = base + "/" + m_name;
    ::mkdir(m_folder.c_str(), 0700);
    // The mkdir results are ignored because the folder usually exists already; this check decides
    // whether it can be used.
    return OwnPrivateFolder(m_folder);
}

CSingleInstance::Start CSingleInstance::Begin(const InstanceRequest& request)
{
    // A slash in the name would change which folder the paths lead to, so such a name is refused
    // before anything is created.
    if (m_name.empty() || m_name.find('/') != std::string::npos || !MakeFolder())
        return Start::Failed;
    const std::string lockPath = m_folder + "/lock";
    const std::string socketPath = m_folder + "/socket";
    sockaddr_un address;
    if (!SocketAddress(socketPath, &address))
        return Start::Failed;
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise go on
    // holding the lock after this instance ended.
    m_lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
        return Start::Failed;
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        // Reset so that the destructor does not close the descriptor number again, which by then
        // may belong to another file.
        m_lock = -1;
        return HandOver(request);
    }
    // The lock is ours: any socket file there is left from an instance that ended.
    ::unlink(socketPath.c_str());
    // Non-blocking, so that Serve returns at once when no connection waits.
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return Start::Failed;
    }
    ::chmod(socketPath.c_str(), 0600);
    return Start::First;
}

CSingleInstance::Start CSingleInstance::HandOver(const InstanceRequest& request)
{
    std::string message;
    // A request over the limits is refused here, without contacting the first instance.
    if (!Encode(request, &message))
        return Start::Refused;
    sockaddr_un address;
    SocketAddress(m_folder + "/socket", &address);
    // The first instance holds the lock before it listens: wait a little for the socket.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    int fd = -1;
    // Each try uses a new socket, since one whose connect failed cannot be relied on for another.
    // With 20 ms pauses this makes at most about 500 tries in 10 seconds.
    while (true) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Start::Failed;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return Start::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The listener must be this user's too.
    ucred peer{};
    socklen_t length = sizeof peer;
    unsigned char answer = kRefused;
    // Checked before anything is written, so the folder and arguments go only to a process of the
    // same user.
    const bool sameUser = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    const bool answered =
        sameUser && WriteFully(fd, message.data(), message.size()) && ReadFully(fd, &answer, 1, kAnswerTimeoutMs);
    ::close(fd);
    if (!answered)
        return Start::Failed;
    // Failed means no answer came; Refused means the listener answered with anything other than
    // kAccepted.
    return answer == kAccepted ? Start::Handed : Start::Refused;
}

// Takes at most one waiting connection per call and returns false when there is none. The caller's
// request is changed only on success.
bool CSingleInstance::Serve(InstanceRequest* request)
{
    if (m_listen < 0)
        return false;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    ucred peer{};
    socklen_t length = sizeof peer;
    bool ok = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    unsigned char size[4];
    std::string body;
    if (ok)
        ok = ReadFully(fd, size, 4, kReadTimeoutMs);
    if (ok) {
        const DWORD count = LoadLE32(size);
        // The length comes from the peer, so it is checked before the buffer is sized by it.
        // kMaxMessage includes the four length bytes, hence the subtraction.
        ok = count <= kMaxMessage - 4;
        if (ok) {
            body.resize(count);
            ok = ReadFully(fd, body.data(), count, kReadTimeoutMs);
        }
    }
    InstanceRequest decoded;
    ok = ok && Decode(body, &decoded);
    const unsigned char answer = ok ? kAccepted : kRefused;
    // The answer says that the request was decoded, not that it was acted on. A failed write is
    // ignored, so a request is still served when its sender has gone.
    WriteFully(fd, &answer, 1);
    ::close(fd);
    if (ok && request != nullptr)
        *request = std::move(decoded);
    return ok;
}

bool CSingleInstance::Encode(const InstanceRequest& request, std::string* message)
{
    // The folder goes first and Decode relies on that order; it also counts towards kMaxStrings.
    std::vector<const std::string*> strings{&request.folder};
    for (const std::string& a : request.arguments)
        strings.push_back(&a);
    if (strings.size() > kMaxStrings)
        return false;
    std::string body;
    for (const std::string* s : strings) {
        if (s->size() > kMaxString)
            return false;
        unsigned char length[4];
        StoreLE32(length, static_cast<DWORD>(s->size()));
        body.append(reinterpret_cast<char*>(length), 4);
        body += *s;
    }
    if (body.size() + 4 > kMaxMessage)
        return false;
    unsigned char size[4];
    // The leading size leaves out its own four bytes. Folder "/a" with argument "b" gives a body
    // of 4+2+4+1 = 11 bytes, a size of 11 and a message of 15 bytes.
    StoreLE32(size, static_cast<DWORD>(body.size()));
    *message = std::string(reinterpret_cast<char*>(size), 4) + body;
    return true;
}

bool CSingleInstance::Decode(const std::string& body, InstanceRequest* request)
{
    if (body.size() + 4 > kMaxMessage)
        return false;
    std::vector<std::string> strings;
    size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < 4 || strings.size() == kMaxStrings)
            return false;
        const DWORD length = LoadLE32(reinterpret_cast<const BYTE*>(body.data() + at));
        at += 4;
        // Compared with the bytes that remain rather than by adding to the position, so a huge
        // length cannot overflow the sum.
        if (length > kMaxString || length > body.size() - at)
            return false;
        const std::string s = body.substr(at, length);
        // Encode lets a zero byte through, so a request containing one is refused only here, by
        // the receiver.
        if (s.find('\0') != std::string::npos)
            return false;
        strings.push_back(s);
        at += length;
    }
    // An empty body has no folder entry. An empty folder string is accepted, because its length
    // field alone makes an entry.
    if (strings.empty())
        return false;
    request->folder = strings.front();
    request->arguments.assign(strings.begin() + 1, strings.end());
    return true;
}
