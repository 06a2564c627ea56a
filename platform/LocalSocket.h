// Local stream sockets between programs of one user: a listener whose socket only its user may
// use, connections whose every send and receive waits at most a given time, the check that a
// socket and its folder belong to the user alone, and the user's runtime folder.
//
// A connection may be used by one thread at a time; Shutdown alone may come from any thread and
// makes a thread waiting on the connection return at once.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <string>
#include <vector>

// Why a socket path may not be used; Ok when it may.
enum class LocalSocketCheck {
    Ok,
    FolderMissing, // the folder does not exist or is not a folder
    FolderForeign, // another user owns the folder
    FolderOpen, // others than its owner may write the folder
    Missing, // nothing at the path
    NotSocket, // something other than a socket at the path
    Foreign, // another user owns the socket
    Open, // others than its owner may write the socket
    ForeignPeer, // the program at the other end runs as another user
};

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path, else empty.
std::string GetUserRuntimeFolder();
// The program's folder of the user's runtime folder: the runtime folder + "/" + name, or without
// one "/tmp/" + name + "-" + the user's id + "/" + name. With create, missing folders of it are
// made private to the user (mode 0700).
std::string GetProgramRuntimeFolder(const std::string& name, BOOL create);

// The folder must be a folder (not a link to one) that this user owns and only this user may write.
LocalSocketCheck CheckPrivateFolder(const std::string& folder);
// The folder's check, then: the path must be a socket (not a link) that this user owns and only
// this user may write.
LocalSocketCheck CheckPrivateSocket(const std::string& path);

class CLocalConnection {
public:
    CLocalConnection() = default;
    ~CLocalConnection() { Close(); }
    CLocalConnection(const CLocalConnection&) = delete;
    CLocalConnection& operator=(const CLocalConnection&) = delete;

    // Connects to the socket at path, which must pass CheckPrivateSocket, and checks that the
    // program at the other end runs as this user. FALSE, with nothing open, otherwise.
    BOOL Connect(const std::string& path, DWORD timeoutMs, LocalSocketCheck* check = nullptr);
    BOOL IsOpen() const { return m_fd.load() >= 0; }
    void Close();
    // Ends both directions; a wait on the connection in another thread returns at once.
    void Shutdown();
    // Ends this end's sending only: the other end reads what was sent, then the end of stream.
    void ShutdownSending();

    // TRUE when every byte went out within the time.
    BOOL SendAll(const void* data, size_t length, DWORD timeoutMs);
    // TRUE when exactly length bytes came within the time; FALSE on end of stream, error or time-out.
    BOOL ReceiveAll(void* buffer, size_t length, DWORD timeoutMs);
    // 1 when bytes (or the end of stream) wait to be read, 0 when none came within the time, -1 on error.
    int WaitReadable(DWORD timeoutMs);
    // How many received bytes wait in this end's buffer: a ReceiveAll of at most as many waits for nothing.
    size_t Buffered() const { return m_end - m_begin; }
    // TRUE when the program at the other end runs as this user.
    BOOL PeerIsSameUser() const;

    // Two connected ends within this process.
    static BOOL CreatePair(CLocalConnection* first, CLocalConnection* second);

private:
    friend class CLocalListener;
    class CWaitDeadline;
    // Takes what the socket holds now, up to the buffer's room, waiting until the deadline when
    // it holds nothing; false on end of stream, error or time-out.
    bool Fill(CWaitDeadline& deadline);

    std::atomic<int> m_fd{-1};
    // Bytes received and not yet taken: one receive call serves many small reads.
    std::vector<BYTE> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};

class CLocalListener {
public:
    CLocalListener() = default;
    ~CLocalListener() { Close(); }
    CLocalListener(const CLocalListener&) = delete;
    CLocalListener& operator=(const CLocalListener&) = delete;

    // Listens at path in a folder that passes CheckPrivateFolder; a socket left at the path by an
    // earlier run of this user is replaced, anything else there is kept and fails the call. The
    // socket is made readable and writable by its owner only.
    BOOL Listen(const std::string& path);
    // 1 with a connection whose peer runs as this user, 0 when none came within the time (a
    // peer of another user is refused and counts as none), -1 on error.
    int Accept(CLocalConnection* connection, DWORD timeoutMs);
    // Stops listening and removes the socket.
    void Close();

private:
    int m_fd = -1;
    std::string m_path;
};
