// Pictures: JPEG and PNG decoding from memory and files, format detection, damaged data.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <jpeglib.h>

#include "Graphics.h"
#include "TestSupport.h"
#include "support_pixels.h"

using testsupport::TempDir;

namespace {

// Four flat 8 x 8 blocks (red, green, blue, white): JPEG keeps flat blocks nearly exact.
QImage Blocks() {
  QImage img(16, 16, QImage::Format_RGB32);
  const QRgb colors[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
  // Each pixel picks its colour from its block: (y / 8) * 2 + x / 8 gives 0 for the top left, 1
  // for the top right, 2 for the bottom left and 3 for the bottom right. So (12, 3) gives 0 * 2 +
  // 1 = 1, green, and (3, 12) gives 1 * 2 + 0 = 2, blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.setPixel(x, y, colors[(y / 8) * 2 + x / 8]);
  return img;
}

// Encodes through Qt into memory, so the tests need no files. A quality of -1 leaves Qt's default.
// A failed save is only reported, and the test goes on with whatever bytes were written, possibly
// none.
std::string Encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  bool ok = img.save(&buf, format, quality);
  EXPECT_TRUE(ok) << format;
  // Copies with an explicit length because encoded pictures contain zero bytes, which a C-string
  // copy would stop at.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Each channel is compared on its own and the tolerance is inclusive. For example (250, 5, 3) is
// near pure red with a tolerance of 12, because every difference is at most 5.
bool Near(TColor a, TColor b, int tol) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tol &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

// PNG is lossless, so exact equality is required. Distinct, asymmetric values such as (1, 2, 3)
// would show swapped red and blue channels or a transposed x and y.
TEST(Picture, PngDecodesExactly) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(1, 2, 3));
  img.setPixel(1, 0, qRgb(250, 128, 7));
  img.setPixel(2, 0, qRgb(0, 0, 0));
  img.setPixel(0, 1, qRgb(255, 255, 255));
  img.setPixel(1, 1, qRgb(10, 200, 30));
  img.setPixel(2, 1, qRgb(99, 98, 97));
  std::string png = Encode(img, "PNG");
  TPicture pic;
  pic.LoadFromBytes(png.data(), png.size());
  ASSERT_NE(pic.Graphic(), nullptr);
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_EQ(pic.Height(), 2);
  TBitmap* b = pic.Bitmap();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      QRgb q = img.pixel(x, y);
      EXPECT_EQ(b->Canvas()->GetPixel(x, y), RGB(qRed(q), qGreen(q), qBlue(q))) << x << "," << y;
    }
}

// Decodes PNGs stored as a palette, as grey and with 16 bits per channel, all from one gradient.
TEST(Picture, PngOtherPixelLayouts) {
  QImage base(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) base.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 50));
  const std::pair<const char*, QImage> cases[] = {
      {"palette", base.convertToFormat(QImage::Format_Indexed8)},
      {"grey", base.convertToFormat(QImage::Format_Grayscale8)},
      {"16 bits per channel", base.convertToFormat(QImage::Format_RGBX64)},
  };
  for (const auto& [name, img] : cases) {
    SCOPED_TRACE(name);
    std::string png = Encode(img, "PNG");
    TBitmap b;
    b.LoadFromBytes(png.data(), png.size());
    ASSERT_EQ(b.Width(), 5);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // The expected colour comes from the converted image, not from base, because the grey and
        // palette conversions change colours. The tolerance of 1 covers rounding when 16-bit
        // channels are reduced to 8 bits.
        QRgb q = img.pixel(x, y);
        EXPECT_TRUE(Near(b.Canvas()->GetPixel(x, y), RGB(qRed(q), qGreen(q), qBlue(q)), 1))
            << x << "," << y;
      }
  }
}

// See-through pixels are blended onto the button face colour rather than onto black. The fully
// transparent pixel must come out as the face itself, and the opaque pixel must come out
// unchanged.
TEST(Picture, PngSeeThroughPixelsLieOnTheButtonFace) {
  QImage img(3, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(0, 0, 0, 0));
  img.setPixel(1, 0, qRgba(10, 20, 30, 255));
  img.setPixel(2, 0, qRgba(0, 0, 0, 128));
  std::string png = Encode(img, "PNG");
  TBitmap b;
  b.LoadFromBytes(png.data(), png.size());
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(b.Canvas()->GetPixel(2, 0), RGB(120, 120, 120));  // half of the face's 240
}

