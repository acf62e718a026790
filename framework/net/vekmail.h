// Mail on top of the socket layer: a POP3 checker that collects the From, To, Subject and Date
// lines of the messages in one or more mailboxes, an SMTP sender that delivers one plain-text
// message with file attachments on a thread of its own, and the Base64 and uuencode encoders the
// sender uses for attachments.
//
// Both engines talk to their owner window with the messages below. A server host may end in
// ":port" to use another port than the protocol's own (110, 25). A server that stops answering for
// VEK_MAIL_TIMEOUT milliseconds of the layer's clock ends the conversation with a network error
// (WSAETIMEDOUT's name); so does a server that hangs up in the middle (WSAEDISCON's name).
#pragma once

#include "veksock.h"

// Owner notifications.
#define WM_VEKPOP_PROGRESS 1234   // wParam VEK_POP_STEP_..., lParam the account's tag
#define WM_VEKPOP_ERROR 1235      // wParam VEK_POP_ERR_..., lParam error name or the reply text
#define WM_VEKSMTP_PROGRESS 1236  // wParam VEK_SMTP_STEP_..., lParam 0; sent by the sending thread
#define WM_VEKSMTP_ERROR 1237     // wParam VEK_SMTP_ERR_..., lParam error name or the reply text
#define WM_VEKSMTP_THREADEND 1238 // internal: the sending thread's callback window is gone

// POP3 progress steps and failures. A reply text passed with WM_VEKPOP_ERROR stays valid until the
// account is checked again or the context is terminated.
#define VEK_POP_STEP_CONNECTING 0
#define VEK_POP_STEP_USER 1
#define VEK_POP_STEP_PASS 2
#define VEK_POP_STEP_STAT 3 // STAT sent, and again when LIST is sent
#define VEK_POP_STEP_DONE 6
#define VEK_POP_ERR_NETWORK 1
#define VEK_POP_ERR_LOGIN 2 // also a greeting that refuses us
#define VEK_POP_ERR_STAT 4
#define VEK_POP_ERR_LIST 5
#define VEK_POP_ERR_TOP 6 // neither TOP nor RETR gave the headers

// SMTP progress steps and failures. A reply text passed with WM_VEKSMTP_ERROR stays valid until
// the next vekSMTPSetMessage or vekSMTPClean on the context.
#define VEK_SMTP_STEP_MAIL 0 // the send started, and again when MAIL FROM is sent
#define VEK_SMTP_STEP_RCPT 1
#define VEK_SMTP_STEP_DATA 2
#define VEK_SMTP_STEP_TEXT 3
#define VEK_SMTP_STEP_DONE 6 // the server accepted the message
#define VEK_SMTP_ERR_NETWORK 1
#define VEK_SMTP_ERR_GREETING 2 // greeting, EHLO and HELO
#define VEK_SMTP_ERR_SENDER 3
#define VEK_SMTP_ERR_RECIPIENT 4
#define VEK_SMTP_ERR_DATA 5 // DATA, or the message itself refused
#define VEK_SMTP_ERR_LOGIN 6 // AUTH refused

// Attachment kinds: kind 1 goes Base64-encoded, kinds 0 and 2 uuencoded.
#define VEK_SMTP_UUENCODE 0
#define VEK_SMTP_BASE64 1
#define VEK_SMTP_UUENCODE_END 2

// Milliseconds a conversation waits for the server before it gives up.
#define VEK_MAIL_TIMEOUT 60000

// The tag every POP3 account carries (the lParam of its progress messages).
#define VEK_POP_TAG 10

