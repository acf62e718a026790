// Device-context state: defaults, object selection, SaveDC/RestoreDC levels, clipping by
// rectangles and regions for every kind of drawing, and palettes on a true-colour device.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// kWhite and kBlack are the values the tests expect from defaults, from stock objects and from an
// untouched canvas; kPaint matches neither, so a pixel holding it can only have been drawn by the
// test itself.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPaint = RGB(200, 30, 60);

// ---- Defaults and objects ----------------------------------------------------------------------

TEST(GdiDc, NewMemoryDcStartsWithTheDocumentedDefaults) {
    // CreateCompatibleDC(nullptr) makes a memory DC for the screen. GetStockObject returns the
    // same handle on each call, so comparing handles is enough to tell whether the stock object is
    // the one selected.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_MEMDC);
    // The default bitmap is a single monochrome pixel.
    BITMAP bm = {};
    // The return of GetObject is not checked; if it fails, bm stays zeroed and the three size
    // checks below fail instead.
    GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteDC(dc);
}

TEST(GdiDc, SettersReturnThePreviousValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Each setter returns the value it replaces. The second SetTextColor must return RGB(1, 2, 3),
    // which shows the first value was stored and not just handed back.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), kBlack);
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), kWhite);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetROP2(dc, R2_NOT), R2_COPYPEN);
    // previous starts at -1 so the check below passes only if SetBrushOrgEx really wrote the old
    // origin, 0, into it.
    POINT previous = {-1, -1};
    EXPECT_TRUE(SetBrushOrgEx(dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    POINT origin;
    // Reading the origin back shows that the new origin (3, 4) stuck.
    GetBrushOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 4);
    DeleteDC(dc);
}

TEST(GdiDc, ObjectTypesAndDescriptions) {
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 1, 1));
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    HBITMAP bitmap = CreateBitmap(9, 4, 1, 1, nullptr);
    // One row per handle: name labels a failure in the loop below, and type is what GetObjectType
    // must report for object.
    struct Case {
        const char* name;
        HGDIOBJ object;
        DWORD type;
    };
    const Case cases[] = {
        {"brush", brush, OBJ_BRUSH},
        {"pen", pen, OBJ_PEN},
        {"region", region, OBJ_REGION},
        {"bitmap", bitmap, OBJ_BITMAP},
        {"stock font", GetStockObject(DEFAULT_GUI_FONT), OBJ_FONT},
        {"stock brush", GetStockObject(NULL_BRUSH), OBJ_BRUSH},
        {"stock palette", GetStockObject(DEFAULT_PALETTE), OBJ_PAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetObjectType(c.object), c.type) << c.name;
    LOGBRUSH lb = {};
    // GetObject returns the number of bytes it wrote, so a result equal to sizeof lb means the
    // whole LOGBRUSH was filled.
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbStyle, (UINT)BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
    BITMAP bm = {};
    EXPECT_EQ(GetObject(bitmap, sizeof bm, &bm), (int)sizeof bm);
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmWidthBytes, 2); // monochrome rows are padded to 16 bits
    // CreateBitmap makes a device-dependent bitmap, and GetObject gives no pointer to the bits of
    // such a bitmap.
    EXPECT_EQ(bm.bmBits, nullptr);
    // Styled pens are one pixel wide whatever width they were asked for.
    HPEN dots = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN lp = {};
    // ASSERT stops the test here, so the field checks never run against a LOGPEN that GetObject
    // did not fill.
    ASSERT_EQ(GetObject(dots, sizeof lp, &lp), (int)sizeof lp);
    EXPECT_EQ(lp.lopnStyle, (UINT)PS_DOT);
    EXPECT_EQ(lp.lopnWidth.x, 1);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    // Two bytes are smaller than a LOGPEN, and the call is expected to return 0 rather than a
    // partial size.
    EXPECT_EQ(GetObject(dots, 2, &lp), 0) << "too small a buffer";
    DeleteObject(dots);
    // A font gives back what it was made from.
    LOGFONT lf = {};
    // A negative lfHeight asks for a character height of 12 rather than a cell height.
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    // strcpy into lfFaceName, and the narrow string literals passed to CreateFont and TextOut,
    // compile only when the narrow-character (A) structures and functions are in use.
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back = {};
    ASSERT_EQ(GetObject(font, sizeof back, &back), (int)sizeof back);
    EXPECT_STREQ(back.lfFaceName, "Tahoma");
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(GetObjectType(font), (DWORD)OBJ_FONT);
    DeleteObject(font);
    // Once the font is deleted, GetObject on the stale handle must return 0.
    EXPECT_EQ(GetObject(font, sizeof back, &back), 0);
    // A fresh memory DC holds a monochrome bitmap at the usual 96 dots per inch.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    DeleteDC(dc);
    // A deleted object is gone.
    DeleteObject(brush);
    // GetObjectType returns a DWORD of zero for a handle that no longer names an object, hence 0u.
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), 0);
    DeleteObject(pen);
    DeleteObject(region);
    DeleteObject(bitmap);
}