TEST(Picture, JpegDecodesColourAndGrey) {
  // Quality 100 on flat blocks keeps the colours close. Each probe sits in the middle of its
  // block, away from the block edges where JPEG blurs most, and a tolerance of 12 absorbs what
  // loss remains.
  std::string jpg = Encode(Blocks(), "JPEG", 100);
  TPicture pic;
  pic.LoadFromBytes(jpg.data(), jpg.size());
  TBitmap* b = pic.Bitmap();
  ASSERT_EQ(b->Width(), 16);
  ASSERT_EQ(b->Height(), 16);
  EXPECT_TRUE(Near(b->Canvas()->GetPixel(3, 3), clRed, 12));
  EXPECT_TRUE(Near(b->Canvas()->GetPixel(12, 3), clLime, 12));
  EXPECT_TRUE(Near(b->Canvas()->GetPixel(3, 12), clBlue, 12));
  EXPECT_TRUE(Near(b->Canvas()->GetPixel(12, 12), clWhite, 12));

  // A one-channel JPEG must come out with equal red, green and blue.
  QImage grey(8, 8, QImage::Format_Grayscale8);
  grey.fill(100);
  std::string g = Encode(grey, "JPEG", 100);
  TBitmap gb;
  gb.LoadFromBytes(g.data(), g.size());
  EXPECT_TRUE(Near(gb.Canvas()->GetPixel(4, 4), RGB(100, 100, 100), 2));
}

// Four-colour JPEGs as print software writes them: an Adobe marker and inverted ink values
// (255 = no ink).
std::string CmykJpeg(const unsigned char ink[4], int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
  // Every pixel of the row gets the same inverted ink. For example, red ink {0, 255, 255, 0} is
  // stored as {255, 0, 0, 255}.
  for (int x = 0; x < w; ++x)
    for (int i = 0; i < 4; ++i)
      row[static_cast<std::size_t>(x) * 4 + i] = static_cast<unsigned char>(255 - ink[i]);
  // The same row is handed over until libjpeg has counted image_height scanlines, so the picture
  // is flat.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated the output buffer with malloc, so it is copied into the string and
  // then released with std::free.
  std::string s(reinterpret_cast<char*>(out), size);
  std::free(out);
  return s;
}

// Cyan, magenta, yellow and black ink mapped to screen colours: full magenta and yellow make red,
// black ink alone makes black, and no ink makes white paper.
TEST(Picture, JpegInFourColours) {
  const unsigned char red[4] = {0, 255, 255, 0}, black[4] = {0, 0, 0, 255}, paper[4] = {0, 0, 0, 0};
  const std::pair<const unsigned char*, TColor> cases[] = {
      {red, clRed}, {black, clBlack}, {paper, clWhite}};
  for (const auto& [ink, color] : cases) {
    std::string jpg = CmykJpeg(ink, 8, 8);
    TBitmap b;
    b.LoadFromBytes(jpg.data(), jpg.size());
    EXPECT_TRUE(Near(b.Canvas()->GetPixel(4, 4), color, 4))
        << std::hex << color << " got " << b.Canvas()->GetPixel(4, 4);
  }
}

