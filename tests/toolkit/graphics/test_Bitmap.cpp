// Bitmaps: size, pixel formats, scan lines, copies, and the bitmap file format.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Graphics.h"
#include "TestSupport.h"
#include "support_pixels.h"

using testsupport::TempDir;

namespace {

// Assembles a little-endian 32-bit value from the four bytes starting at at, as the bitmap file
// header stores it; for example, bytes 36 00 00 00 give 54.
std::uint32_t U32(const std::string& s, std::size_t at) {
  // The cast through unsigned char keeps a byte such as 0xFF from sign-extending into the upper
  // bits of the result.
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// A bitmap whose every pixel differs: the round trips below would notice a swapped channel,
// a flipped row or a shifted column.
std::unique_ptr<TBitmap> Patterned(int w, int h, TPixelFormat f) {
  // Starting from white and then painting the pattern gives every pixel a set colour whatever the
  // requested format.
  auto b = gt::WhiteBitmap(w, h, f);
  gt::PaintPattern(*b);
  return b;
}

TEST(Bitmap, NewBitmapIsEmptyAndResizingKeepsPixels) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  b.SetWidth(4);
  EXPECT_TRUE(b.Empty());
  b.SetHeight(3);
  EXPECT_FALSE(b.Empty());
  // A 4 x 3 bitmap, sized in two steps, comes up fully white: 12 pixels.
  EXPECT_EQ(gt::Count(b, clWhite), 12);
  b.Canvas()->SetPixel(3, 2, clRed);
  // Growing keeps the pixel at 3,2 and fills the new area, such as 5,4, with white.
  b.SetSize(6, 5);
  EXPECT_EQ(b.Canvas()->GetPixel(3, 2), clRed);
  EXPECT_EQ(b.Canvas()->GetPixel(5, 4), clWhite);
  // Shrinking to 2 x 2 drops column 3 and row 2, so growing back to 4 x 3 finds white there, not
  // the earlier red.
  b.SetSize(2, 2);
  b.SetSize(4, 3);
  EXPECT_EQ(b.Canvas()->GetPixel(3, 2), clWhite);  // cut off, not kept aside
  // A negative width leaves the bitmap with width 0 rather than failing.
  b.SetSize(-5, 3);
  EXPECT_EQ(b.Width(), 0);
}

TEST(Bitmap, CanvasFollowsResizing) {
  TBitmap b(2, 2);
  TCanvas* cv = b.Canvas();
  b.SetSize(10, 10);
  // The canvas object survives the resize, so a pointer taken before it still draws on the resized
  // pixels.
  EXPECT_EQ(b.Canvas(), cv);
  cv->Brush()->SetColor(clRed);
  cv->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(gt::Count(b, clRed), 100);
}

TEST(Bitmap, ScanLineBytesAreBlueGreenRed) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    SCOPED_TRACE(int(f));
    auto b = gt::WhiteBitmap(5, 3, f);
    // Bytes per pixel in a scan line: 3 for 24 bits, 4 for 32 bits.
    int bpp = f == pf24bit ? 3 : 4;
    b->Canvas()->SetPixel(1, 2, RGB(0x11, 0x22, 0x33));
    auto* row = static_cast<unsigned char*>(b->ScanLine(2));
    // RGB(0x11, 0x22, 0x33) is stored blue first: 0x33, then 0x22, then 0x11.
    EXPECT_EQ(row[bpp * 1 + 0], 0x33);
    EXPECT_EQ(row[bpp * 1 + 1], 0x22);
    EXPECT_EQ(row[bpp * 1 + 2], 0x11);
    // Writing through the scan line shows on the canvas.
    row[bpp * 4 + 0] = 0xAA;
    row[bpp * 4 + 1] = 0xBB;
    row[bpp * 4 + 2] = 0xCC;
    EXPECT_EQ(b->Canvas()->GetPixel(4, 2), RGB(0xCC, 0xBB, 0xAA));
    // Rows run top down, each padded to a multiple of four bytes.
    auto* r0 = static_cast<unsigned char*>(b->ScanLine(0));
    auto* r1 = static_cast<unsigned char*>(b->ScanLine(1));
    // With 5 pixels, 24 bits take 15 bytes, padded to 16; 32 bits take 20, already a multiple of
    // four. A positive difference means row 1 follows row 0 in memory.
    EXPECT_EQ(r1 - r0, f == pf24bit ? 16 : 20);
  }
}

