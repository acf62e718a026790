// System message texts for the error codes the suite reports: file and folder errors, registry
// errors and Windows Sockets errors, worded as Windows words them.
#include "last_error.h"

#include <winbase.h>

#include <cstring>
#include <string>

namespace {

// Pairs an error code with its message text.
struct SystemMessage {
    DWORD code;
    const char* text;
};

// Texts have no line break; FormatMessage adds it. Codes are in ascending order, but systemMessage
// scans linearly and does not rely on that. If a code were listed twice, the first entry would
// win. A code absent here makes FormatMessage fail with ERROR_MR_MID_NOT_FOUND.
constexpr SystemMessage kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry "
           "data is corrupted, or the system's memory image of the file is corrupted, or the file "
           "could not be recovered because the alternate copy or log was absent or corrupted."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1155, "No application is associated with the specified file for this operation."},
    {1460, "This operation returned because the timeout period expired."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer "
            "argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation "
            "in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or "
            "some other network limit, or the buffer used to receive a datagram into was smaller "
            "than the datagram itself."},
    {10041, "A protocol was specified in the socket function call that does not support the "
            "semantics of the socket type requested."},
    {10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt "
            "or setsockopt call."},
    {10043, "The requested protocol has not been configured into the system, or no "
            "implementation for it exists."},
    {10044, "The support for the specified socket type does not exist in this address family."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10046, "The protocol family has not been configured into the system or no implementation "
            "for it exists."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally "
            "permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure while "
            "the operation was in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked "
            "sufficient buffer space or because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not "
            "connected and (when sending on a datagram socket using a sendto call) no address "
            "was supplied."},
    {10058, "A request to send or receive data was disallowed because the socket had already "
            "been shut down in that direction with a previous shutdown call."},
    {10059, "Too many references to some kernel object."},
    {10060, "A connection attempt failed because the connected party did not properly respond "
            "after a period of time, or established connection failed because connected host "
            "has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10062, "Cannot translate name."},
    {10063, "Name component or name was too long."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10066, "Cannot remove a directory that is not empty."},
    {10067, "A Windows Sockets implementation may have a limit on the number of applications "
            "that may use it simultaneously."},
    {10068, "Ran out of quota."},
    {10069, "Ran out of disk quota."},
    {10070, "File handle reference is no longer available."},
    {10071, "Item is not available locally."},
    {10091, "WSAStartup cannot function at this time because the underlying system it uses to "
            "provide network services is currently unavailable."},
    {10092, "The Windows Sockets version requested is not supported."},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {10101, "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a "
            "graceful shutdown sequence."},
    {11001, "No such host is known."},
    {11002, "This is usually a temporary error during hostname resolution and means that the "
            "local server did not receive a response from an authoritative server."},
    {11003, "A non-recoverable error occurred during a database lookup."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
};

// Linear scan that returns the first entry with this code, or null when there is none.
const char* systemMessage(DWORD code) {
    for (const auto& m : kMessages)
        if (m.code == code) return m.text;
    return nullptr;
}

} // namespace

// Only system messages are served. Source, language and arguments are ignored, so an insert such
// as "%1" is returned as written.
DWORD WINAPI FormatMessage(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
                           LPSTR buffer, DWORD size, va_list* /*arguments*/) {
    // Without FORMAT_MESSAGE_FROM_SYSTEM, or with a null buffer, nothing is looked up.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer)
        return platform::fail(ERROR_INVALID_PARAMETER);
    const char* text = systemMessage(messageId);
    // An unknown id leaves the buffer untouched.
    if (!text) return platform::fail(ERROR_MR_MID_NOT_FOUND);
    // Messages end with a line break unless the caller asks for none.
    std::string message = text;
    // The line break is dropped only when every bit of FORMAT_MESSAGE_MAX_WIDTH_MASK is set; a
    // partial width value still gets "\r\n".
    if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK) message += "\r\n";

    // In this mode buffer is really a pointer to an LPSTR that receives a new block, and size is
    // the smallest number of bytes to allocate. The block comes from LocalAlloc, so the caller
    // releases it with LocalFree.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // A 30-character message plus "\r\n" needs 33 bytes: size 0 allocates 33, while size 100
        // allocates 100.
        DWORD bytes = static_cast<DWORD>(message.size() + 1);
        auto* block = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, bytes > size ? bytes : size));
        // When allocation fails, the caller's pointer is not written.
        if (!block) return platform::fail(ERROR_NOT_ENOUGH_MEMORY);
        std::memcpy(block, message.c_str(), message.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
    } else {
        // The caller's buffer must hold the message and its zero. "Access is denied.\r\n" is 19
        // characters, so size 19 fails and size 20 succeeds.
        if (message.size() + 1 > size) return platform::fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(buffer, message.c_str(), message.size() + 1);
    }
    // Success clears the last error, so a caller checking it afterwards sees no stale code.
    platform::setLastError(ERROR_SUCCESS);
    // The count excludes the terminating zero and includes any "\r\n" that was added.
    return static_cast<DWORD>(message.size());
}