// A colour picture written by libjpeg: sequential or progressive, with restart markers every
// Restart rows of blocks (0: none).
std::string JpegOf(const QImage& Picture, bool Progressive, int Restart = 0) {
  // Converting to RGB888 makes each scanline three packed bytes per pixel in R, G, B order, which
  // matches input_components = 3 and JCS_RGB below.
  const QImage img = Picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(img.width());
  c.image_height = static_cast<JDIMENSION>(img.height());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (Progressive) jpeg_simple_progression(&c);
  // restart_in_rows counts rows of blocks, so 1 puts a restart marker after every row of blocks,
  // and 0 writes none.
  c.restart_in_rows = Restart;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // JSAMPROW is a non-const pointer type, so the const scanline has to be cast before libjpeg
    // will take it.
    auto* row = const_cast<JSAMPROW>(img.constScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string s(reinterpret_cast<char*>(out), size);
  std::free(out);
  return s;
}

// A JPEG cut halfway between the start of its compressed pixels (its first scan) and its end.
std::string CutInItsPixels(const std::string& Jpeg) {
  const std::size_t scan = Jpeg.find("\xFF\xDA");
  EXPECT_NE(scan, std::string::npos);
  // The two bytes after the marker give the scan header's length, big-endian and counting
  // themselves. For a three-component scan the length is 12, so the compressed pixels start at
  // scan + 2 + 12.
  const std::size_t pixels = scan + 2 + ((Byte(Jpeg[scan + 2]) << 8) | Byte(Jpeg[scan + 3]));
  // Requires more than 8 bytes of compressed data, so the cut below lands strictly inside the
  // pixels.
  EXPECT_LT(pixels + 8, Jpeg.size());
  // Cuts at the midpoint of the pixels. For example, pixels = 600 and size = 1400 keep the first
  // 1000 bytes.
  return Jpeg.substr(0, (pixels + Jpeg.size()) / 2);
}

// Whole JPEGs decode however they are written; one cut short anywhere, or whose compressed
// data is garbled, is refused at once (read eagerly), or found damaged when its pixels are
// first asked for (kept encoded): the missing part is never made up.
TEST(Picture, JpegIsDecodedWholeOrRefused) {
  // The colours vary in both directions, so a shifted or misplaced block shows up at the sampled
  // points.
  QImage picture(40, 24, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x * 6, y * 10, (x * y) % 256));
  const std::string baseline = JpegOf(picture, false);
  const std::string end("\xFF\xD9", 2);
  // The end marker must be the last two bytes, because the cases below remove exactly those two
  // bytes.
  ASSERT_EQ(baseline.substr(baseline.size() - 2), end);
  const std::string progressive = JpegOf(picture, true);
  const std::string scan("\xFF\xDA", 2);
  // The second scan must start before byte 900 while the file runs past it. Keeping the first 900
  // bytes therefore leaves some complete scans but not all of them.
  ASSERT_LT(progressive.find(scan, progressive.find(scan) + 2), 900u);  // the second scan
  ASSERT_GT(progressive.size(), 900u);
  std::string garbled = baseline;
  // Overwrites 40 bytes that end 20 bytes before the end, inside the compressed data. For a
  // 2000-byte file that is bytes 1940 to 1979, which leaves the end marker intact.
  for (std::size_t i = garbled.size() - 60; i < garbled.size() - 20; ++i)
    garbled[i] = static_cast<char>(0xA5);
  // Read eagerly it raises; kept encoded it raises when the header shows the damage, else its
  // pixels come out empty.
  const auto Refused = [](const std::string& Data) {
    TBitmap eager;
    EXPECT_THROW(eager.LoadFromBytes(Data.data(), Data.size()), EInvalidGraphic);
    EXPECT_EQ(eager.Width(), 0);
    TBitmap lazy;
    try {
      // If this throws, the lambda returns at once. Only a lazy load that accepted the bytes must
      // then report itself empty.
      lazy.LoadFromEncoded(Data);
    } catch (const EInvalidGraphic&) {
      return;
    }
    EXPECT_TRUE(lazy.Empty());
  };
  struct Case {
    const char* what;
    std::string data;
    bool whole;
  };
  const Case cases[] = {
      {"sequential", baseline, true},
      {"progressive", progressive, true},
      {"with restart markers", JpegOf(picture, false, 1), true},
      {"bytes after the end marker", baseline + "trailing text, not a picture", true},
      {"fill bytes before the end marker",
       baseline.substr(0, baseline.size() - 2) + std::string(5, '\xFF') + end, true},
      {"without its end marker", baseline.substr(0, baseline.size() - 2), false},
      {"cut in its pixels", CutInItsPixels(baseline), false},
      {"progressive, cut halfway", CutInItsPixels(progressive), false},
      {"progressive, cut after some scans", progressive.substr(0, 900), false},
      {"garbled pixels", garbled, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Damaged cases go through both ways of reading. Whole cases are checked only by the eager
    // read, against the source pixels.
    if (!k.whole) {
      Refused(k.data);
      continue;
    }
    TBitmap eager;
    eager.LoadFromBytes(k.data.data(), k.data.size());
    // ASSERT stops the test at the first wrong size, before pixels are read from a bitmap of the
    // wrong shape.
    ASSERT_EQ(eager.Width(), 40);
    ASSERT_EQ(eager.Height(), 24);
    for (const TPoint p : {TPoint{2, 2}, TPoint{37, 3}, TPoint{20, 21}}) {
      const QRgb q = picture.pixel(p.X, p.Y);
      // The tolerance of 24 allows for quality 90 on a gradient that changes at every pixel.
      EXPECT_TRUE(Near(eager.Canvas()->GetPixel(p.X, p.Y), RGB(qRed(q), qGreen(q), qBlue(q)), 24))
          << p.X << "," << p.Y;
    }
  }
  // Cut at every length, both ways of reading refuse it.
  for (const std::string& whole : {baseline, progressive})
    for (std::size_t n = 0; n < whole.size(); ++n) {
      // Every prefix is tried, from no bytes at all up to one byte short. Each length builds an
      // eager and a lazy bitmap, so this loop dominates the test's running time.
      SCOPED_TRACE("cut to " + std::to_string(n) + " of " + std::to_string(whole.size()));
      Refused(whole.substr(0, n));
    }
}

TEST(Picture, LoadsFilesByTheirContentNotTheirName) {
  TempDir dir;
  std::string png = Encode(Blocks(), "PNG");
  std::string jpg = Encode(Blocks(), "JPEG", 95);
  // The names contradict the contents, so only detection by content can decode either file
  // correctly.
  dir.write("a.jpg", png);  // a PNG under a JPEG name
  dir.write("b.png", jpg);
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.LoadFromFile("a.jpg");
  EXPECT_EQ(pic.Bitmap()->Canvas()->GetPixel(0, 0), clRed);
  pic.LoadFromFile("b.png");
  EXPECT_EQ(pic.Width(), 16);
  // One change is counted for each successful load.
  EXPECT_EQ(changes, 2);
  auto bmp = gt::WhiteBitmap(2, 2);
  bmp->Canvas()->SetPixel(1, 1, clTeal);
  bmp->SaveToFile("c.dat");
  // A bitmap-format file under a neutral extension must also be recognised by its bytes.
  pic.LoadFromFile("c.dat");
  EXPECT_EQ(pic.Bitmap()->Canvas()->GetPixel(1, 1), clTeal);
  // A missing file raises the file-open error, not the invalid-graphic one.
  EXPECT_THROW(pic.LoadFromFile("missing.png"), EFOpenError);
}

TEST(Picture, DamagedDataRaisesAndKeepsThePicture) {
  std::string png = Encode(Blocks(), "PNG");
  std::string jpg = Encode(Blocks(), "JPEG", 90);
  std::string badPng = png;
  // The PNG signature is 8 bytes, and the header chunk's length and type take bytes 8 to 15. Its
  // data therefore starts at 16, and byte 20 is the first byte of the height.
  badPng[20] = static_cast<char>(badPng[20] ^ 0x55);  // inside the header chunk: CRC fails
  const std::pair<const char*, std::string> cases[] = {
      {"unknown format", "plain text, not a picture"},
      {"empty", ""},
      {"png header only", png.substr(0, 30)},
      {"png damaged header", badPng},
      {"jpeg signature only", std::string("\xFF\xD8\xFF", 3)},
      {"jpeg header garbage", jpg.substr(0, 4) + std::string(40, '\x11')},
      {"jpeg cut in its pixels", CutInItsPixels(jpg)},
      {"jpeg without its end marker", jpg.substr(0, jpg.size() - 2)},
  };
  TPicture pic;
  // After each refused load, the 16-pixel-wide PNG loaded here must still be the picture.
  pic.LoadFromBytes(png.data(), png.size());
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(pic.LoadFromBytes(data.data(), data.size()), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), 16);
  }
}