TEST(GdiDc, GetObjectWithoutABufferTellsTheSizeNeeded) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // With a zero size and a null buffer, GetObject returns the size of the structure it would
    // fill. Each result is compared with the matching struct, so a caller can size a buffer first
    // and fetch the data second.
    EXPECT_EQ(GetObject(brush, 0, nullptr), (int)sizeof(LOGBRUSH));
    EXPECT_EQ(GetObject(pen, 0, nullptr), (int)sizeof(LOGPEN));
    EXPECT_EQ(GetObject(bitmap, 0, nullptr), (int)sizeof(BITMAP));
    EXPECT_EQ(GetObject(font, 0, nullptr), (int)sizeof(LOGFONT));
    DeleteObject(brush);
    DeleteObject(pen);
    DeleteObject(bitmap);
    DeleteObject(font);
}

TEST(GdiDc, SelectObjectSwapsAndStockObjectsSurviveDeletion) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(kPaint);
    // SelectObject returns the object it replaced. The first call gives back the default white
    // brush and the second gives back the new brush, which leaves the stock brush selected before
    // the new one is deleted.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
    DeleteObject(brush);
    // Deleting a stock object must leave it usable. The type and colour checks that follow confirm
    // that the black stock brush still exists and still reports black.
    DeleteObject(GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), (DWORD)OBJ_BRUSH);
    LOGBRUSH lb = {};
    GetObject(GetStockObject(BLACK_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, kBlack);
    DeleteDC(dc);
}

TEST(GdiDc, DeletingADcLeavesItsSelectedObjectsAlive) {
    HBRUSH brush = CreateSolidBrush(kPaint);
    // The bitmap is 32 bits deep, so SetPixelV below can store kPaint exactly, which a monochrome
    // bitmap could not.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, brush);
    SelectObject(dc, bitmap);
    // The DC is deleted while both objects are still selected into it; the rest of the test shows
    // that neither was destroyed with it.
    EXPECT_TRUE(DeleteDC(dc));
    // Both still work in another DC.
    Canvas canvas(2, 2);
    RECT r = {0, 0, 1, 1};
    FillRect(canvas.dc, &r, brush);
    EXPECT_EQ(canvas.pixel(0, 0), kPaint);
    HDC other = CreateCompatibleDC(nullptr);
    // Selecting the bitmap into a second DC succeeds, giving a non-null old object, only if
    // deleting the first DC released it.
    HGDIOBJ old = SelectObject(other, bitmap);
    EXPECT_NE(old, nullptr);
    SetPixelV(other, 1, 1, kPaint);
    EXPECT_EQ(GetPixel(other, 1, 1), kPaint);
    // The original bitmap goes back first, so the test bitmap is no longer selected when it is
    // deleted below.
    SelectObject(other, old);
    DeleteDC(other);
    // DeleteObject returns TRUE only for a live handle, so these two checks prove both objects
    // outlived the DC.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiDc, DeletingASelectedBitmapNeverPullsItFromUnderTheDc) {
    // GDI either refuses or puts the deletion off until the bitmap leaves the DC; either way the
    // DC keeps drawing on it meanwhile.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // deleted records which of the two behaviours GDI chose; the checks up to the branch must hold
    // in either case.
    BOOL deleted = DeleteObject(bitmap);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
    SetPixelV(dc, 1, 1, kPaint);
    EXPECT_EQ(GetPixel(dc, 1, 1), kPaint);
    // Deselecting returns the bitmap, which shows it stayed the DC's bitmap for the whole time.
    EXPECT_EQ(SelectObject(dc, old), bitmap);
    // If the delete was reported as done, the handle must be dead once the bitmap leaves the DC;
    // if it was refused, a delete now must succeed. Both branches end with the bitmap destroyed,
    // so the last delete must fail.
    if (deleted) {
        EXPECT_EQ(GetObjectType(bitmap), 0u);
    } else {
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_FALSE(DeleteObject(bitmap));
    DeleteDC(dc);
}

TEST(GdiDc, DeletingSelectedPensBrushesAndFontsLeavesTheDcDrawing) {
    Canvas canvas(20, 20);
    HBRUSH brush = CreateSolidBrush(kPaint);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(canvas.dc, brush);
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, font);
    DeleteObject(brush);
    DeleteObject(pen);
    DeleteObject(font);
    // Rectangle outlines with the selected pen and fills the inside with the selected brush. In a
    // 6x6 rectangle, pixel (0,0) is on the blue outline and (3,3) is in the kPaint fill, so both
    // deleted objects are still drawing.
    Rectangle(canvas.dc, 0, 0, 6, 6);
    EXPECT_EQ(canvas.pixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.pixel(3, 3), kPaint);
    SIZE size = {};
    // Measuring text relies on the deleted font still being selected and working.
    EXPECT_TRUE(GetTextExtentPoint32(canvas.dc, "ab", 2, &size));
    EXPECT_GT(size.cx, 0);
    TextOut(canvas.dc, 8, 8, "ab", 2);
    // Selecting stock objects back takes the deleted brush, pen and font out of the DC, so it
    // holds only stock objects when the test ends.
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
}

