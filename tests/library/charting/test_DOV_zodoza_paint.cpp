// Painting the chart (DOV_zodoza_paint.cpp): the data area (grid steps, background picture and
// coloured area, data and annotations in their order), the frame (shadow, trimmed caption),
// cross hairs, text labels drawn on top, the axis hit test, paints held back and released, and
// the margins and data-area size the standard layouts, the 3-D rim and isometric scaling set.
// Pictures go to charting_pictures/ for people to look at; the tests check probe pixels.
#include <gtest/gtest.h>

#include "DOV_zodoza.h"
#include "support_render.h"

using namespace rendertest;

// ---- the data area -----------------------------------------------------------------------------
namespace {
// Columns of the data-area row that hold the grid colour.
std::vector<Integer> GridColumns(Chart& ch, Integer row) {
  std::vector<Integer> cols;
  for (Integer x = 1; x < ch.c.GrafBmp()->Width() - 1; ++x)
    if (ch.At(x, row) == kOlive) cols.push_back(x);
  return cols;
}
}  // namespace

TEST(ChartDataArea, GridStepsOnLinearAndLogarithmicAxes) {
  struct Case {
    Double lo, hi, dx;
    bool log;
    std::vector<Double> at;
  };
  std::vector<Double> minus3;
  for (Double v : {0.7, 0.8, 0.9}) minus3.push_back(v);
  for (int k = 1; k <= 9; ++k) minus3.push_back(k);
  for (int k = 1; k <= 9; ++k) minus3.push_back(10 * k);
  minus3.push_back(100);
  const Case cases[] = {
      {0, 1, 0.25, false, {0, 0.25, 0.5, 0.75}},
      {0.7, 120, -1, true, {1, 10, 100}},
      {0.7, 120, -2, true, {1, 2, 5, 10, 20, 50, 100}},
      {0.7, 120, -3, true, minus3},
  };
  for (const Case& k : cases) {
    Chart ch;
    ch.c.ForceRange(1, k.lo, 0, k.hi, 10);
    ch.c.GetScalePropsX(1)->SetLogAx(k.log);
    ch.c.SetGridCol(kOlive);
    ch.c.SetGridStyle(gsVertLines);
    ch.c.SetGridDx(k.dx);
    ch.Show();
    std::vector<Integer> expected;
    for (Double v : k.at) {
      const Integer x = ch.G(v, 5).X;
      if (x > 0 && (expected.empty() || expected.back() != x)) expected.push_back(x);
    }
    EXPECT_EQ(GridColumns(ch, 100), expected) << k.dx;
  }
}

TEST(ChartDataArea, GridFollowsTheAxisTicksAndStopsAfter1000Lines) {
  Chart ch(0, 20);
  ch.c.GetScalePropsX(1)->SetVisible(true);
  ch.c.SetGridCol(kOlive);
  ch.c.SetGridStyle(gsLines);
  ch.Show();
  const TScale* sx = ch.c.HelperScaleX(1);
  ASSERT_GT(sx->NumTicks(), 1);
  for (Integer i = 1; i <= sx->NumTicks(); ++i) {
    const Integer x = ch.G(sx->GetTickPos(i), 5).X;
    if (x > 0 && x < ch.c.GrafBmp()->Width() - 1) {
      EXPECT_EQ(ch.At(x, 100), kOlive) << i;
    }
  }
  ch.c.SetGridDx(1e-9);  // would be 2e10 lines: the first 1000 lie within the first pixel
  ch.c.SetGridStyle(gsVertLines);
  EXPECT_EQ(GridColumns(ch, 100), std::vector<Integer>{});
}

