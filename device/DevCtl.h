// The device link: the nine operations through which the program reaches the reading device,
// here carried over a local socket to the device program (the simulated device, kvfdevice).
//
// The device's socket is "device" in the link folder: the program's folder "lectoria" of the
// user's runtime folder (GetProgramRuntimeFolder) unless DevCtlSetLinkFolder names another. The link uses the socket only
// when the folder and the socket belong to the user and no one else may write them, and only
// when the program at the other end runs as the user; otherwise the device counts as absent.
//
// Every wait for the device ends after the link's time-out. A session is one connection; after a
// time-out or a broken frame it is unusable until it is closed. The calls are safe from several
// threads, but a session is meant for one transaction at a time (the caller holds its own lock).
// The notice callback runs on the link's own thread.
#pragma once

#include "platform/Types.h"

#include <string>

// Results of the link's own beyond those each operation names.
constexpr int kDevCtlAbsent = -1; // no device, or it is not plugged in
constexpr int kDevCtlRefused = -2; // the socket, its folder or the program behind it is not the user's
constexpr int kDevCtlBusy = -3; // the device serves another session
constexpr int kDevCtlFailed = -4; // no session, a broken session, a bad argument, or a time-out

typedef void (*DevCtlNotifyCallback)(int argument);
class CLocalConnection;
// Connects a new connection to a device within the process (a fuzz target's or a test's own
// device) in place of the device's socket; FALSE when there is none.
typedef BOOL (*DevCtlConnector)(CLocalConnection* connection);

// 0 when a session is open; negative otherwise.
int DevCtlOpenSession();
// Bytes written (length, at most 4096); negative when the device refused the chunk or the link failed.
int DevCtlWriteBulk(const void* data, int length);
// Bytes read (at most length, at most 4096; fewer when the device sent fewer); negative on failure.
int DevCtlReadBulk(void* buffer, int length);
// 0 when the packet was sent; non-zero on failure.
int DevCtlSendPacket(const void* packet, int length);
// 0 when exactly length bytes came; non-zero otherwise (1: the device answered with fewer).
int DevCtlReceivePacket(void* buffer, int length);
// 0 when a device is plugged in; negative when absent.
int DevCtlIsDevicePresent();
// The same question, waiting at most the given time (and never longer than the link's time-out)
// for the device's answer: for a window's thread, which must not hang on a device that does not
// answer. A device that does not answer in time counts as absent.
int DevCtlIsDevicePresentWithin(DWORD milliseconds);
void DevCtlCloseSession();
// Registers the arrival and removal callback (0 arrival, negative removal) and starts the thread
// that listens for the device's notices. A later call replaces the callback.
void DevCtlSetNotifyCallback(DevCtlNotifyCallback callback);
// Closes a session, stops the notice thread and forgets the callback.
void DevCtlRelease();

// The folder of the device's socket; empty goes back to the program's runtime folder.
void DevCtlSetLinkFolder(const std::string& folder);
std::string DevCtlGetLinkFolder();
// How long any one wait for the device lasts (5000 ms unless set).
void DevCtlSetTimeout(DWORD milliseconds);
DWORD DevCtlGetTimeout();
// Every connection from now on comes from the connector; null goes back to the device's socket.
void DevCtlSetConnector(DevCtlConnector connector);