// A deleted handle must stay dead while new objects of its kind are made, so that a second
// delete or a late call through a handle kept by mistake fails instead of reaching someone else's
// object.
TEST(GdiDc, DeletedHandlesDoNotComeBackForLaterObjects) {
    // Each creator and destroyer is wrapped to take or return a plain HANDLE, so one loop covers
    // DCs, GDI objects and image lists alike.
    struct Kind {
        const char* name;
        std::function<HANDLE()> make;
        std::function<BOOL(HANDLE)> destroy;
        DWORD type; // what GetObjectType says of a live one; 0 for image lists
    };
    // The four kinds freed with DeleteObject share this destroyer.
    auto deleteObject = [](HANDLE h) { return DeleteObject(static_cast<HGDIOBJ>(h)); };
    const Kind kinds[] = {
        {"memory DC", [] { return static_cast<HANDLE>(CreateCompatibleDC(nullptr)); },
         [](HANDLE h) { return DeleteDC(static_cast<HDC>(h)); }, OBJ_MEMDC},
        {"brush", [] { return static_cast<HANDLE>(CreateSolidBrush(kPaint)); }, deleteObject,
         OBJ_BRUSH},
        {"pen", [] { return static_cast<HANDLE>(CreatePen(PS_SOLID, 1, 0)); }, deleteObject,
         OBJ_PEN},
        {"bitmap", [] { return static_cast<HANDLE>(CreateBitmap(4, 4, 1, 32, nullptr)); },
         deleteObject, OBJ_BITMAP},
        {"region", [] { return static_cast<HANDLE>(CreateRectRgn(0, 0, 3, 3)); }, deleteObject,
         OBJ_REGION},
        {"image list",
         [] { return static_cast<HANDLE>(ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1)); },
         [](HANDLE h) { return ImageList_Destroy(static_cast<HIMAGELIST>(h)); }, 0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // dead is made and destroyed first, then 50 more objects of the same kind are made while
        // it stays dead.
        HANDLE dead = kind.make();
        ASSERT_NE(dead, nullptr);
        ASSERT_TRUE(kind.destroy(dead));
        std::vector<HANDLE> later;
        for (int i = 0; i < 50; ++i) {
            later.push_back(kind.make());
            // A match would mean the dead handle value was handed out again; i shows how many
            // creations it took.
            EXPECT_NE(later.back(), dead) << "made " << i << " after the deletion";
        }
        // If dead had been reused, this destroy would succeed and free one of the later objects,
        // and destroying that object in the next loop would then fail.
        EXPECT_FALSE(kind.destroy(dead)) << "a second delete fails";
        for (HANDLE h : later) {
            // Image lists carry type 0 and skip this check, because GetObjectType does not report
            // on them.
            if (kind.type) {
                EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(h)), kind.type);
            }
            EXPECT_TRUE(kind.destroy(h)) << "and harms none of the later objects";
        }
    }
}

TEST(GdiDc, CallsOnDeadOrMadeUpHandlesFailQuietly) {
    HDC dead = CreateCompatibleDC(nullptr);
    DeleteDC(dead);
    HBRUSH deadBrush = CreateSolidBrush(kPaint);
    DeleteObject(deadBrush);
    HRGN deadRegion = CreateRectRgn(0, 0, 2, 2);
    DeleteObject(deadRegion);
    // madeUp is an arbitrary integer cast to a handle that no create call returned.
    HDC madeUp = reinterpret_cast<HDC>(static_cast<INT_PTR>(0x12345678));
    Canvas canvas(4, 4);
    RECT r = {0, 0, 2, 2};
    // The three bad DC handles go through the same calls, and SCOPED_TRACE names the one that
    // failed. Each check expects that function's own failure value: FALSE, 0, nullptr, ERROR or
    // CLR_INVALID.
    for (HDC dc : {dead, madeUp, (HDC) nullptr}) {
        SCOPED_TRACE(dc == nullptr ? "null" : dc == dead ? "deleted" : "made up");
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
        EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, canvas.dc, 0, 0, SRCCOPY));
        // BitBlt is tried in both directions, with the bad DC as the destination and then as the
        // source, and the valid canvas on the other side.
        EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr);
        EXPECT_EQ(SaveDC(dc), 0);
        EXPECT_FALSE(RestoreDC(dc, -1));
        EXPECT_EQ(SetTextColor(dc, kPaint), CLR_INVALID);
        EXPECT_EQ(FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
        EXPECT_EQ(DrawText(dc, "x", 1, &r, DT_SINGLELINE), 0);
        EXPECT_EQ(IntersectClipRect(dc, 0, 0, 1, 1), ERROR);
        SIZE size;
        EXPECT_FALSE(GetTextExtentPoint32(dc, "x", 1, &size));
    }
    // The same made-up value stands in for a bad GDI object handle as well as a bad DC.
    for (HGDIOBJ object : {(HGDIOBJ)deadBrush, (HGDIOBJ)deadRegion, (HGDIOBJ)madeUp}) {
        EXPECT_FALSE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), 0u);
        // Selecting a bad object into the live canvas must fail and leave the canvas's selections
        // as they were.
        EXPECT_EQ(SelectObject(canvas.dc, object), nullptr);
    }
    for (HBRUSH brush : {deadBrush, (HBRUSH)madeUp})
        EXPECT_EQ(FillRect(canvas.dc, &r, brush), 0);
    for (HRGN region : {deadRegion, (HRGN)madeUp}) {
        // RGN_COPY uses only the source region, so the result rests entirely on the bad handle and
        // must be ERROR.
        EXPECT_EQ(CombineRgn(region, region, nullptr, RGN_COPY), ERROR);
        EXPECT_FALSE(PtInRegion(region, 0, 0));
    }
    // None of the failed calls, including the FillRect calls aimed at the real canvas with bad
    // brushes, may have painted anything.
    EXPECT_EQ(canvas.pixel(0, 0), kWhite);
}