TEST(Picture, DrawingOnItsBitmapIsAChangeOfThePicture) {
  TPicture pic;
  pic.Bitmap()->SetSize(4, 4);
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.Bitmap()->Canvas()->MoveTo(0, 0);
  // MoveTo changes no pixels, so it must not count as a change, whereas LineTo and SetSize both
  // do.
  EXPECT_EQ(changes, 0);
  pic.Bitmap()->Canvas()->LineTo(3, 3);
  EXPECT_EQ(changes, 1);
  pic.Bitmap()->SetSize(5, 5);
  EXPECT_EQ(changes, 2);
}

TEST(Picture, AssignAndEmptyPicture) {
  TPicture a;
  EXPECT_EQ(a.Graphic(), nullptr);
  EXPECT_EQ(a.Width(), 0);
  // Asking an empty picture for its bitmap creates one. That is why sizing and drawing on b give a
  // an actual graphic.
  TBitmap* b = a.Bitmap();  // an empty picture hands out a new empty bitmap
  ASSERT_NE(b, nullptr);
  b->SetSize(3, 3);
  b->Canvas()->SetPixel(2, 2, clPurple);
  TPicture c;
  c.Assign(&a);
  EXPECT_EQ(c.Width(), 3);
  // Assign makes a separate copy rather than sharing the graphic, yet the pixels must match.
  EXPECT_NE(c.Graphic(), a.Graphic());
  EXPECT_EQ(c.Bitmap()->Canvas()->GetPixel(2, 2), clPurple);
  TBitmap fromPicture;
  // A bitmap can be assigned from a picture and then takes the picture's pixels.
  fromPicture.Assign(&c);
  EXPECT_EQ(fromPicture.Canvas()->GetPixel(2, 2), clPurple);
  c.Assign(nullptr);
  EXPECT_EQ(c.Graphic(), nullptr);
}

