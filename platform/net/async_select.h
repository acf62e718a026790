// WSAAsyncSelect's bookkeeping: one service thread watches every selected socket and posts its
// events to the owner window; each call below runs with the socket table locked and keeps the
// re-enabling rules (FD_READ by recv, FD_ACCEPT by accept, FD_WRITE after a blocked send).
#pragma once

#include "socket_table.h"

namespace platform::net {

void selectEvents(SocketHandle s, SocketRecord& r, HWND window, UINT message, long events);
void readConsumed(SocketHandle s, SocketRecord& r);
void acceptConsumed(SocketHandle s, SocketRecord& r);
void sendBlocked(SocketHandle s, SocketRecord& r);
void connectStarted(SocketHandle s, SocketRecord& r);
// Reports a connect that finished (or failed) at once as if it had completed later.
void connectFinished(SocketHandle s, SocketRecord& r, int error);
void stopWatching(SocketRecord& r);

// Ends the service thread (last WSACleanup). Call without the table lock.
void stopSelectService();

} // namespace platform::net