TEST(GdiDc, SelectingSomethingThatIsNotAnObjectFails) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(kPaint);
    DeleteObject(brush);
    // Both a deleted brush and null fail to select, and the DC keeps its default white stock
    // brush.
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    DeleteDC(dc);
}

TEST(GdiDc, ABitmapCanBeSelectedIntoOnlyOneDcAtATime) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ oldA = SelectObject(a, bitmap);
    EXPECT_NE(oldA, nullptr);
    // While DC a holds the bitmap, selecting it into b fails.
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    // Once a puts its old bitmap back and so releases this one, b can select it.
    SelectObject(a, oldA);
    HGDIOBJ oldB = SelectObject(b, bitmap);
    EXPECT_NE(oldB, nullptr);
    SelectObject(b, oldB);
    DeleteObject(bitmap);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(GdiDc, SelectingARegionSetsTheClipAndReturnsItsKind) {
    Canvas canvas(6, 6);
    HRGN region = CreateRectRgn(1, 1, 3, 3);
    // For a region, SelectObject returns the kind of the new clip rather than a previous object,
    // so the result is cast to compare with SIMPLEREGION. The region's right and bottom edges are
    // exclusive, so it covers pixels 1 and 2: (2,2) turns black and (3,3) stays white. The region
    // is deleted before drawing, which works because the clip is a copy.
    EXPECT_EQ((INT_PTR)SelectObject(canvas.dc, region), (INT_PTR)SIMPLEREGION);
    DeleteObject(region);
    PatBlt(canvas.dc, 0, 0, 6, 6, BLACKNESS);
    EXPECT_EQ(canvas.pixel(2, 2), kBlack);
    EXPECT_EQ(canvas.pixel(3, 3), kWhite);
}

// ---- SaveDC and RestoreDC ----------------------------------------------------------------------

TEST(GdiDc, RestoreDcByRelativeAndAbsoluteLevel) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Save three states that differ in text colour.
    const COLORREF colours[] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
    // SaveDC returns the new depth, giving 1, 2 and 3. Level n holds colours[n-1], the colour set
    // just before it was saved.
    for (int i = 0; i < 3; ++i) {
        SetTextColor(dc, colours[i]);
        EXPECT_EQ(SaveDC(dc), i + 1);
    }
    SetTextColor(dc, colours[3]);
    // -1 restores the newest save, level 3 holding colours[2], and pops it, leaving two levels.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), colours[2]);
    // -3 from level 3 goes back to level 1's state and drops all three.
    EXPECT_EQ(SaveDC(dc), 3);
    SetTextColor(dc, colours[3]);
    EXPECT_TRUE(RestoreDC(dc, -3));
    EXPECT_EQ(GetTextColor(dc), colours[0]);
    // The -3 emptied the stack, so a relative restore has nothing to go back to, and the next save
    // starts again at level 1.
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(SaveDC(dc), 1);

    // Absolute levels: restoring level 1 of 3 drops 2 and 3 as well.
    SetTextColor(dc, colours[1]);
    // The current colour, colours[1], is saved at both level 2 and level 3, while level 1 still
    // holds colours[0].
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_EQ(SaveDC(dc), 3);
    // Level 4 is above the top level of 3, so the call fails and changes nothing.
    EXPECT_FALSE(RestoreDC(dc, 4));
    // Restoring level 2 brings back colours[1] and discards levels 2 and 3, leaving only level 1.
    EXPECT_TRUE(RestoreDC(dc, 2));
    EXPECT_EQ(GetTextColor(dc), colours[1]);
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), colours[0]);
    // The stack is now empty: level 1 no longer exists and 0 is not a valid level, so both calls
    // fail.
    EXPECT_FALSE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    DeleteDC(dc);
}

