// What the proxy client's files share.
#pragma once

#include "vekproxy.h"

namespace vek::proxy {

// The record of the socket a control socket serves, or null when that socket is gone.
PVEK_PROXY recordOf(PVEK_SOCKET pControl);
// The control socket's handlers.
void controlEvent(PVEK_SOCKET pControl, DWORD dwEvent);
void controlError(PVEK_SOCKET pControl, DWORD dwError, LPCSTR szName, LPCSTR szInfo);
// Closes the control socket and forgets it in the record and the owner.
void closeControl(PVEK_SOCKET pControl, PVEK_PROXY p);

} // namespace vek::proxy