TEST(ChartDataArea, AnnotationOrderAndVisibility) {
  // Data over annotations with AnnoBelowChart; annotation texts over annotation shapes.
  Chart ch;
  ch.c.SetDataCol(kRed);
  ch.c.Line(0.0, 5.0, 10.0, 5.0);
  ch.c.SetAnnoMode(true);
  ch.c.SetFillCol(kGreen);
  ch.c.SetDataCol(kGreen);
  ch.c.Rectangle(4.0, 4.0, 6.0, 6.0);
  ch.c.SetAnnoMode(false);
  ch.c.SetClassDefault(7);
  ch.c.SetDataCol(kBlue);
  ch.c.Line(0.0, 2.0, 10.0, 2.0);
  ch.c.SetClassVisib(7, false);
  int offered = 0;
  ch.c.OnBeforeRendezOdozaItem = [&](TObject*, TrcChartItem&, Integer, bool) { ++offered; };
  ch.Show();
  const TPoint mid = ch.G(5.0, 5.0);
  EXPECT_EQ(ch.At(mid), kGreen);
  EXPECT_EQ(ch.At(ch.G(5.0, 2.0)), kWhite);  // invisible class: not drawn, not offered
  ch.c.SetAnnoBelow(true);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(mid), kRed);
  EXPECT_EQ(offered % 2, 0);
  EXPECT_GT(offered, 0);
}

// ---- painting: frame, shadow, caption, cross hairs ---------------------------------------------
TEST(ChartPaint, CrossHairsStopShortOfTheFrameAndNumberOneLiesOnTop) {
  Chart ch;
  ch.c.SetChartCaption("");
  ch.Show();
  ch.c.CrossHairSetup(2, kRed, chBoth, psSolid, 1);
  ch.c.CrossHairSetup(1, kTeal, chBoth, psSolid, 1);
  ch.c.CrossHairSetPos(2, 5.0, 5.0);
  ch.c.CrossHairSetPos(1, 5.0, 5.0);
  ch.c.CrossHairSetPos(5, 1.0, 1.0);  // no such cross hair: nothing
  Integer px = 0, py = 0;
  ch.c.R2M(1, 5.0, 5.0, px, py);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 1, py), kTeal);
  EXPECT_EQ(ch.Screen(ch.c.LRim(), py), kBlack);  // the frame
  EXPECT_EQ(ch.Screen(px, py), kTeal);
  EXPECT_EQ(ch.Screen(px, ch.c.TRim() + 1), kTeal);
  // The data-area bitmap keeps no cross hair, so moving one leaves no trace.
  EXPECT_EQ(ch.At(px - ch.c.LRim(), py - ch.c.TRim()), kWhite);
  ch.c.CrossHairSetPos(1, 2.0, 2.0);
  ch.c.CrossHairSetPos(2, 2.0, 2.0);
  EXPECT_EQ(ch.Screen(px, py + 3), kWhite);
  // On the data area's edge a horizontal line is not drawn.
  ch.c.CrossHairSetPos(1, 5.0, 10.0);
  ch.c.CrossHairSetPos(2, 5.0, 10.0);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 5, ch.c.TRim()), kBlack);
  EXPECT_EQ(ch.Screen(ch.c.LRim() + 5, ch.c.TRim() + 1), kWhite);
  EXPECT_TRUE(SaveBitmapAsPNG(ch.c.ChartBmp(), (PictureFolder() / "chart_crosshair.png").string()));
}

TEST(ChartPaint, ShadowCornersAndTrimmedCaption) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 280, 200);
  c.SetF3DRim(4);
  c.SetShadowStyle(ssFlying);
  c.SetShadowBakColor(kGreen);
  c.SetShadowColor(kRed);
  c.SetChartCaption(String(80, 'W'));
  c.SetCaptTrim(50);
  String drawn;
  c.SetSuppressPaint(false);
  TCanvas* cv = c.ChartBmp()->Canvas();
  EXPECT_EQ(cv->GetPixel(279, 0), kGreen);
  EXPECT_EQ(cv->GetPixel(278, 1), kGreen);
  EXPECT_EQ(cv->GetPixel(0, 199), kGreen);
  EXPECT_EQ(cv->GetPixel(278, 100), kRed);
  EXPECT_EQ(cv->GetPixel(100, 198), kRed);
  // The caption, right-aligned at the data area's right edge, is cut to at most
  // round(206 * 0.5) = 103 pixels (eight letters and "...").
  const Integer right = 280 - c.RRim() - 4;
  const Integer row = c.TRim() - 15 + cv->TextHeight("W") / 2;
  Integer leftmost = right;
  for (Integer x = 1; x < right; ++x)
    for (Integer y = row - 3; y <= row + 3; ++y)
      if (cv->GetPixel(x, y) == kBlack && x < leftmost) leftmost = x;
  EXPECT_LE(right - leftmost, 103);
  EXPECT_GE(right - leftmost, 80);
  EXPECT_TRUE(
      SaveBitmapAsPNG(c.ChartBmp(), (PictureFolder() / "chart_shadow_caption.png").string()));
  EXPECT_EQ(c.CaptionTrim(), 50);
  c.SetCaptTrim(3);
  EXPECT_EQ(c.CaptionTrim(), 5);
  c.SetCaptTrim(0);
  EXPECT_EQ(c.CaptionTrim(), 0);
  c.SetGridDx(-3);
  c.SetGridDx(-3.5);
  EXPECT_EQ(c.GridDx(), -3);
}