// A picture kept encoded answers every question as the decoded one does. Each probe is the
// first thing asked of the bitmap, so a reader that looks at the pixels before decoding them
// shows here.
TEST(Picture, KeptEncodedAnswersAsDecoded) {
  QImage seeThrough = Blocks().convertToFormat(QImage::Format_ARGB32);
  // One transparent pixel makes this PNG go through the button-face blending path.
  seeThrough.setPixel(0, 15, qRgba(0, 0, 0, 0));
  auto bmpFile = gt::WhiteBitmap(5, 3, pf24bit);
  gt::PaintPattern(*bmpFile);
  TStringStream bmpBytes;
  bmpFile->SaveToStream(bmpBytes);
  const std::pair<const char*, std::string> pictures[] = {
      {"png", Encode(Blocks(), "PNG")},
      {"png with see-through pixels", Encode(seeThrough, "PNG")},
      {"jpeg", Encode(Blocks(), "JPEG", 90)},
      {"bitmap file", bmpBytes.DataString()},
  };
  // Size and a digest of every pixel (short failure messages).
  auto pixels = [](TBitmap& b) {
    // Each colour is XORed into the running value, which is then multiplied. Every pixel and its
    // position in the order therefore affect the digest.
    std::uint64_t h = 1469598103934665603ull;
    for (TColor c : gt::Pixels(b)) h = (h ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
    return std::to_string(b.Width()) + "x" + std::to_string(b.Height()) + " #" + std::to_string(h);
  };
  const std::pair<const char*, std::function<std::string(TBitmap&)>> probes[] = {
      {"size",
       [](TBitmap& b) { return std::to_string(b.Width()) + "x" + std::to_string(b.Height()); }},
      {"empty", [](TBitmap& b) { return std::to_string(b.Empty()); }},
      {"row format", [](TBitmap& b) { return std::to_string(b.PixelFormat()); }},
      {"scan line",
       [](TBitmap& b) {
         // Compares the raw first bytes of row 0, so the row layout and channel order must match
         // between the two bitmaps.
         const auto* row = static_cast<const char*>(b.ScanLine(0));
         return std::string(row, 9);
       }},
      {"transparent colour", [](TBitmap& b) { return std::to_string(b.TransparentColor()); }},
      {"canvas", [&](TBitmap& b) { return pixels(b); }},
      {"drawn on another canvas",
       [&](TBitmap& b) {
         auto target = gt::WhiteBitmap(20, 20);
         target->Canvas()->Draw(1, 1, &b);
         return pixels(*target);
       }},
      {"copied into a bitmap",
       [&](TBitmap& b) {
         TBitmap copy;
         copy.Assign(&b);
         return pixels(copy);
       }},
      {"copied into a picture",
       [&](TBitmap& b) {
         TPicture copy;
         copy.SetGraphic(&b);
         return std::to_string(copy.Width()) + pixels(*copy.Bitmap());
       }},
      {"enlarged",
       [&](TBitmap& b) {
         // This probe changes the bitmap's size, and the columns it adds are part of the digest.
         b.SetSize(b.Width() + 2, b.Height());
         return pixels(b);
       }},
      {"saved",
       [](TBitmap& b) {
         TStringStream out;
         b.SaveToStream(out);
         return out.DataString();
       }},
  };
  for (const auto& [format, data] : pictures) {
    for (const auto& [question, probe] : probes) {
      SCOPED_TRACE(std::string(format) + ", " + question);
      // Fresh bitmaps for every probe keep each probe as the first thing asked of the kept bitmap.
      // The full pixel comparison afterwards also catches probes that change the bitmap.
      TBitmap decoded, kept;
      decoded.LoadFromBytes(data.data(), data.size());
      kept.LoadFromEncoded(data);
      const std::string want = probe(decoded);
      EXPECT_EQ(probe(kept), want);
      EXPECT_EQ(pixels(kept), pixels(decoded));
    }
  }
}

TEST(Picture, KeptEncodedCopiesDecodeApart) {
  const std::string png = Encode(Blocks(), "PNG");
  TPicture original;
  int changes = 0;
  original.OnChange = [&](TObject*) { ++changes; };
  // Loading the encoded bytes counts as one change, even though nothing has been decoded yet.
  original.LoadFromEncoded(png);
  EXPECT_EQ(changes, 1);
  TPicture copy;
  // The copy is made while the original is still encoded. Each picture then decodes its own
  // pixels.
  copy.Assign(&original);
  // Drawing on the copy (its first use) leaves the original as it was.
  copy.Bitmap()->Canvas()->SetPixel(0, 0, clBlack);
  EXPECT_EQ(copy.Bitmap()->Canvas()->GetPixel(0, 0), clBlack);
  EXPECT_EQ(original.Bitmap()->Canvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(changes, 1);  // decoding is no change of the picture
}

TEST(Picture, KeptEncodedFaults) {
  const std::string png = Encode(Blocks(), "PNG");
  std::string badPng = png;
  badPng[20] = static_cast<char>(badPng[20] ^ 0x55);
  const std::string jpg = Encode(Blocks(), "JPEG", 90);
  // What the header shows raises at once and keeps the picture.
  const std::pair<const char*, std::string> headerFaults[] = {
      {"unknown format", "plain text, not a picture"},
      {"empty", ""},
      {"png header only", png.substr(0, 30)},
      {"png damaged header", badPng},
      {"png cut before its pixels", png.substr(0, 33)},
      {"jpeg signature only", std::string("\xFF\xD8\xFF", 3)},
      {"jpeg header garbage", jpg.substr(0, 4) + std::string(40, '\x11')},
      {"bitmap file cut", std::string("BM") + std::string(30, '\0')},
  };
  TPicture pic;
  pic.LoadFromEncoded(png);
  for (const auto& [name, data] : headerFaults) {
    SCOPED_TRACE(name);
    EXPECT_THROW(pic.LoadFromEncoded(data), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), 16);
  }
  // Damage inside the compressed pixels is found when they are decoded: an empty picture,
  // where reading the same bytes at once raises.
  const std::string cut = png.substr(0, png.size() - 20);
  TBitmap eager;
  EXPECT_THROW(eager.LoadFromBytes(cut.data(), cut.size()), EInvalidGraphic);
  TPicture lazy;
  lazy.LoadFromEncoded(cut);
  // The failed decode leaves the lazy picture with no pixels, and no error is raised.
  EXPECT_EQ(lazy.Width(), 0);
  EXPECT_TRUE(lazy.Bitmap()->Empty());
}

}  // namespace
