// Local stream sockets on AF_UNIX with poll-limited waits and peer credentials.
#include "platform/LocalSocket.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects processes of one user over AF_UNIX stream sockets. Listener and client first check that
// the socket's folder belongs to this user and is not writable by others, and after connecting
// both check the peer's user id. The sockets do not block: each call tries its operation and waits
// in PollFor, up to a deadline, when the socket is not ready. Received bytes pass through
// m_buffer, where m_begin to m_end is the part not yet handed out; Fill refills it and ReceiveAll
// drains it.
LocalSocketCheck CheckOwnedPrivate(const struct stat& st, LocalSocketCheck foreign, LocalSocketCheck open)
{
    if (st.st_uid != ::getuid())
        return foreign;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return open;
    return LocalSocketCheck::Ok;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

BOOL FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, since the zero that ends it comes from the memset
    // above.
    if (path.empty() || path.size() >= sizeof(address->sun_path))
        return FALSE;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return TRUE;
}

} // namespace

// The end of a call's waits, read from the clock only when the call first has to wait: a send or
// receive that the socket can serve at once reads no clock.
class CLocalConnection::CWaitDeadline {
public:
    explicit CWaitDeadline(DWORD timeoutMs) : m_timeoutMs(timeoutMs) {}
    ULONGLONG Get()
    {
        // 0 means the clock has not been read. Once set, the same end serves every later wait of
        // the call, so many short waits share one timeout.
        if (m_deadline == 0)
            m_deadline = GetTickCount64() + m_timeoutMs;
        return m_deadline;
    }

private:
    DWORD m_timeoutMs;
    ULONGLONG m_deadline = 0;
};

namespace {

int RemainingMs(ULONGLONG deadline)
{
    ULONGLONG now = GetTickCount64();
    // Compared before subtracting, because the values are unsigned and a passed deadline would
    // wrap to a huge wait.
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// 1 ready, 0 timed out, -1 error or hang-up without data.
int PollFor(int fd, short events, ULONGLONG deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        // The time left is worked out anew each round, so a signal does not restart the full wait.
        int ready = ::poll(&entry, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        // The wanted event is tested before any hang-up, so data a peer sent before closing can
        // still be read.
        if (entry.revents & events)
            return 1;
        // Hang-up on a read wait still lets recv report the end of stream.
        if ((events & POLLIN) && (entry.revents & POLLHUP))
            return 1;
        return -1;
    }
}

// Room for what one end may send before the other has read it. With the default (about 200 KB) a
// sender of bulk data waits, and is woken, several times a megabyte; the system may grant less.
constexpr int kSendBufferBytes = 1 << 20;

int WithSendBuffer(int fd)
{
    // A failed descriptor passes through with errno untouched, which Accept reads afterwards. The
    // result of setsockopt is ignored, as the socket works with a smaller buffer too.
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof(kSendBufferBytes));
    return fd;
}

int NewSocket() { return WithSendBuffer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

BOOL PeerIsUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // The kernel records these credentials when the connection is made; they do not come from data
    // the peer sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return FALSE;
    return credentials.uid == ::getuid();
}

} // namespace

std::string GetUserRuntimeFolder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || value[0] != '/')
        return std::string();
    return value;
}

std::string GetProgramRuntimeFolder(const std::string& name, BOOL create)
{
    std::string base = GetUserRuntimeFolder();
    if (base.empty()) {
        // Without a runtime folder, the name "app" and user 1000 give "/tmp/app-1000/app". The
        // mkdir results are not reported, as the folders may exist already; CheckPrivateFolder
        // tells whether the folder is usable.
        base = "/tmp/" + name + "-" + std::to_string(::getuid());
        if (create)
            ::mkdir(base.c_str(), S_IRWXU);
    }
    std::string folder = base + "/" + name;
    if (create)
        ::mkdir(folder.c_str(), S_IRWXU);
    return folder;
}

LocalSocketCheck CheckPrivateFolder(const std::string& folder)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder counts as FolderMissing.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return LocalSocketCheck::FolderMissing;
    return CheckOwnedPrivate(st, LocalSocketCheck::FolderForeign, LocalSocketCheck::FolderOpen);
}

LocalSocketCheck CheckPrivateSocket(const std::string& path)
{
    // The folder comes first: where others may write, the entry could be replaced after its own
    // check.
    LocalSocketCheck folder = CheckPrivateFolder(FolderOf(path));
    if (folder != LocalSocketCheck::Ok)
        return folder;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return LocalSocketCheck::Missing;
    if (!S_ISSOCK(st.st_mode))
        return LocalSocketCheck::NotSocket;
    return CheckOwnedPrivate(st, LocalSocketCheck::Foreign, LocalSocketCheck::Open);
}

BOOL CLocalConnection::Connect(const std::string& path, DWORD timeoutMs, LocalSocketCheck* check)
{
    Close();
    LocalSocketCheck result = CheckPrivateSocket(path);
    // Set before connecting, so FALSE with Ok means that the path passed but its length, the
    // socket or the connection failed.
    if (check)
        *check = result;
    sockaddr_un address;
    if (result != LocalSocketCheck::Ok || !FillAddress(path, &address))
        return FALSE;
    int fd = NewSocket();
    if (fd < 0)
        return FALSE;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (rc != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        int error = 0;
        socklen_t length = sizeof(error);
        // A pending connect turns the socket writable when it ends, in failure as well as success;
        // SO_ERROR tells which.
        if (PollFor(fd, POLLOUT, deadline) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0)
            rc = 0;
    }
    // The earlier check covered the socket's file; this one covers the process that listens on it.
    if (rc == 0 && !PeerIsUser(fd)) {
        if (check)
            *check = LocalSocketCheck::ForeignPeer;
        rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return FALSE;
    }
    m_fd = fd;
    return TRUE;
}