TEST(ChartPaint, DetectScaleFindsTheAxisBesideTheDataArea) {
  Chart ch;
  ch.c.Scale1Y()->SetVisible(true);
  ch.c.Scale1X()->SetVisible(true);
  const Integer midY = 150, midX = 200;
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 20, midY), 1);
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 60, midY), 0);
  EXPECT_EQ(ch.c.DetectScale(midX, Chart::H - ch.c.BRim() + 10), -1);
  EXPECT_EQ(ch.c.DetectScale(midX, midY), 0);
  ch.c.Scale1Y()->SetVisible(false);
  EXPECT_EQ(ch.c.DetectScale(ch.c.LRim() - 20, midY), 0);
}

TEST(ChartPaint, SuppressedPaintDrawsNothingUntilReleased) {
  Chart ch;
  int rendered = 0;
  ch.c.OnDataRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++rendered; };
  ch.c.SetChartCol(kRed);
  EXPECT_EQ(rendered, 0);
  ch.Show();
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(ch.At(5, 5), kRed);
}

// ---- text labels -------------------------------------------------------------------------------
TEST(ChartLabels, HandedOutFromOneFreedByClearingAndDrawnOnTop) {
  Chart ch;
  for (Integer n = 1; n <= 30; ++n) EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), n);
  EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), 0);
  ch.c.HideAllTextLabels();
  EXPECT_EQ(ch.c.AddTextLabel(1.0, 1.0, kBlack, "x", 0), 0);
  ch.c.ClearAllTextLabels();
  EXPECT_EQ(ch.c.AddTextLabel(5.0, 5.0, kRed, "one\ntwo", 5), 1);  // template 5 is free
  EXPECT_EQ(ch.c.TextLabel(1)->Mode(), tlsimple);
  EXPECT_THROW(ch.c.GetFTextLabel(31), ESDLZOdozaError);
  ch.c.TextLabel(1)->SetTxtLblColorBkg(kGreen);
  ch.c.TextLabel(1)->SetTxtLblVertAlignment(vaBottom);
  ch.Show();
  EXPECT_TRUE(SaveBitmapAsPNG(ch.c.ChartBmp(), (PictureFolder() / "chart_label.png").string()));
  // The box's bottom edge lies 2 pixels below the data point's row, filled with the background.
  const TPoint p = ch.G(5.0, 5.0);
  EXPECT_EQ(ch.At(p.X, p.Y + 1), kGreen);
  EXPECT_EQ(ch.At(p.X, p.Y + 2), kWhite);
  // A label on a hidden layer is not drawn.
  ch.c.SetLayerVisib(1, false);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(p.X, p.Y + 1), kWhite);
}