TEST(Bitmap, ScanLineOutsideRaises) {
  TBitmap b(3, 3);
  // Valid rows run from 0 to Height - 1, so 3 is one past the end; an empty bitmap has no row 0.
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  TBitmap empty;
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, AlphaByteIsIgnored) {
  auto b = gt::WhiteBitmap(2, 1, pf32bit);
  auto* row = static_cast<unsigned char*>(b->ScanLine(0));
  row[0] = 1;
  row[1] = 2;
  row[2] = 3;
  row[3] = 0;  // fourth byte zero, as some code writes it
  // A zero fourth byte must neither hide the pixel nor tint it, whether it is read back or drawn
  // onto another bitmap.
  EXPECT_EQ(b->Canvas()->GetPixel(0, 0), RGB(3, 2, 1));
  auto d = gt::WhiteBitmap(2, 1);
  d->Canvas()->Draw(0, 0, b.get());
  EXPECT_EQ(d->Canvas()->GetPixel(0, 0), RGB(3, 2, 1));
}

TEST(Bitmap, PixelFormatChangeKeepsPixels) {
  auto b = Patterned(7, 5, pf32bit);
  auto before = gt::Pixels(*b);
  b->SetPixelFormat(pf24bit);
  EXPECT_EQ(b->PixelFormat(), pf24bit);
  // Converting to 24 bits and back to 32 must give the same colours at every pixel, so no channel
  // is lost or reordered.
  EXPECT_EQ(gt::Pixels(*b), before);
  b->SetPixelFormat(pf32bit);
  EXPECT_EQ(gt::Pixels(*b), before);
}

TEST(Bitmap, AssignCopiesSizeAndPixelsIndependently) {
  auto a = Patterned(6, 4, pf24bit);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 4);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  // Assign copies the size, the format and every pixel.
  EXPECT_EQ(gt::Pixels(b), gt::Pixels(*a));
  b.Canvas()->SetPixel(0, 0, clRed);
  static_cast<unsigned char*>(b.ScanLine(1))[0] = 0x5A;
  // Writes on the copy, through the canvas and through a scan line, must not reach the source, so
  // the two bitmaps share no pixel memory.
  EXPECT_NE(a->Canvas()->GetPixel(0, 0), clRed);
  EXPECT_NE(static_cast<unsigned char*>(a->ScanLine(1))[0], 0x5A);
  // Assigning null empties the bitmap; assigning an unrelated object such as a pen throws
  // EAssignError.
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  TPen pen;
  EXPECT_THROW(b.Assign(&pen), EAssignError);
}

