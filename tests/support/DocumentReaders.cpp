/*
 * Drives poppler's pdftoppm and pdfinfo through a shell and parses what they print, hands EMF
 * bytes to libemf2svg and picks text elements out of the SVG with regular expressions, and walks
 * the EMF records itself for font heights. The two helpers quote paths for the shell and collect a
 * command's standard output. Each reader returns an empty or zeroed result when a tool or a parse
 * fails.
 */
#include "DocumentReaders.h"

#include <emf2svg.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace testsupport {

namespace {
// Each embedded quote becomes '\'' (close, escaped quote, reopen), so a'b turns into 'a'\''b' and
// the shell sees one word.
std::string Quote(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Only standard output is read and the exit status is ignored, so a failing tool shows up as short
// or empty output; callers send stderr to /dev/null.
std::string Run(const std::string& Command) {
  std::string out;
  FILE* f = popen(Command.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}
}  // namespace

GrayPage::Box GrayPage::darkBox(unsigned char Threshold) const {
  Box b;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (at(x, y) >= Threshold) continue;
      // Later rows can hold dark pixels further left, so left needs the minimum test; top is set
      // only once, by the first dark row, since rows are scanned top-down.
      if (b.left < 0 || x < b.left) b.left = x;
      if (x > b.right) b.right = x;
      if (b.top < 0) b.top = y;
      b.bottom = y;
    }
  return b;
}

GrayPage RenderPdfPage(const std::filesystem::path& Pdf, int Dpi) {
  const std::string pgm = Run(Quote(KESTAL_PDFTOPPM) + " -gray -r " + std::to_string(Dpi) +
                              " -f 1 -l 1 " + Quote(Pdf) + " 2>/dev/null");
  GrayPage page;
  std::istringstream in(pgm);
  std::string magic;
  int maxval = 0;
  in >> magic >> page.width >> page.height >> maxval;
  // Only binary 8-bit PGM is accepted, so each pixel is exactly one byte of the raster.
  if (magic != "P5" || maxval != 255 || page.width <= 0 || page.height <= 0) return GrayPage{};
  // Skips the single whitespace byte between maxval and the raster.
  in.get();
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(page.pixels.data()),
          static_cast<std::streamsize>(page.pixels.size()));
  if (!in) return GrayPage{};
  return page;
}

PdfInfo ReadPdfInfo(const std::filesystem::path& Pdf) {
  PdfInfo info;
  std::istringstream in(Run(Quote(KESTAL_PDFINFO) + " " + Quote(Pdf) + " 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(line.c_str() + 6);
    if (line.rfind("Title:", 0) == 0) {
      const size_t v = line.find_first_not_of(' ', 6);
      info.title = v == std::string::npos ? "" : line.substr(v);
    }
    if (line.rfind("Page size:", 0) == 0)
      std::sscanf(line.c_str() + 10, " %lf x %lf", &info.widthPt, &info.heightPt);
  }
  return info;
}

std::vector<std::int32_t> EmfFontHeights(const std::string& Emf) {
  std::vector<std::int32_t> heights;
  for (size_t at = 0; at + 16 <= Emf.size();) {
    std::uint32_t type = 0, size = 0;
    std::memcpy(&type, Emf.data() + at, 4);
    std::memcpy(&size, Emf.data() + at + 4, 4);
    // Record type at offset 0 and size at offset 4; the loop needs 16 bytes so the height at
    // offset 12 is in range.
    if (type == 82) {
      std::int32_t h = 0;
      std::memcpy(&h, Emf.data() + at + 12, 4);
      heights.push_back(h);
    }
    // A size below 8 would never move past the header (0 would loop forever), so reading stops.
    if (size < 8) break;
    at += size;
  }
  return heights;
}

std::string EmfToSvg(const std::string& Emf) {
  generatorOptions options{};
  char ns[] = "";
  options.nameSpace = ns;
  options.svgDelimiter = true;
  options.emfplus = false;
  char* out = nullptr;
  size_t outLength = 0;
  // emf2svg takes a non-const buffer, hence the copy.
  std::string copy = Emf;
  const int ok = emf2svg(copy.data(), copy.size(), &out, &outLength, &options);
  std::string svg = ok != 0 && out != nullptr ? std::string(out, outLength) : std::string();
  std::free(out);
  return svg;
}

std::vector<SvgText> SvgTexts(const std::string& Svg) {
  std::vector<SvgText> out;
  static const std::regex element(R"re(<text ([^>]*)><!\[CDATA\[(.*?)\]\]></text>)re");
  static const std::regex attribute(R"re(([a-z-]+)="([^"]*)")re");
  for (auto m = std::sregex_iterator(Svg.begin(), Svg.end(), element); m != std::sregex_iterator();
       ++m) {
    SvgText t;
    t.text = (*m)[2];
    const std::string attributes = (*m)[1];
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         a != std::sregex_iterator(); ++a) {
      const std::string name = (*a)[1], value = (*a)[2];
      if (name == "font-family") t.family = value;
      double* number = name == "font-size" ? &t.size
                       : name == "x"       ? &t.x
                       : name == "y"       ? &t.y
                                           : nullptr;
      // from_chars leaves the value untouched on a bad number, so it stays 0.
      if (number != nullptr) std::from_chars(value.data(), value.data() + value.size(), *number);
    }
    out.push_back(t);
  }
  return out;
}

int CountOf(const std::string& Text, const std::string& Needle) {
  int n = 0;
  // Searching again from p + 1 counts overlaps: "aa" occurs twice in "aaa".
  for (size_t p = Text.find(Needle); p != std::string::npos; p = Text.find(Needle, p + 1)) ++n;
  return n;
}

}  // namespace testsupport