// ---- the plot window's picture
// -------------------------------------------------------------------
TEST(ChartPaint, PlotSceneLineMarksGridAndCrossHair) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 400, 300);
  c.SetLRim(55);
  c.SetRRim(5);
  c.SetTRim(25);
  c.SetBRim(25);
  c.SetF3DRim(4);
  c.SetGridStyle(gsHorizDotLines);
  c.SetGridCol(kOlive);
  c.SetGridDy(10);
  c.ForceRange(1, 0, 0, 10, 50);
  const Double ys[] = {12, 30, 25, 41, 18, 22};
  c.SetDataCol(kBlue);
  c.MoveTo(1.0, ys[0]);
  for (int i = 0; i < 6; ++i) {
    if (i > 0) c.DrawTo(1.0 + i * 1.5, ys[i]);
    c.MarkAt(1.0 + i * 1.5, ys[i], 10);
  }
  c.SetSuppressPaint(false);
  c.CrossHairSetup(1, kTeal, chBoth, psSolid, 1);
  c.CrossHairSetPos(1, 1.0 + 3 * 1.5, ys[3]);
  TCanvas* cv = c.ChartBmp()->Canvas();
  EXPECT_TRUE(SaveBitmapAsPNG(c.ChartBmp(), (PictureFolder() / "chart_plot_scene.png").string()));
  for (int i = 0; i < 6; ++i) {
    Integer px = 0, py = 0;
    c.R2M(1, 1.0 + i * 1.5, ys[i], px, py);
    if (i == 3) continue;  // under the cross hair
    // The open square's outline around the sample.
    for (const TPoint d : {Point(-1, -1), Point(0, -1), Point(1, -1), Point(-1, 0), Point(1, 0),
                           Point(-1, 1), Point(0, 1), Point(1, 1)})
      EXPECT_EQ(cv->GetPixel(px + d.X, py + d.Y), kBlue) << i;
    // The centre: line colour where a segment starts there, background at the last sample.
    EXPECT_EQ(cv->GetPixel(px, py), i < 5 ? kBlue : kWhite) << i;
  }
  // Frame on the data-area edges; the cross hair stops one pixel short of it.
  Integer hx = 0, hy = 0;
  c.R2M(1, 1.0 + 3 * 1.5, ys[3], hx, hy);
  EXPECT_EQ(cv->GetPixel(c.LRim(), 100), kBlack);
  EXPECT_EQ(cv->GetPixel(c.LRim(), hy), kBlack);
  EXPECT_EQ(cv->GetPixel(c.LRim() + 1, hy), kTeal);
  EXPECT_EQ(cv->GetPixel(400 - c.RRim() - 4 - 1, hy), kTeal);
  // Dotted grid rows at the multiples of GridDy.
  Integer gx = 0, gy = 0;
  c.R2M(1, 0.3, 10, gx, gy);
  bool dotted = false;
  for (Integer x = c.LRim() + 1; x < c.LRim() + 8; ++x)
    dotted = dotted || cv->GetPixel(x, gy) == kOlive;
  EXPECT_TRUE(dotted);
}

TEST(ChartPaint, SettingACrossHairCopiesValuesAndKeepsTheChartRepainting) {
  Chart ch;
  int rendered = 0;
  ch.c.OnDataRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++rendered; };
  ch.Show();
  TCrossHair given;
  int foreign = 0;
  given.OnChange = [&](TObject*) { ++foreign; };
  given.SetCrossHColor(kRed);
  foreign = 0;
  ch.c.SetCrossHair(2, &given);
  EXPECT_EQ(ch.c.CrossHair(2)->Color(), kRed);
  rendered = 0;
  ch.c.CrossHair(2)->SetCrossHMode(chBoth);
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(foreign, 0);
}

// ---- standard layouts
// ----------------------------------------------------------------------------
TEST(ChartLayouts, MarginsAxesAndOnePaint) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 500, 300);
  c.SetSuppressPaint(false);
  int paints = 0;
  c.OnScalesRendered = [&](TObject*, TCanvas*, Integer, Integer) { ++paints; };
  c.SetStdLayout(rcl_X1Bottom_Y2Left);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(c.StandardLayout(), rcl_X1Bottom_Y2Left);
  EXPECT_EQ(c.LRim(), 100);
  EXPECT_EQ(c.RRim(), 20);
  EXPECT_EQ(c.TRim(), 24);
  EXPECT_EQ(c.BRim(), 40);
  for (Integer n = 1; n <= kNumLayers; ++n) {
    EXPECT_EQ(c.GetScalePropsY(n)->Visible(), n <= 2) << n;
    EXPECT_EQ(c.GetScalePropsX(n)->Visible(), n == 1) << n;
  }
  EXPECT_EQ(c.GetScalePropsY(2)->ScalePos(), 50);
  c.SetStdLayout(rcl_X2Both_Y2Both);
  EXPECT_EQ(c.GetScalePropsX(2)->ScaleType(), sctXB);  // the top side
  EXPECT_EQ(c.GetScalePropsY(2)->ScaleType(), sctYL);  // the right side
  c.SetStdLayout(rcl_X1Bottom_Y2Both);
  for (Integer n = 1; n <= 4; ++n) EXPECT_EQ(c.GetScalePropsX(n)->ScaleType(), sctXT) << n;
  EXPECT_EQ(c.GetScalePropsX(0), c.Scale1X());
  EXPECT_EQ(c.GetScalePropsX(17), c.Scale1X());
}

