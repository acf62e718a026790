/* Rich edit 1.0 ("riched32.dll", window class "RichEdit"): the messages, notifications and
   records the suite uses, at Windows' numbers and layouts. */
#ifndef VEK_RICHEDIT_H
#define VEK_RICHEDIT_H

#include <windows.h>

#define RICHEDIT_CLASSA "RichEdit"
#define RICHEDIT_CLASS10A "RICHEDIT"
#define RICHEDIT_CLASS RICHEDIT_CLASSA

/* Messages beyond the edit control's. */
#define EM_CANPASTE (WM_USER + 50)
/* Each rich edit message is numbered WM_USER plus an offset, running without gaps from 50
   (EM_CANPASTE) to 79 (EM_FINDTEXTEX). */
#define EM_DISPLAYBAND (WM_USER + 51)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETOLEINTERFACE (WM_USER + 60)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_FINDWORDBREAK (WM_USER + 76)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_FINDTEXTEX (WM_USER + 79)

/* Notifications (WM_NOTIFY codes). */
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_DROPFILES 0x0703
#define EN_PROTECTED 0x0704
#define EN_CORRECTTEXT 0x0705
#define EN_STOPNOUNDO 0x0706
#define EN_IMECHANGE 0x0707
#define EN_SAVECLIPBOARD 0x0708
#define EN_OLEOPFAILED 0x0709

/* EM_SETEVENTMASK */
#define ENM_NONE 0x00000000
/* ENM_ bits are ORed into the mask given to EM_SETEVENTMASK; the low word covers the plain edit
   notifications and the high word covers the rich edit ones. */
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_PROTECTED 0x00200000
#define ENM_CORRECTTEXT 0x00400000
#define ENM_IMECHANGE 0x00800000

/* Styles of its own. */
#define ES_SAVESEL 0x00008000
#define ES_SUNKEN 0x00004000
#define ES_DISABLENOSCROLL 0x00002000
#define ES_SELECTIONBAR 0x01000000

/* EM_SETOPTIONS */
#define ECOOP_SET 0x0001
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004
#define ECO_AUTOWORDSELECTION 0x00000001
#define ECO_AUTOVSCROLL 0x00000040
#define ECO_AUTOHSCROLL 0x00000080
#define ECO_NOHIDESEL 0x00000100
#define ECO_READONLY 0x00000800
#define ECO_WANTRETURN 0x00001000
#define ECO_SAVESEL 0x00008000
#define ECO_SELECTIONBAR 0x01000000
#define ECO_VERTICAL 0x00400000

/* CHARFORMAT */
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_SIZE 0x80000000
#define CFM_COLOR 0x40000000
#define CFM_FACE 0x20000000
#define CFM_OFFSET 0x10000000
#define CFM_CHARSET 0x08000000
/* CFM_COLOR is a mask bit rather than an effect, yet it is counted among the effects here, so
   CFM_EFFECTS also selects the text colour. */
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK)
#define CFM_ALL (CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET)

#define CFE_BOLD 0x0001
#define CFE_ITALIC 0x0002
#define CFE_UNDERLINE 0x0004
#define CFE_STRIKEOUT 0x0008
#define CFE_PROTECTED 0x0010
#define CFE_LINK 0x0020
/* CFE_AUTOCOLOR has the same value as CFM_COLOR: set in dwEffects, it asks for the default text
   colour in place of crTextColor. */
#define CFE_AUTOCOLOR 0x40000000

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

#define LF_FACESIZE_RE 32

/* dwMask says which of the following fields are meaningful. The fields add up to 4*6 + 1 + 1 + 32
   = 58 bytes, and alignment pads the struct to the 60 bytes checked at the end. */
typedef struct _charformat {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    /* Height and offset are in twips (1/1440 inch), so 12 points is 240. */
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE_RE];
} CHARFORMAT, CHARFORMATA;

/* PARAFORMAT */
#define MAX_TAB_STOPS 32
#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
#define PFM_NUMBERING 0x00000020
/* PFM_OFFSETINDENT takes dxStartIndent as a change to the current start indent rather than an
   absolute value. */
#define PFM_OFFSETINDENT 0x80000000
#define PFA_LEFT 0x0001
#define PFA_RIGHT 0x0002
#define PFA_CENTER 0x0003
#define PFN_BULLET 0x0001

/* The layout has no padding: 4+4+2+2 + 3*4 + 2+2 + 32*4 = 156 bytes, as checked at the end. */
typedef struct _paraformat {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wReserved;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
} PARAFORMAT;

/* The range runs from cpMin up to, but not including, cpMax; cpMin 0 with cpMax -1 stands for all
   the text. */
typedef struct _charrange {
    LONG cpMin;
    LONG cpMax;
} CHARRANGE;

typedef struct _textrange {
    CHARRANGE chrg;
    LPSTR lpstrText;
} TEXTRANGE, TEXTRANGEA;

typedef struct _findtext {
    CHARRANGE chrg;
    LPCSTR lpstrText;
} FINDTEXT, FINDTEXTA;

typedef struct _findtextex {
    CHARRANGE chrg;
    LPCSTR lpstrText;
    /* chrgText receives the range of the text that was found. */
    CHARRANGE chrgText;
} FINDTEXTEX, FINDTEXTEXA;

#ifndef FR_DOWN
#define FR_DOWN 0x00000001
#define FR_WHOLEWORD 0x00000002
#define FR_MATCHCASE 0x00000004
#endif

/* Streams */
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_RTFNOOBJS 0x0003
#define SF_TEXTIZED 0x0004
/* SFF_ flags are ORed onto an SF_ format; for example, SF_RTF | SFF_SELECTION streams only the
   selection as RTF. */
#define SFF_SELECTION 0x8000
#define SFF_PLAINRTF 0x4000

/* The control calls this repeatedly with dwCookie as given, a buffer and its size cb, and the
   callback stores the bytes it actually moved in *pcb. A nonzero return stops the stream and lands
   in dwError. */
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

typedef struct _editstream {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

/* Notification records */
typedef struct _msgfilter {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
} MSGFILTER;

/* Sent before protected text would change: msg, wParam and lParam are the message that would
   change it and chrg is the range affected. */
typedef struct _enprotected {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
} ENPROTECTED;

#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
#define SEL_MULTICHAR 0x0004
#define SEL_MULTIOBJECT 0x0008

/* seltyp is SEL_EMPTY or an OR of the SEL_ bits above. */
typedef struct _selchange {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
} SELCHANGE;

/* rc is the size the control asks for so that all of its content fits. */
typedef struct _reqresize {
    NMHDR nmhdr;
    RECT rc;
} REQRESIZE;

#ifndef VEK_HAVE_POINTL
#define VEK_HAVE_POINTL
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;
#endif

#ifdef __cplusplus
/* These checks keep both records at the byte sizes Windows callers put in cbSize. */
static_assert(sizeof(CHARFORMAT) == 60, "CHARFORMAT is 60 bytes");
static_assert(sizeof(PARAFORMAT) == 156, "PARAFORMAT is 156 bytes");
#else
_Static_assert(sizeof(CHARFORMAT) == 60, "CHARFORMAT is 60 bytes");
_Static_assert(sizeof(PARAFORMAT) == 156, "PARAFORMAT is 156 bytes");
#endif

#endif