void CLocalConnection::Close()
{
    // Bytes received but not yet handed out are dropped, so a new connection does not begin with
    // the old one's data.
    m_begin = m_end = 0;
    // The exchange gives the descriptor to one caller only. A second close could otherwise hit a
    // number the system has since reused.
    int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

// Wakes a thread waiting in a send or receive on this connection. The descriptor stays open, so
// its number cannot be reused under that thread; Close is still needed.
void CLocalConnection::Shutdown()
{
    int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// The peer reads what was already sent and then the end of the stream, while this end can go on
// receiving.
void CLocalConnection::ShutdownSending()
{
    int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_WR);
}

// Loops because send may take only part of the data. After FALSE some bytes may already have gone
// out, so the stream cannot be resumed at a known point.
BOOL CLocalConnection::SendAll(const void* data, size_t length, DWORD timeoutMs)
{
    int fd = m_fd.load();
    if (fd < 0)
        return FALSE;
    CWaitDeadline deadline(timeoutMs);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that could end the process.
        ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && PollFor(fd, POLLOUT, deadline.Get()) == 1)
            continue;
        return FALSE;
    }
    return TRUE;
}

// Reads as much as one recv gives, up to 256 KiB, so that many small receives share a system call.
// It overwrites the buffer, so it may be called only when m_begin equals m_end.
bool CLocalConnection::Fill(CWaitDeadline& deadline)
{
    constexpr size_t kBufferBytes = 256 * 1024;
    int fd = m_fd.load();
    if (fd < 0)
        return false;
    if (m_buffer.size() != kBufferBytes)
        m_buffer.resize(kBufferBytes);
    m_begin = 0;
    m_end = 0;
    for (;;) {
        ssize_t got = ::recv(fd, m_buffer.data(), m_buffer.size(), 0);
        if (got > 0) {
            m_end = static_cast<size_t>(got);
            return true;
        }
        // 0 is the peer's end of stream and sets no errno, so it is handled before errno is looked
        // at.
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && PollFor(fd, POLLIN, deadline.Get()) == 1)
            continue;
        return false;
    }
}

BOOL CLocalConnection::ReceiveAll(void* buffer, size_t length, DWORD timeoutMs)
{
    if (m_fd.load() < 0)
        return FALSE;
    CWaitDeadline deadline(timeoutMs);
    BYTE* bytes = static_cast<BYTE*>(buffer);
    while (length > 0) {
        if (m_begin == m_end && !Fill(deadline))
            return FALSE;
        // With 10 bytes buffered, a request for 4 leaves 6; a following one for 8 takes those 6
        // and calls Fill for the other 2. Bytes taken before a failure are not put back.
        size_t taken = std::min(length, m_end - m_begin);
        std::memcpy(bytes, m_buffer.data() + m_begin, taken);
        m_begin += taken;
        bytes += taken;
        length -= taken;
    }
    return TRUE;
}

int CLocalConnection::WaitReadable(DWORD timeoutMs)
{
    int fd = m_fd.load();
    if (fd < 0)
        return -1;
    // poll sees only what the kernel holds, so without this test the call could wait while bytes
    // lie ready in the buffer.
    if (m_begin < m_end)
        return 1;
    return PollFor(fd, POLLIN, GetTickCount64() + timeoutMs);
}

BOOL CLocalConnection::PeerIsSameUser() const
{
    int fd = m_fd.load();
    return fd >= 0 && PeerIsUser(fd);
}

BOOL CLocalConnection::CreatePair(CLocalConnection* first, CLocalConnection* second)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return FALSE;
    WithSendBuffer(fds[0]);
    WithSendBuffer(fds[1]);
    // Closed only after the pair exists, so a failure leaves both connections as they were.
    first->Close();
    second->Close();
    first->m_fd = fds[0];
    second->m_fd = fds[1];
    return TRUE;
}

BOOL CLocalListener::Listen(const std::string& path)
{
    Close();
    sockaddr_un address;
    if (CheckPrivateFolder(FolderOf(path)) != LocalSocketCheck::Ok || !FillAddress(path, &address))
        return FALSE;
    struct stat st {};
    // bind fails on a name that exists, so a socket left at this path is removed first. Anything
    // that is not this user's socket is left in place and makes the call fail.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid() || ::unlink(path.c_str()) != 0)
            return FALSE;
    }
    int fd = NewSocket();
    if (fd < 0)
        return FALSE;
    // The socket is made in a folder only this user may write, so no one can reach it between
    // the bind and the change of its mode.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return FALSE;
    }
    m_fd = fd;
    m_path = path;
    return TRUE;
}

int CLocalListener::Accept(CLocalConnection* connection, DWORD timeoutMs)
{
    if (m_fd < 0)
        return -1;
    // One deadline covers the whole loop, so refused clients do not extend the wait.
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        int ready = PollFor(m_fd, POLLIN, deadline);
        if (ready <= 0)
            return ready;
        int fd = WithSendBuffer(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd < 0) {
            // A client can vanish between the poll and the accept; the listening socket does not
            // block, so the loop just waits for the next one.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            return -1;
        }
        if (!PeerIsUser(fd)) {
            ::close(fd);
            continue;
        }
        // The caller's old connection is closed only once an accepted peer is there to replace it.
        connection->Close();
        connection->m_fd = fd;
        return 1;
    }
}

void CLocalListener::Close()
{
    // The path is unlinked only while this listener holds the socket it bound there, so a repeated
    // Close removes nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.c_str());
    }
    m_path.clear();
}