TEST(ChartAppearance, IsometricRecentresYAndShadowWidthResizesTheDataArea) {
  TCustomZOdoza c{nullptr};
  c.SetBounds(0, 0, 50 + 20 + 400, 20 + 40 + 200);  // data area 400 x 200 with the layout
  c.ForceRange(1, 0, 0, 100, 10);
  c.SetIsoMetric(true);
  EXPECT_NEAR(c.Scale1Y()->RangeLow(), 5 - 100.0 * 200 / 400 / 2, 1e-9);
  EXPECT_NEAR(c.Scale1Y()->RangeHigh(), 5 + 100.0 * 200 / 400 / 2, 1e-9);
  const Integer w = c.GrafBmp()->Width(), h = c.GrafBmp()->Height();
  c.SetF3DRim(40);
  EXPECT_EQ(c.ShadowWidth(), 32);
  EXPECT_EQ(c.GrafBmp()->Width(), w - 32);
  EXPECT_EQ(c.GrafBmp()->Height(), h - 32);
  c.SetLRim(2000);
  EXPECT_EQ(c.GrafBmp()->Width(), 0);
}

TEST(ChartDataArea, BackgroundPictureTilesAndAMissingOneIsDropped) {
  const auto file = PictureFolder() / "background_tile.png";
  TBitmap tile;
  tile.SetSize(10, 10);
  tile.Canvas()->Brush()->SetColor(kRed);
  tile.Canvas()->FillRect(Rect(0, 0, 10, 10));
  tile.Canvas()->Pixels[9][9] = kGreen;
  ASSERT_TRUE(SaveBitmapAsPNG(&tile, file.string()));
  Chart ch;
  ch.c.BackGroundImg()->SetIncldPath(true);
  ch.c.BackGroundImg()->SetFillMode(bfTile);
  ch.c.BackGroundImg()->SetName(file.string());
  ch.Show();
  EXPECT_EQ(ch.At(5, 5), kRed);
  EXPECT_EQ(ch.At(29, 39), kGreen);  // the tile repeats from (0, 0)
  ch.c.BackGroundImg()->SetName((PictureFolder() / "no_such_picture.png").string());
  ch.c.Repaint();
  EXPECT_EQ(ch.c.BackGroundImg()->Name(), "");
  EXPECT_EQ(ch.At(5, 5), kWhite);
}

TEST(ChartDataArea, ColouredAreaModes) {
  Chart ch;
  ch.c.BackGroundImg()->SetAreaColor(kGreen);
  ch.c.BackGroundImg()->SetAreaLeft(2);
  ch.c.BackGroundImg()->SetAreaRight(4);
  ch.c.BackGroundImg()->SetAreaTop(8);
  ch.c.BackGroundImg()->SetAreaBottom(6);
  ch.c.BackGroundImg()->SetAreaMode(bamRect);
  ch.Show();
  EXPECT_EQ(ch.At(ch.G(3, 7)), kGreen);
  EXPECT_EQ(ch.At(ch.G(5, 7)), kWhite);
  ch.c.BackGroundImg()->SetAreaMode(bamRectInv);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(ch.G(3, 7)), kWhite);
  EXPECT_EQ(ch.At(ch.G(5, 7)), kGreen);
  EXPECT_EQ(ch.At(ch.G(3, 9)), kGreen);
  ch.c.BackGroundImg()->SetAreaMode(bamVStripe);
  ch.c.Repaint();
  EXPECT_EQ(ch.At(ch.G(3, 1)), kGreen);
  EXPECT_EQ(ch.At(ch.G(1, 1)), kWhite);
}