#ifdef __cplusplus
extern "C" {
#endif

// The caller's POP3 context.
typedef struct VEK_POP {
    HWND hOwner;
    PVEK_LIST pAccounts; // VEK_POP_ACCOUNT records; created by the first vekPOPAddAccount
} VEK_POP, *PVEK_POP;

// One mailbox (52 bytes on a 32-bit build; pointers are pointer-sized here, in the same order).
typedef struct VEK_POP_ACCOUNT {
    DWORD dwTag;          // VEK_POP_TAG
    HWND hCallback;       // hidden "PopCallback" window of the running check, or null
    HWND hOwner;
    PVEK_SOCKET pSock;    // socket of the running check, or null
    LPSTR szUser;
    LPSTR szPassword;
    LPSTR szHost;
    DWORD dwCurrent;      // index into pMessages of the message whose headers are awaited
    DWORD dwCount;        // messages, from the last STAT reply
    DWORD dwMailboxSize;  // size from the last STAT reply that led to a listing (0 at first)
    DWORD dwState;        // 0 greeting awaited ... 6 finished
    LPVOID pSession;      // the running check's reader and last reply text
    PVEK_LIST pMessages;  // VEK_POP_MESSAGE entries of the last listing
} VEK_POP_ACCOUNT, *PVEK_POP_ACCOUNT;

// One message of a listing (24 bytes on a 32-bit build). POP3 numbers hold only within one
// session, so each new listing replaces the entries of the one before; a check that finds the
// mailbox unchanged keeps them.
typedef struct VEK_POP_MESSAGE {
    DWORD dwNumber;
    DWORD bHeaders; // the header lines have been read
    LPSTR szFrom;   // copies, null until seen
    LPSTR szTo;
    LPSTR szSubject;
    LPSTR szDate;
} VEK_POP_MESSAGE, *PVEK_POP_MESSAGE;

// The caller's SMTP context: the first fourteen fields in the order of the 32-bit build, then the
// login and what the running send keeps.
typedef struct VEK_SMTP {
    HWND hOwner;
    HWND hCallback; // hidden "SmtpCallback" window of the running send, or null
    PVEK_SOCKET pSock;
    LPSTR szRecipient;
    LPSTR szSender;
    LPSTR szSubject;
    LPSTR szText; // the body, later each encoded attachment
    LPSTR szHost;
    PVEK_LIST pAttachments; // VEK_SMTP_FILE entries
    DWORD dwState;
    DWORD dwSent; // bytes of the current text already sent
    DWORD dwPart; // 0 the body, k the k-th attachment
    HINSTANCE hInstance;
    DWORD dwThreadID;
    LPSTR szUser;     // login for SMTP AUTH, or null
    LPSTR szPassword; // null: no AUTH even when the server offers it
    LPSTR szReply;    // the reply text of the last failure
} VEK_SMTP, *PVEK_SMTP;

typedef struct VEK_SMTP_FILE {
    DWORD dwKind; // VEK_SMTP_UUENCODE, VEK_SMTP_BASE64 or VEK_SMTP_UUENCODE_END
    LPSTR szPath;
} VEK_SMTP_FILE, *PVEK_SMTP_FILE;

BOOL vekPOPInit(PVEK_POP pPop, HWND hOwner);
// 0 without a context, or for a host, user or password holding a line break.
BOOL vekPOPAddAccount(LPCSTR szHost, LPCSTR szUser, LPCSTR szPassword, PVEK_POP pPop);
BOOL vekPOPCheckAccount(int nIndex, PVEK_POP pPop);
BOOL vekPOPTerminate(PVEK_POP pPop);

// 0 without a window, or for a sender, recipient or host holding a line break.
BOOL vekSMTPSetMessage(LPCSTR szSender, LPCSTR szRecipient, LPCSTR szSubject, LPCSTR szBody,
                       LPCSTR szHost, PVEK_SMTP pSmtp, HWND hOwner);
// The login offered when the server asks for AUTH; a null user logs in as the sender's address.
BOOL vekSMTPSetLogin(LPCSTR szUser, LPCSTR szPassword, PVEK_SMTP pSmtp);
BOOL vekSMTPAttachFile(LPCSTR szPath, int nKind, PVEK_SMTP pSmtp);
BOOL vekSMTPRemoveFile(int nIndex, PVEK_SMTP pSmtp);
BOOL vekSMTPSend(PVEK_SMTP pSmtp);
BOOL vekSMTPSendCancel(PVEK_SMTP pSmtp);
void vekSMTPClean(PVEK_SMTP pSmtp);

// The file's bytes as Base64 (60-character lines, each ending in a line feed) or as uuencoded
// lines (without the "begin" and "end" lines); free with vekFree. Null if the file cannot be read.
LPSTR vekEncodeBase64(LPCSTR szPath);
LPSTR vekEncodeUUEncode(LPCSTR szPath);

#ifdef __cplusplus
}
#endif
