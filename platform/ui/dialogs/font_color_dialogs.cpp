// ChooseFont and ChooseColor: the request from the caller's structure, the answer written back
// as a LOGFONT in pixels (at 96 dots per inch) with its point size, or as a colour.
#include "ui/dialogs/common_dialog_policy.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::dialogs {
namespace {

constexpr int kDotsPerInch = 96;

// Converts pixel height at 96 dpi to tenths of a point. For example, lfHeight -16 gives 16 * 720 /
// 96 = 120, which is 12 pt. A zero height means 10 pt.
int pointTenthsOf(const LOGFONT& font) {
    int height = std::abs(static_cast<int>(font.lfHeight));
    return height ? MulDiv(height, 720, kDotsPerInch) : 100;
}

CommonDialogRequest fontRequest(const CHOOSEFONT& cf) {
    CommonDialogRequest request;
    request.kind = DialogKind::Font;
    request.owner = cf.hwndOwner;
    request.title = "Font";
    request.effects = (cf.Flags & CF_EFFECTS) != 0;
    request.color = cf.rgbColors;
    // Without CF_INITTOLOGFONTSTRUCT the caller's LOGFONT is not read, and the request keeps its
    // default face and size.
    if (cf.Flags & CF_INITTOLOGFONTSTRUCT) {
        request.fontFace = cf.lpLogFont->lfFaceName;
        request.pointTenths = pointTenthsOf(*cf.lpLogFont);
        // Weights from FW_BOLD (700) up count as bold; semibold does not.
        request.bold = cf.lpLogFont->lfWeight >= FW_BOLD;
        request.italic = cf.lpLogFont->lfItalic != 0;
    }
    return request;
}

} // namespace
} // namespace platform::dialogs

using namespace platform::dialogs;

BOOL WINAPI ChooseFont(LPCHOOSEFONT cf) {
    setCommonDialogError(0);
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONT)) {
        setCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cf->lpLogFont) {
        setCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        setCommonDialogError(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    CommonDialogRequest request = fontRequest(*cf);
    CommonDialogAnswer answer = askCommonDialog(request);
    if (!answer.ok) return FALSE;
    // Rounded to whole points for the limit check. For example, 125 tenths becomes (125 + 5) / 10
    // = 13.
    int points = (answer.pointTenths + 5) / 10;
    if ((cf->Flags & CF_LIMITSIZE) && (points < cf->nSizeMin || points > cf->nSizeMax)) {
        // The dialog refuses such a size and says why.
        char text[64];
        snprintf(text, sizeof text, "Size must be between %d and %d points.", cf->nSizeMin,
                 cf->nSizeMax);
        MessageBox(cf->hwndOwner, text, request.title.c_str(), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    LOGFONT& font = *cf->lpLogFont;
    // Back to pixels as a negative character height. For example, 120 tenths gives -MulDiv(120,
    // 96, 720) = -16.
    font.lfHeight = -MulDiv(answer.pointTenths, kDotsPerInch, 720);
    font.lfWidth = 0;
    font.lfWeight = answer.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = answer.italic ? 1 : 0;
    // Underline, strikeout and colour are written only when the caller asked for effects;
    // otherwise the caller's values stay as they were.
    if (cf->Flags & CF_EFFECTS) {
        font.lfUnderline = answer.underline ? 1 : 0;
        font.lfStrikeOut = answer.strikeOut ? 1 : 0;
        cf->rgbColors = answer.color;
    }
    snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", answer.fontFace.c_str());
    cf->iPointSize = answer.pointTenths;
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (answer.bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                      (answer.italic ? ITALIC_FONTTYPE : 0));
    return TRUE;
}

BOOL WINAPI ChooseColor(LPCHOOSECOLOR cc) {
    setCommonDialogError(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLOR)) {
        setCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cc->lpCustColors) {
        setCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    CommonDialogRequest request;
    request.kind = DialogKind::Color;
    request.owner = cc->hwndOwner;
    request.title = "Color";
    // Without CC_RGBINIT the dialog starts from black. The custom colours array must be present
    // but is not passed on.
    request.color = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
    CommonDialogAnswer answer = askCommonDialog(request);
    if (!answer.ok) return FALSE;
    cc->rgbResult = answer.color;
    return TRUE;
}