TEST(Bitmap, AViewOfAPartDrawsThereInItsOwnCoordinatesAndNoFurther) {
  struct Case {
    TPixelFormat format;
    TRect part;
    bool shown;  // the part lies inside the source
  };
  // The last three parts are not shown: 8..13 runs past the 12-pixel width, -1 starts left of it,
  // and 4..4 has no width. Each must leave the view empty and the source unchanged.
  for (const Case k : {Case{pf32bit, {3, 2, 9, 6}, true}, Case{pf24bit, {1, 1, 4, 7}, true},
                       Case{pf32bit, {0, 0, 12, 8}, true}, Case{pf32bit, {8, 2, 13, 6}, false},
                       Case{pf32bit, {-1, 0, 4, 4}, false}, Case{pf24bit, {4, 4, 4, 6}, false}}) {
    const std::string at = "part " + std::to_string(k.part.Left) + "," +
                           std::to_string(k.part.Top) + " format " + std::to_string(k.format);
    auto source = Patterned(12, 8, k.format);
    const std::vector<TColor> before = gt::Pixels(*source);
    TBitmap view;
    view.ViewPart(source.get(), k.part);
    if (!k.shown) {
      EXPECT_TRUE(view.Empty()) << at;
      EXPECT_EQ(gt::Pixels(*source), before) << at;
      continue;
    }
    const int w = k.part.Right - k.part.Left, h = k.part.Bottom - k.part.Top;
    ASSERT_EQ(view.Width(), w) << at;
    ASSERT_EQ(view.Height(), h) << at;
    // The view's pixel 1,1 is the source's pixel at Left + 1, Top + 1.
    EXPECT_EQ(view.Canvas()->GetPixel(1, 1),
              source->Canvas()->GetPixel(k.part.Left + 1, k.part.Top + 1))
        << at;
    // A rectangle over the view and beyond it fills the part alone, in the view's coordinates.
    view.Canvas()->Brush()->SetColor(clRed);
    // The rectangle reaches 5 pixels beyond the view on every side, so it tests that drawing stops
    // at the view's edges and does not spill into the rest of the source.
    view.Canvas()->FillRect(TRect{-5, -5, w + 5, h + 5});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside =
            x >= k.part.Left && x < k.part.Right && y >= k.part.Top && y < k.part.Bottom;
        // Pixels lists the source row by row, so the pixel at x,y is at index y * 12 + x.
        const TColor expected = inside ? clRed : before[static_cast<size_t>(y * 12 + x)];
        ASSERT_EQ(source->Canvas()->GetPixel(x, y), expected) << at << " pixel " << x << "," << y;
      }
    // Resized, it holds pixels of its own again.
    view.SetSize(2, 2);
    view.Canvas()->SetPixel(0, 0, clBlue);
    EXPECT_EQ(source->Canvas()->GetPixel(k.part.Left, k.part.Top), clRed) << at;
  }
}

// ---- bitmap files ------------------------------------------------------------------------
TEST(BitmapFile, PNGPictureReadsBackPixelForPixel) {
  TempDir dir;
  auto a = Patterned(7, 5, pf32bit);
  ASSERT_TRUE(SaveBitmapAsPNG(a.get(), "pic.png"));
  const std::string bytes = testsupport::ReadFileBytes("pic.png");
  TBitmap b;
  b.LoadFromBytes(bytes.data(), bytes.size());
  // The PNG loader may pick another pixel format; setting 32 bits first lets the colours be
  // compared with the 32-bit source.
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(gt::Pixels(b), gt::Pixels(*a));
  TBitmap empty;
  // Saving a PNG reports failure by returning false, both for an empty bitmap and for a folder
  // that does not exist.
  EXPECT_FALSE(SaveBitmapAsPNG(&empty, "empty.png"));
  EXPECT_FALSE(SaveBitmapAsPNG(a.get(), "no/such/folder/pic.png"));
}

TEST(BitmapFile, RoundTripKeepsEveryPixel) {
  TempDir dir;
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    SCOPED_TRACE(int(f));
    auto a = Patterned(7, 5, f);  // odd width: padded rows
    a->SaveToFile("pic.bmp");
    TBitmap b;
    b.LoadFromFile("pic.bmp");
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 5);
    // The file keeps the bit depth, so a loaded bitmap comes back in the format it was saved in.
    EXPECT_EQ(b.PixelFormat(), f);
    EXPECT_EQ(gt::Pixels(b), gt::Pixels(*a));
  }
}

