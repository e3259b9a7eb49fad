#pragma once
// The canvas's state, shared by the two files that draw on a canvas: its figures and copies
// (graphics/Canvas.cpp) and its text (graphics/CanvasText.cpp). For those two files only.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "Graphics.h"

class TCanvasDevice;

namespace gfx {
// A text shaped and placed in the canvas font (CanvasText.cpp).
struct TShapedLine;
}  // namespace gfx

struct TCanvas::Impl {
  QImage* Image = nullptr;
  // Makes the pixels of Image before they are first drawn on or read (a bitmap allocates
  // them only then).
  std::function<void()> MakePixels;
  TCanvasDevice* Device = nullptr;  // when set, drawing goes there instead of to Image
  TCanvasMapping Mapping;
  TRect DeviceClip;
  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;
  TCopyMode CopyMode = SRCCOPY;
  bool HasClip = false;
  QRect Clip;

  // The Qt fonts of the last text call, kept while the canvas font draws the same: labels are
  // measured and written by the hundred per repaint.
  struct FontCache {
    String Name;
    int Height = 0;
    Byte Style = 0;
    QFont Font, Fallback;
    std::optional<QFontMetrics> Metrics, FallbackMetrics;
    // The two faces as shaped and drawn by TextRuns.
    QFont Outline, FallbackOutline;
    QRawFont Raw, FallbackRaw;
    // Texts already shaped in these faces.
    mutable std::unordered_map<String, std::shared_ptr<const gfx::TShapedLine>> Lines;
  };
  mutable FontCache Cached;
  // The Qt fonts of the canvas font, made anew when it has changed (CanvasText.cpp).
  const FontCache& TextFont() const;

  bool Drawable() const {
    if (MakePixels) MakePixels();
    return Image && !Image->isNull() && Image->width() > 0 && Image->height() > 0;
  }
  // The pixels drawing may touch.
  QRect Area() const {
    if (!Drawable()) return QRect();
    QRect r = Image->rect();
    return HasClip ? r.intersected(Clip) : r;
  }
};

namespace gfx {

// A painter on the canvas's image draws whole pixels: no antialiasing, no smoothing.
inline void PrepareImagePainter(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Normalises a box given by two corners; false when it has no extent.
inline bool NormBox(int& x1, int& y1, int& x2, int& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return x2 > x1 && y2 > y1;
}

}  // namespace gfx