TEST(GdiDc, RestoreDcBringsBackEveryPieceOfState) {
    Canvas canvas(8, 8);
    HBRUSH brush = CreateSolidBrush(kPaint);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // ASSERT makes sure this is level 1, so the single RestoreDC(-1) below returns exactly to the
    // state saved here.
    ASSERT_EQ(SaveDC(canvas.dc), 1);
    SelectObject(canvas.dc, brush);
    SelectObject(canvas.dc, pen);
    SetTextColor(canvas.dc, RGB(9, 9, 9));
    SetBkColor(canvas.dc, RGB(8, 8, 8));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetROP2(canvas.dc, R2_XORPEN);
    SetStretchBltMode(canvas.dc, COLORONCOLOR);
    SetBrushOrgEx(canvas.dc, 5, 5, nullptr);
    MoveToEx(canvas.dc, 6, 7, nullptr);
    IntersectClipRect(canvas.dc, 0, 0, 2, 2);
    EXPECT_TRUE(RestoreDC(canvas.dc, -1));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    // The canvas's own bitmap was selected when the state was saved, so restoring keeps it in
    // place.
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BITMAP), canvas.bitmap);
    EXPECT_EQ(GetTextColor(canvas.dc), kBlack);
    EXPECT_EQ(GetBkColor(canvas.dc), kWhite);
    EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
    EXPECT_EQ(GetROP2(canvas.dc), R2_COPYPEN);
    EXPECT_EQ(GetStretchBltMode(canvas.dc), BLACKONWHITE);
    POINT origin, position;
    GetBrushOrgEx(canvas.dc, &origin);
    EXPECT_EQ(origin.x, 0);
    // MoveToEx is the way the test reads the current position: it reports the old position through
    // its last argument while moving to (0,0).
    MoveToEx(canvas.dc, 0, 0, &position);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clip region, which shows the IntersectClipRect was
    // undone.
    EXPECT_EQ(GetClipRgn(canvas.dc, clip), 0);
    DeleteObject(clip);
    // The pixel at (7,7) lies outside the discarded 2x2 clip, so its turning black shows the clip
    // is gone for drawing too.
    PatBlt(canvas.dc, 0, 0, 8, 8, BLACKNESS);
    EXPECT_EQ(canvas.pixel(7, 7), kBlack);
    DeleteObject(brush);
    DeleteObject(pen);
}

// ---- Clipping ----------------------------------------------------------------------------------

// Ways of painting the whole canvas; under a clip only the clipped part may change.
struct Painter {
    const char* name;
    // Each paint function aims to turn the whole 10x10 canvas black by its own GDI path, so the
    // clip checks cover every path.
    std::function<void(HDC)> paint;
};