TEST(BitmapFile, HeaderAndBottomUpRows) {
  TempDir dir;
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    SCOPED_TRACE(int(f));
    auto a = gt::WhiteBitmap(3, 2, f);
    a->Canvas()->SetPixel(0, 1, RGB(1, 2, 3));  // bottom-left: the first pixel in the file
    a->Canvas()->SetPixel(0, 0, RGB(4, 5, 6));
    a->SaveToFile("h.bmp");
    std::string s = dir.read("h.bmp");
    int bpp = f == pf24bit ? 24 : 32;
    // Three pixels take 9 bytes at 24 bits, padded to 12, and exactly 12 at 32 bits, so both
    // strides are 12.
    std::size_t stride = f == pf24bit ? 12 : 12;
    // 54 header bytes (14 for the file header and 40 for the info header), then 2 rows of stride
    // bytes each.
    ASSERT_EQ(s.size(), 54 + 2 * stride);
    EXPECT_EQ(s.substr(0, 2), "BM");
    // Offsets read: 2 holds the file size, 10 where the pixels start, 14 the info header size, 18
    // the width, 22 the height, 28 the bit count in its low 16 bits, and 30 the compression, where
    // 0 means none.
    EXPECT_EQ(U32(s, 2), s.size());
    EXPECT_EQ(U32(s, 10), 54u);
    EXPECT_EQ(U32(s, 14), 40u);
    EXPECT_EQ(U32(s, 18), 3u);
    EXPECT_EQ(U32(s, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(U32(s, 28) & 0xFFFF, static_cast<std::uint32_t>(bpp));
    EXPECT_EQ(U32(s, 30), 0u);
    // The first stored pixel is the bottom-left one, RGB(1, 2, 3), written blue first as 3, 2, 1.
    EXPECT_EQ(static_cast<unsigned char>(s[54]), 3);
    EXPECT_EQ(static_cast<unsigned char>(s[55]), 2);
    EXPECT_EQ(static_cast<unsigned char>(s[56]), 1);
    // The second stored row is the top row; its first pixel is RGB(4, 5, 6), so its blue byte is
    // 6.
    EXPECT_EQ(static_cast<unsigned char>(s[54 + stride]), 6);
  }
}

TEST(BitmapFile, StreamRoundTripReadsOnlyItsOwnBytes) {
  auto a = Patterned(5, 4, pf24bit);
  TMemoryStream ms;
  a->SaveToStream(ms);
  // The position after saving marks where the bitmap ends; the trailer written after it must not
  // be read by LoadFromStream.
  Int64 end = ms.Position();
  ms.WriteString("trailer");
  ms.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(ms);
  EXPECT_EQ(ms.Position(), end);
  EXPECT_EQ(gt::Pixels(b), gt::Pixels(*a));
}

// Hand-made files in the forms other programs write: top-down rows, 8-bit palettes, 16-bit
// pixels.
std::string BmpFile(int w, int h, int bpp, const std::string& palette, const std::string& rows,
                    std::uint32_t compression = 0, const std::string& masks = "") {
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto u16 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  // The pixels start after 54 header bytes, then any colour masks, then the palette.
  std::uint32_t off = 54 + static_cast<std::uint32_t>(masks.size() + palette.size());
  // File header: the signature, the total size, a reserved zero and the pixel offset.
  std::string s = "BM" + u32(off + static_cast<std::uint32_t>(rows.size())) + u32(0) + u32(off);
  // Info header: its size 40, width, height, 1 plane, bit count, compression, image size, two zero
  // resolutions, the colour count (4 bytes per palette entry) and zero important colours.
  s += u32(40) + u32(static_cast<std::uint32_t>(w)) + u32(static_cast<std::uint32_t>(h)) + u16(1) +
       u16(static_cast<std::uint32_t>(bpp)) + u32(compression) +
       u32(static_cast<std::uint32_t>(rows.size())) + u32(0) + u32(0) +
       u32(static_cast<std::uint32_t>(palette.size() / 4)) + u32(0);
  return s + masks + palette + rows;
}

TEST(BitmapFile, ReadsPaletteTopDownAndSixteenBitFiles) {
  // 8-bit, two colours, 2 x 2, top-down (negative height).
  std::string pal =
      std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);  // red, blue
  // Each 2-pixel, 8-bit row is padded to 4 bytes. With negative height the first stored row is the
  // top: indices 0,1 give red and blue, and the second row 1,1 gives blue and blue.
  std::string rows = std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x01\x00\x00", 4);
  TBitmap b;
  std::string f = BmpFile(2, -2, 8, pal, rows);
  b.LoadFromBytes(f.data(), f.size());
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), clBlue);
  EXPECT_EQ(b.Canvas()->GetPixel(0, 1), clBlue);
  // The same with the colour count left at 0 although only two entries are stored.
  f[46] = f[47] = f[48] = f[49] = 0;
  b.LoadFromBytes(f.data(), f.size());
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), clBlue);
  // 1-bit, 3 x 1.
  std::string pal1 = std::string("\x00\x00\x00\x00", 4) + std::string("\xFF\xFF\xFF\x00", 4);
  // 0xA0 is 1010 0000; the top three bits give indices 1, 0, 1, that is white, black, white.
  f = BmpFile(3, 1, 1, pal1, std::string("\xA0\x00\x00\x00", 4));
  b.LoadFromBytes(f.data(), f.size());
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), clWhite);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), clBlack);
  EXPECT_EQ(b.Canvas()->GetPixel(2, 0), clWhite);
  // 16-bit 5-6-5 bit fields: pure red, pure green.
  std::string masks = std::string("\x00\xF8\x00\x00", 4) + std::string("\xE0\x07\x00\x00", 4) +
                      std::string("\x1F\x00\x00\x00", 4);
  // Compression 3 means the masks choose the channels: 0xF800 is red, 0x07E0 green and 0x001F
  // blue. The stored pixels 0xF800 and 0x07E0 are full red and full green, that is clRed and
  // clLime.
  f = BmpFile(2, 1, 16, "", std::string("\x00\xF8\xE0\x07", 4), 3, masks);
  b.LoadFromBytes(f.data(), f.size());
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), clLime);
}

