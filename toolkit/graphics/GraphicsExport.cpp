#include "GraphicsExport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "GraphicsQt.h"
#include "SysUtils.h"

// Both are made in memory and replace their file whole (WriteFileReplacing), so a failure
// leaves the old file as it was.
bool SaveBitmapAsPng(const TBitmap& Bitmap, const String& FileName) {
  const QImage& image = BitmapImage(&Bitmap);
  QByteArray bytes;
  QBuffer out(&bytes);
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG")) return false;
  return WriteFileReplacing(FileName, String(bytes.constData(), static_cast<size_t>(bytes.size())));
}

bool WriteMarkdownAsPdf(const String& Markdown, const String& Title, const String& FileName) {
  QByteArray bytes;
  {
    QBuffer out(&bytes);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&out);
    writer.setTitle(QString::fromStdString(Title));
    writer.setCreator(QString::fromStdString(Title));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);

    QTextDocument doc;
    LoadDrawingFonts();
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(QString::fromStdString(Markdown));
    doc.print(&writer);
  }  // the writer finishes the document as it goes
  return !bytes.isEmpty() &&
         WriteFileReplacing(FileName, String(bytes.constData(), static_cast<size_t>(bytes.size())));
}