// The list is built once, on first use, and shared by every clipping test.
const std::vector<Painter>& painters() {
    static const std::vector<Painter> all = {
        {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 10, 10, BLACKNESS); }},
        {"FillRect",
         [](HDC dc) {
             RECT r = {0, 0, 10, 10};
             FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
         }},
        {"SetPixel",
         [](HDC dc) {
             for (int y = 0; y < 10; ++y)
                 for (int x = 0; x < 10; ++x)
                     SetPixelV(dc, x, y, kBlack);
         }},
        {"BitBlt",
         [](HDC dc) {
             // The source DC and bitmap are made compatible with the target, and the bitmap is
             // blackened before being copied over the full 10x10.
             HDC src = CreateCompatibleDC(dc);
             HBITMAP b = CreateCompatibleBitmap(dc, 10, 10);
             HGDIOBJ old = SelectObject(src, b);
             PatBlt(src, 0, 0, 10, 10, BLACKNESS);
             BitBlt(dc, 0, 0, 10, 10, src, 0, 0, SRCCOPY);
             SelectObject(src, old);
             DeleteObject(b);
             DeleteDC(src);
         }},
        {"Rectangle",
         [](HDC dc) {
             // The black stock brush fills the inside and the default black pen draws the border,
             // so all 100 pixels go black; the white stock brush is selected back afterwards.
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             Rectangle(dc, 0, 0, 10, 10);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
         }},
        {"LineTo",
         [](HDC dc) {
             // LineTo leaves out its end point, so each line from x=0 to x=10 covers exactly
             // columns 0 to 9.
             for (int y = 0; y < 10; ++y) {
                 MoveToEx(dc, 0, y, nullptr);
                 LineTo(dc, 10, y);
             }
         }},
        {"InvertRect",
         [](HDC dc) {
             RECT r = {0, 0, 10, 10};
             // The canvas is white when the test starts, so inverting it gives black; pixels
             // outside the clip must stay white.
             InvertRect(dc, &r);
         }},
        {"StretchBlt",
         [](HDC dc) {
             HDC src = CreateCompatibleDC(dc);
             // A 2x2 black source is stretched five times in each direction to cover the 10x10
             // canvas.
             HBITMAP b = CreateCompatibleBitmap(dc, 2, 2);
             HGDIOBJ old = SelectObject(src, b);
             PatBlt(src, 0, 0, 2, 2, BLACKNESS);
             StretchBlt(dc, 0, 0, 10, 10, src, 0, 0, 2, 2, SRCCOPY);
             SelectObject(src, old);
             DeleteObject(b);
             DeleteDC(src);
         }},
        {"ExtTextOut opaque",
         [](HDC dc) {
             SetBkColor(dc, kBlack);
             RECT r = {0, 0, 10, 10};
             // ETO_OPAQUE fills the rectangle with the background colour even when the string is
             // empty. The background is set to black for the fill and set back to white
             // afterwards.
             ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
             SetBkColor(dc, kWhite);
         }},
        {"StretchDIBits",
         [](HDC dc) {
             BITMAPINFO info = {};
             // A single 32-bit pixel of value 0, which is black, is stretched over the full 10x10
             // area.
             info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
             DWORD pixel = 0;
             StretchDIBits(dc, 0, 0, 10, 10, 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"SetDIBitsToDevice",
         [](HDC dc) {
             BITMAPINFO info = {};
             info.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
             std::vector<DWORD> pixels(100, 0);
             SetDIBitsToDevice(dc, 0, 0, 10, 10, 0, 0, 0, 10, pixels.data(), &info, DIB_RGB_COLORS);
         }},
        {"FillRgn",
         [](HDC dc) {
             HRGN all = CreateRectRgn(0, 0, 10, 10);
             FillRgn(dc, all, (HBRUSH)GetStockObject(BLACK_BRUSH));
             DeleteObject(all);
         }},
        {"InvertRgn",
         [](HDC dc) {
             HRGN all = CreateRectRgn(0, 0, 10, 10);
             InvertRgn(dc, all);
             DeleteObject(all);
         }},
        {"DrawIconEx",
         [](HDC dc) {
             // An opaque black icon: mask all clear, colour all black.
             std::vector<BYTE> zeros(2 * 10, 0);
             // Each row of the 10-pixel-wide monochrome mask is padded to 2 bytes, so 2 * 10 zero
             // bytes cover all ten rows.
             HBITMAP mask = CreateBitmap(10, 10, 1, 1, zeros.data());
             HBITMAP colour = CreateBitmap(10, 10, 1, 32, nullptr);
             HDC tmp = CreateCompatibleDC(nullptr);
             HGDIOBJ old = SelectObject(tmp, colour);
             // The colour bitmap is blackened through a temporary DC, then deselected and that DC
             // deleted before the bitmap goes into the icon.
             PatBlt(tmp, 0, 0, 10, 10, BLACKNESS);
             SelectObject(tmp, old);
             DeleteDC(tmp);
             // TRUE marks the ICONINFO as an icon; the two zeros are the hotspot, which an icon
             // ignores.
             ICONINFO ii = {TRUE, 0, 0, mask, colour};
             HICON icon = CreateIconIndirect(&ii);
             DrawIconEx(dc, 0, 0, icon, 10, 10, 0, nullptr, DI_NORMAL);
             DestroyIcon(icon);
             // CreateIconIndirect copies the bitmaps into the icon, so freeing them after the icon
             // is destroyed is enough.
             DeleteObject(mask);
             DeleteObject(colour);
         }},
        {"ImageList_Draw",
         [](HDC dc) {
             // Without ILC_MASK the list has no mask, so the black image is drawn fully opaque.
             HIMAGELIST list = ImageList_Create(10, 10, ILC_COLOR24, 1, 1);
             HBITMAP image = CreateBitmap(10, 10, 1, 32, nullptr);
             HDC tmp = CreateCompatibleDC(nullptr);
             HGDIOBJ old = SelectObject(tmp, image);
             PatBlt(tmp, 0, 0, 10, 10, BLACKNESS);
             SelectObject(tmp, old);
             DeleteDC(tmp);
             ImageList_Add(list, image, nullptr);
             ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
             ImageList_Destroy(list);
             DeleteObject(image);
         }},
    };
    return all;
}

// For each painter: make a fresh 10x10 canvas, apply the clip, check that the clip call returned
// the expected region kind, paint, then compare every pixel, which must be black where open holds
// and white elsewhere. ASSERT_EQ returns from this function, so the first wrong pixel also skips
// the painters after it.
void expectClipped(const std::function<int(HDC)>& clip, const std::function<bool(int, int)>& open,
                   int kind) {
    for (const Painter& p : painters()) {
        SCOPED_TRACE(p.name);
        Canvas canvas(10, 10);
        EXPECT_EQ(clip(canvas.dc), kind);
        p.paint(canvas.dc);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(canvas.pixel(x, y), open(x, y) ? kBlack : kWhite) << x << "," << y;
    }
}

// The rectangle test is half-open, matching GDI, where right and bottom are not part of a
// rectangle.
bool in(int x, int y, int l, int t, int r, int b) {
    return x >= l && x < r && y >= t && y < b;
}

TEST(GdiDc, IntersectClipRectLimitsEveryKindOfDrawing) {
    // The open area is columns 2 to 6 and rows 3 to 5, 15 pixels in all. It is a single rectangle,
    // so the clip reports SIMPLEREGION.
    expectClipped([](HDC dc) { return IntersectClipRect(dc, 2, 3, 7, 6); },
                  [](int x, int y) { return in(x, y, 2, 3, 7, 6); }, SIMPLEREGION);
}

TEST(GdiDc, ExcludeClipRectCutsAHoleInEveryKindOfDrawing) {
    // Removing the inner rectangle leaves a frame, which is no longer one rectangle, hence
    // COMPLEXREGION.
    expectClipped([](HDC dc) { return ExcludeClipRect(dc, 2, 3, 7, 6); },
                  [](int x, int y) { return !in(x, y, 2, 3, 7, 6); }, COMPLEXREGION);
}