TEST(BitmapFile, DamagedFilesRaiseAndLeaveTheBitmapAlone) {
  auto good = Patterned(4, 4, pf24bit);
  TMemoryStream ms;
  good->SaveToStream(ms);
  std::string bytes(ms.Memory(), static_cast<std::size_t>(ms.Size()));
  auto huge = bytes;
  // Bytes 18 to 21 hold the width, which becomes 0x7FFFFFFF.
  huge[18] = '\xFF';
  huge[19] = '\xFF';
  huge[20] = '\xFF';
  huge[21] = '\x7F';  // width 2^31-1
  auto zeroWidth = bytes;
  zeroWidth[18] = zeroWidth[19] = zeroWidth[20] = zeroWidth[21] = 0;
  auto rle = bytes;
  // Byte 30 is the compression field, so 1 asks for a run-length coding.
  rle[30] = 1;
  auto badDepth = bytes;
  // Byte 28 is the bit count; 7 bits per pixel is not a depth the reader accepts.
  badDepth[28] = 7;
  const std::pair<const char*, std::string> cases[] = {
      {"truncated pixels", bytes.substr(0, bytes.size() - 5)},
      {"truncated header", bytes.substr(0, 20)},
      {"not a bitmap", "GIF89a......................................................"},
      {"huge width", huge},
      {"zero width", zeroWidth},
      {"compressed", rle},
      {"odd depth", badDepth},
      {"empty", ""},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    TBitmap b(2, 2);
    b.Canvas()->SetPixel(0, 0, clRed);
    // Each damaged input throws EInvalidGraphic, and the 2 x 2 bitmap with its red corner must
    // come out as it went in.
    EXPECT_THROW(b.LoadFromBytes(data.data(), data.size()), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Canvas()->GetPixel(0, 0), clRed);
  }
}

