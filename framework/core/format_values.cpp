// Texts for sizes, durations, file times and colours.
#include "vekutil.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kOut = 64; // every text below fits; see vekutil.h

// "1234567" -> "1,234,567".
void groupThousands(const char* digits, char* out) {
    // A comma goes before each digit that has a multiple of three digits after it: for seven
    // digits, before indices 1 and 4.
    size_t length = strlen(digits);
    for (size_t i = 0; i < length; i++) {
        if (i > 0 && (length - i) % 3 == 0)
            *out++ = ',';
        *out++ = digits[i];
    }
    *out = '\0';
}

void formatLargeSize(DWORD value, LPSTR out, BOOL fraction, BOOL exact, BOOL kilo) {
    // Not exact means kilobytes; kilo shifts every unit up one. For 3,000,000 with fraction and
    // neither flag, d is 2929.69 KB, above 1024, so the text is "2.86MB".
    double d = exact ? (double)value : value / 1024.0;
    if (fraction) {
        if (d <= 1024.0)
            snprintf(out, kOut, kilo ? "%.2fMB" : "%.2fKB", d);
        else
            snprintf(out, kOut, kilo ? "%.2fGB" : "%.2fMB", d / 1024.0);
        return;
    }
    char digits[32];
    char grouped[48];
    // Rounded to whole units: 5000 not exact gives d 4.88 and then "5KB".
    snprintf(digits, sizeof digits, "%.0f", d);
    groupThousands(digits, grouped);
    snprintf(out, kOut, exact ? "%s bytes" : "%sKB", grouped);
}

int hexDigit(char c) {
    // Only the length is checked: other characters give whatever their codes make of them.
    if (c < 'A')
        return c - '0';
    return toupper((unsigned char)c) - 'A' + 10;
}

// "FF" gives 15 * 16 + 15 = 255.
int hexPair(const char* pair) { return hexDigit(pair[0]) * 16 + hexDigit(pair[1]); }

} // namespace

LPSTR vekFormatFileSize(DWORD dwValue, LPSTR szOut, BOOL bFraction, BOOL bExact, BOOL bKilo) {
    if (!szOut)
        return NULL;
    // Without bExact, values under 1024 never reach formatLargeSize: in plain mode any of them
    // reads as "1KB", with fraction as bytes, with kilo as that many KB.
    if (!bExact && dwValue == 0)
        snprintf(szOut, kOut, "%s", bKilo ? "0KB" : bFraction ? "0 bytes" : "0KB");
    else if (!bExact && dwValue < 1024)
        snprintf(szOut, kOut, bKilo ? "%luKB" : bFraction ? "%lu bytes" : "1KB",
                 (unsigned long)dwValue);
    else
        formatLargeSize(dwValue, szOut, bFraction, bExact, bKilo);
    return szOut;
}

LPSTR vekFormatTicks(DWORD dwTicks, LPSTR szOut, BOOL bClock) {
    if (!szOut)
        return NULL;
    unsigned long seconds = dwTicks / 1000;
    unsigned long minutes = seconds / 60;
    unsigned long hours = minutes / 60;
    unsigned long days = hours / 24;
    unsigned long h = hours % 24, m = minutes % 60, s = seconds % 60;
    // The clock shows total hours, not hours of the day: 90,000,000 ticks give "25:00:00", but "1
    // Days, 1 Hours, 0 Minutes, 0 Seconds" otherwise.
    if (bClock)
        snprintf(szOut, kOut, "%.2lu:%.2lu:%.2lu", hours, m, s);
    else if (days > 0)
        snprintf(szOut, kOut, "%lu Days, %lu Hours, %lu Minutes, %lu Seconds", days, h, m, s);
    else if (h > 0)
        snprintf(szOut, kOut, "%lu Hours, %lu Minutes, %lu Seconds", h, m, s);
    else if (minutes > 0)
        snprintf(szOut, kOut, "%lu Minutes, %lu Seconds", m, s);
    else
        snprintf(szOut, kOut, "%lu Seconds", s);
    return szOut;
}

LPSTR vekFormatFileTime(DWORD dwLow, DWORD dwHigh, LPSTR szOut) {
    if (!szOut)
        return NULL;
    FILETIME utc = {dwLow, dwHigh};
    FILETIME local;
    SYSTEMTIME t;
    szOut[0] = '\0';
    // A time that cannot be converted leaves the empty text set above.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t))
        return szOut;
    // Hour 0 shows as 12 AM, hour 13 as 1 PM.
    unsigned hour12 = t.wHour % 12 == 0 ? 12u : t.wHour % 12u;
    snprintf(szOut, kOut, "%u/%u/%04u %u:%02u:%02u %s", t.wMonth, t.wDay, t.wYear, hour12,
             t.wMinute, t.wSecond, t.wHour < 12 ? "AM" : "PM");
    return szOut;
}

COLORREF vekHexToColorRef(LPCSTR szHex) {
    if (!szHex || strlen(szHex) != 6)
        return 0;
    int red = hexPair(szHex), green = hexPair(szHex + 2), blue = hexPair(szHex + 4);
    // The first pair lands in the lowest byte: "FF8000" gives 255 + 128 * 256 = 33023, red 255 and
    // green 128.
    return (COLORREF)(red + green * 256 + blue * 65536);
}