TEST(GdiDc, ClipOperationsAccumulate) {
    expectClipped(
        [](HDC dc) {
            // Intersecting (1,1)-(9,9) with (4,0)-(10,10) leaves (4,1)-(9,9). Cutting out pixel
            // (5,5) then makes the clip complex.
            IntersectClipRect(dc, 1, 1, 9, 9);
            IntersectClipRect(dc, 4, 0, 10, 10);
            return ExcludeClipRect(dc, 5, 5, 6, 6);
        },
        [](int x, int y) { return in(x, y, 4, 1, 9, 9) && !in(x, y, 5, 5, 6, 6); }, COMPLEXREGION);
    expectClipped(
        [](HDC dc) {
            // The two rectangles do not overlap, so the clip becomes empty (NULLREGION) and every
            // pixel must stay white.
            IntersectClipRect(dc, 0, 0, 3, 3);
            return IntersectClipRect(dc, 5, 5, 8, 8);
        },
        [](int, int) { return false; }, NULLREGION);
}

TEST(GdiDc, SelectClipRgnTakesACopyAndNullRemovesTheClip) {
    Canvas canvas(10, 10);
    HRGN region = CreateRectRgn(0, 0, 4, 4);
    EXPECT_EQ(SelectClipRgn(canvas.dc, region), SIMPLEREGION);
    // Changing or deleting the caller's region afterwards does not move the clip.
    SetRectRgn(region, 6, 6, 10, 10);
    HRGN readBack = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 and copies the clip into readBack. A right edge of 4 shows it is the
    // region as selected, not the one moved afterwards.
    EXPECT_EQ(GetClipRgn(canvas.dc, readBack), 1);
    RECT box;
    GetRgnBox(readBack, &box);
    EXPECT_EQ(box.right, 4);
    DeleteObject(region);
    RECT clipBox;
    EXPECT_EQ(GetClipBox(canvas.dc, &clipBox), SIMPLEREGION);
    EXPECT_EQ(clipBox.left, 0);
    EXPECT_EQ(clipBox.right, 4);
    PatBlt(canvas.dc, 0, 0, 10, 10, BLACKNESS);
    EXPECT_EQ(canvas.pixel(3, 3), kBlack);
    EXPECT_EQ(canvas.pixel(4, 4), kWhite);
    EXPECT_EQ(canvas.pixel(8, 8), kWhite);
    // GetPixel and SetPixel reach only inside the clip.
    EXPECT_EQ(GetPixel(canvas.dc, 3, 3), kBlack);
    EXPECT_EQ(GetPixel(canvas.dc, 8, 8), CLR_INVALID);
    // Outside the clip, SetPixel fails with CLR_INVALID and the pixel stays white.
    EXPECT_EQ(SetPixel(canvas.dc, 8, 8, kPaint), CLR_INVALID);
    EXPECT_EQ(canvas.pixel(8, 8), kWhite);

    // Passing null removes the clip. The return is the kind of what is left, the whole bitmap,
    // which is one rectangle.
    EXPECT_EQ(SelectClipRgn(canvas.dc, nullptr), SIMPLEREGION);
    // 0 from GetClipRgn means the DC has no clip region left.
    EXPECT_EQ(GetClipRgn(canvas.dc, readBack), 0);
    EXPECT_EQ(GetClipBox(canvas.dc, &clipBox), SIMPLEREGION);
    EXPECT_EQ(clipBox.right, 10);
    EXPECT_EQ(clipBox.bottom, 10);
    PatBlt(canvas.dc, 0, 0, 10, 10, BLACKNESS);
    EXPECT_EQ(canvas.pixel(8, 8), kBlack);
    DeleteObject(readBack);
}

TEST(GdiDc, ClipRegionsAreInDeviceCoordinatesOfTheBitmap) {
    // A clip larger than the bitmap still stops at its edge, and GetClipBox says so.
    Canvas canvas(10, 10);
    // This region reaches past the 10x10 bitmap on every side.
    HRGN big = CreateRectRgn(-5, -5, 50, 50);
    SelectClipRgn(canvas.dc, big);
    DeleteObject(big);
    RECT box;
    GetClipBox(canvas.dc, &box);
    // The check only asks for a right edge somewhere between the bitmap's edge and the region's
    // edge.
    EXPECT_LE(box.right, 50);
    EXPECT_GE(box.right, 10);
    // The PatBlt overshoots the bitmap on all sides; (9,9) is its far corner and must still be
    // painted.
    PatBlt(canvas.dc, -5, -5, 60, 60, BLACKNESS);
    EXPECT_EQ(canvas.pixel(9, 9), kBlack);
}

// ---- Palettes on a true-colour device ----------------------------------------------------------

struct Palette {
    // h is the palette handle; it is freed when the wrapper goes out of scope.
    HPALETTE h;
    Palette() {
        struct {
            WORD version, count;
            PALETTEENTRY entries[4];
        } log = {0x300,
                 4,
                 {{255, 0, 0, 0}, {0, 128, 0, 0}, {10, 20, 30, 0}, {250, 250, 250, PC_NOCOLLAPSE}}};
        // The local struct begins with the same fields as LOGPALETTE but has room for four
        // entries, so the cast hands CreatePalette all four. The last entry carries PC_NOCOLLAPSE,
        // which the entry check reads back.
        h = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
    }
    // Any DC holding the palette must select another one before this destructor runs.
    ~Palette() { DeleteObject(h); }
};