TEST(BitmapFile, MissingFileAndEmptyBitmap) {
  TempDir dir;
  TBitmap b;
  // A missing file throws EFOpenError. Saving an empty bitmap throws EInvalidGraphicOperation, and
  // saving into a missing folder throws EFCreateError.
  EXPECT_THROW(b.LoadFromFile("nothere.bmp"), EFOpenError);
  EXPECT_THROW(b.SaveToFile("empty.bmp"), EInvalidGraphicOperation);
  b.SetSize(2, 2);
  EXPECT_THROW(b.SaveToFile("no/such/folder/x.bmp"), EFCreateError);
}

// A bitmap makes its pixels only when they are first used. Whoever took the canvas before
// sizing it (a chart wires its axes to its bitmap's canvas at once) must still draw on the
// sized bitmap, and every way into the pixels must find them white.
TEST(Bitmap, PixelsMadeOnFirstUseAreWhiteWhereverTheyAreReached) {
  // Each way reaches the pixels of a bitmap that has not used them yet and returns a colour that
  // must be white.
  const std::pair<const char*, std::function<TColor(TBitmap&)>> ways[] = {
      {"canvas taken before sizing",
       [](TBitmap& b) {
         TCanvas* c = b.Canvas();
         b.SetSize(5, 4);
         c->SetPixel(1, 1, clRed);
         return c->GetPixel(4, 3);
       }},
      {"scan line",
       [](TBitmap& b) {
         b.SetSize(5, 4);
         const auto* row = static_cast<const Byte*>(b.ScanLine(3));
         // Bytes 12 to 14 are blue, green and red of pixel 4 at 24 bits and of pixel 3 at 32 bits;
         // in an all-white bitmap either must be white.
         return RGB(row[14], row[13], row[12]);
       }},
      {"drawn on another canvas",
       [](TBitmap& b) {
         b.SetSize(5, 4);
         auto target = gt::WhiteBitmap(6, 6);
         target->Canvas()->Brush()->SetColor(clBlue);
         target->Canvas()->FillRect(Rect(0, 0, 6, 6));
         // The target is blue first, so a source whose pixels were not made white would leave blue
         // or another colour at 4,3.
         target->Canvas()->Draw(0, 0, &b);
         return target->Canvas()->GetPixel(4, 3);
       }},
      {"copied, then read",
       [](TBitmap& b) {
         b.SetSize(5, 4);
         TBitmap copy;
         copy.Assign(&b);
         return copy.Canvas()->GetPixel(4, 3);
       }},
      {"resized twice before use",
       [](TBitmap& b) {
         b.SetSize(2, 2);
         b.SetSize(5, 4);
         return b.Canvas()->GetPixel(4, 3);
       }},
      {"the transparent colour", [](TBitmap& b) {
         b.SetSize(5, 4);
         // The transparent colour is taken from the bitmap's pixels, so reading it must also
         // create them white.
         return b.TransparentColor();
       }}};
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    for (const auto& [way, read] : ways) {
      SCOPED_TRACE(std::string(way) + (f == pf24bit ? ", 24 bits" : ", 32 bits"));
      TBitmap b;
      // The format is set before the size, and each check also confirms that the format and the
      // 5-pixel width survive the pixels being made.
      b.SetPixelFormat(f);
      EXPECT_EQ(read(b), clWhite);
      EXPECT_EQ(b.Width(), 5);
      EXPECT_EQ(b.PixelFormat(), f);
    }
  }
  // Drawing through a canvas taken before sizing reaches the bitmap's own pixels.
  TBitmap b;
  TCanvas* c = b.Canvas();
  b.SetSize(3, 3);
  c->SetPixel(2, 2, clRed);
  EXPECT_EQ(b.Canvas()->GetPixel(2, 2), clRed);
  // Of the 3 x 3 = 9 pixels, one is red and the other 8 stay white.
  EXPECT_EQ(gt::Count(b, clWhite), 8);
}

}  // namespace
