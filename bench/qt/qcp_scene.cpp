// Comparison only: curves drawn by the comparison plot library into a QImage of the chart's
// size. Only this folder of the benchmarks may include Qt (see scripts/check_layers.sh).
#include "qcp_scene.h"

#include <QImage>
#include <utility>
#include <qcustomplot.h>

namespace qcp_scene {

// Pairs the library's plot with the image it is painted into; CreateEmpty and Create allocate it
// with new, and Destroy deletes it.
struct Plot {
  QCustomPlot plot;
  QImage image;
};

// Sets up everything except the curves and the X range, which Create or SetXRange supply before
// Paint.
Plot* CreateEmpty(int Width, int Height, double LowY, double HighY) {
  auto* p = new Plot;
  p->image = QImage(Width, Height, QImage::Format_RGB32);
  p->plot.resize(Width, Height);
  p->plot.setNotAntialiasedElements(QCP::aeAll);
  p->plot.setPlottingHints(QCP::phFastPolylines);
  p->plot.yAxis->setRange(LowY, HighY);
  p->plot.xAxis->grid()->setVisible(false);
  p->plot.yAxis->grid()->setPen(QPen(QColor(0x80, 0x80, 0), 1, Qt::DotLine));
  return p;
}

namespace {
// Count samples from Next as the library's point records.
QVector<QCPGraphData> Records(int Count, const TNextSample& Next) {
  QVector<QCPGraphData> data;
  data.reserve(Count);
  double x = 0, y = 0;
  for (int i = 0; i < Count; ++i) {
    // x and y are passed by reference and kept between calls, so Next sees the previous sample's
    // values, starting from 0, 0.
    Next(x, y);
    data.append(QCPGraphData(x, y));
  }
  return data;
}

void Style(QCPGraph* G, unsigned Color, bool Line, bool Marks, bool AdaptiveSampling) {
  G->setAdaptiveSampling(AdaptiveSampling);
  G->setLineStyle(Line ? QCPGraph::lsLine : QCPGraph::lsNone);
  // Color is unpacked as 0xBBGGRR, low byte red: 0x000080 gives red 0x80 with no green or blue.
  G->setPen(QPen(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF)));
  // Without Marks the scatter style is not set, so the library's default applies.
  if (Marks) G->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 3));
}
}  // namespace

void AddCurveFrom(Plot* P, int Count, const TNextSample& Next, unsigned Color, bool Line,
                  bool Marks, bool AdaptiveSampling) {
  QCPGraph* g = P->plot.addGraph();
  Style(g, Color, Line, Marks, AdaptiveSampling);
  // The records handed over whole: the container keeps this array (shared, not copied).
  g->data()->set(Records(Count, Next), true);
}

void AppendFrom(Plot* P, int Curve, int Count, const TNextSample& Next) {
  // The true flag declares the new batch already sorted by x, so the container does not sort the
  // batch before adding it.
  P->plot.graph(Curve)->data()->add(Records(Count, Next), true);
}

void SetCurvePen(Plot* P, int Curve, unsigned Color, int Width, int Style) {
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                         Qt::DashDotLine, Qt::DashDotDotLine};
  QPen pen(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
  pen.setWidth(Width);
  // Styles outside 0 ... 4 fall back to solid, for example 7 gives index 0.
  pen.setStyle(kStyles[Style >= 0 && Style < 5 ? Style : 0]);
  P->plot.graph(Curve)->setPen(pen);
}

void SetLogAxes(Plot* P, bool X, bool Y) {
  for (auto [axis, on] : {std::pair{P->plot.xAxis, X}, std::pair{P->plot.yAxis, Y}}) {
    // A false flag leaves that axis as it is and does not switch a logarithmic axis back.
    if (!on) continue;
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  }
}

Plot* Create(const double* X, const double* Y, int Count, int Width, int Height, double LowY,
             double HighY, bool AdaptiveSampling) {
  Plot* p = CreateEmpty(Width, Height, LowY, HighY);
  int i = 0;
  // i is shared with the lambda and advanced after reading Y, so call k takes X[k] and Y[k].
  AddCurveFrom(
      p, Count, [&](double& x, double& y) { x = X[i], y = Y[i++]; }, 0x000080, true, true,
      AdaptiveSampling);
  // The X range runs from the first sample's x to the last one's.
  p->plot.xAxis->setRange(X[0], X[Count - 1]);
  return p;
}

void Paint(Plot* P) {
  // The painter draws onto the plot's own image and ends when it goes out of scope.
  QCPPainter painter(&P->image);
  P->plot.toPainter(&painter, P->image.width(), P->image.height());
}

void SetXRange(Plot* P, double LowX, double HighX) { P->plot.xAxis->setRange(LowX, HighX); }

void Pan(Plot* P, double LowX, double HighX) {
  SetXRange(P, LowX, HighX);
  Paint(P);
}

void Destroy(Plot* P) { delete P; }

bool SavePng(Plot* P, const char* FileName) { return P->image.save(FileName, "PNG"); }

}  // namespace qcp_scene