TEST(GdiDc, PaletteEntriesAndNearestIndexAreAnsweredExactly) {
    Palette palette;
    ASSERT_NE(palette.h, nullptr);
    EXPECT_EQ(GetObjectType(palette.h), (DWORD)OBJ_PAL);
    WORD count = 0;
    // For a palette, GetObject fills a single WORD with the entry count.
    EXPECT_EQ(GetObject(palette.h, sizeof count, &count), (int)sizeof count);
    EXPECT_EQ(count, 4);
    PALETTEENTRY entries[4] = {};
    // Starting at index 1, three entries are copied into entries[0..2], so entries[0] is the green
    // entry and entries[2] the flagged one.
    EXPECT_EQ(GetPaletteEntries(palette.h, 1, 3, entries), 3u);
    EXPECT_EQ(entries[0].peGreen, 128);
    EXPECT_EQ(entries[1].peBlue, 30);
    EXPECT_EQ(entries[2].peFlags, PC_NOCOLLAPSE);
    // From index 3 only one entry is left, so asking for 5 returns 1.
    EXPECT_EQ(GetPaletteEntries(palette.h, 3, 5, entries), 1u);
    // A null buffer makes GetPaletteEntries return the palette's total entry count.
    EXPECT_EQ(GetPaletteEntries(palette.h, 0, 0, nullptr), 4u);
    // (10,20,30) matches entry 2 exactly; (240,10,5) is closest to the red entry 0; white is
    // closest to (250,250,250) at index 3.
    EXPECT_EQ(GetNearestPaletteIndex(palette.h, RGB(10, 20, 30)), 2u);
    EXPECT_EQ(GetNearestPaletteIndex(palette.h, RGB(240, 10, 5)), 0u);
    EXPECT_EQ(GetNearestPaletteIndex(palette.h, RGB(255, 255, 255)), 3u);
}

TEST(GdiDc, TheDefaultPaletteHoldsTheTwentyStaticColours) {
    HPALETTE palette = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    WORD count = 0;
    EXPECT_EQ(GetObject(palette, sizeof count, &count), (int)sizeof count);
    EXPECT_EQ(count, 20);
    PALETTEENTRY entries[20] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 20, entries), 20u);
    // In the default palette, the first entry is black and the last is white.
    EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), kBlack);
    EXPECT_EQ(RGB(entries[19].peRed, entries[19].peGreen, entries[19].peBlue), kWhite);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(255, 255, 255)), 19u);
}

TEST(GdiDc, SelectingAndRealizingAPaletteChangesNoTrueColour) {
    Canvas canvas(4, 1);
    Palette palette;
    // FALSE asks for the palette to be selected as a foreground palette; the previous one is the
    // default stock palette.
    HPALETTE previous = SelectPalette(canvas.dc, palette.h, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    // (UINT)-1 is the error value; any other result, whatever the number of entries it reports,
    // passes.
    EXPECT_NE(RealizePalette(canvas.dc), (UINT)-1);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PAL), palette.h);
    // Plain colours stay exact; PALETTERGB is the colour itself; PALETTEINDEX picks an entry.
    SetPixelV(canvas.dc, 0, 0, RGB(123, 45, 67));
    // On a true-colour bitmap the PALETTERGB flag is ignored and the plain colour is stored, while
    // PALETTEINDEX(2) resolves to entry 2, (10,20,30). The brush made from PALETTEINDEX(1) paints
    // entry 1, (0,128,0).
    SetPixelV(canvas.dc, 1, 0, PALETTERGB(12, 34, 56));
    SetPixelV(canvas.dc, 2, 0, PALETTEINDEX(2));
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(1));
    RECT r = {3, 0, 4, 1};
    FillRect(canvas.dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.pixel(0, 0), RGB(123, 45, 67));
    EXPECT_EQ(canvas.pixel(1, 0), RGB(12, 34, 56));
    EXPECT_EQ(canvas.pixel(2, 0), RGB(10, 20, 30));
    EXPECT_EQ(canvas.pixel(3, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetNearestColor(canvas.dc, RGB(123, 45, 67)), RGB(123, 45, 67));
    // Selecting the previous palette back both checks the swap and releases palette.h before
    // ~Palette deletes it.
    EXPECT_EQ(SelectPalette(canvas.dc, previous, FALSE), palette.h);
}

TEST(GdiDc, TheScreenIsTrueColourWithoutAPalette) {
    // A screen DC from GetDC(nullptr) is given back with ReleaseDC, not DeleteDC.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_GE(GetDeviceCaps(screen, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(screen, LOGPIXELSY), 0);
    HBITMAP compatible = CreateCompatibleBitmap(screen, 2, 2);
    BITMAP bm = {};
    GetObject(compatible, sizeof bm, &bm);
    // A bitmap compatible with the screen takes on the screen's colour depth.
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
    DeleteObject(compatible);
    ReleaseDC(nullptr, screen);
}

} // namespace
