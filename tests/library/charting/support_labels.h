#pragma once
// The rules every tick label keeps, checked on the labels a scale actually draws, whatever the
// kind of label (numbers, times, dates, user texts) and the orientation, each judged by the
// tick it stands on (the value and pixel the scale drew that tick at, not the value it offers
// with the label):
// - every label stands on a tick drawn just before it, inside the axis's range (less than half
//   a pixel beyond its ends);
// - labels of different ticks keep a blank's width apart along the axis (on the same text line
//   of a horizontal axis; in the one column of a vertical axis);
// - no label reaches beyond the control's ends along the axis (across it, the room is what the
//   owner's margins leave);
// - an axis with room for a label shows one: one with ticks, and a numeric one whatever its
//   range;
// - the labels of neighbouring labelled ticks differ (a tick's lines taken together), in every
//   form;
// - a number, or a clock time of seconds, reads back as its tick: within half the distance to
//   its nearest labelled neighbour (a lone label: within half the range), on a logarithmic axis
//   over a decade or more in the logarithms;
// - a date or a time of day reads back as its tick: every part it shows (year, two-digit year,
//   month by number or name, day, hour on either clock, minute, second, millisecond) is the
//   tick's, the tick taken to its millisecond, so the tick lies within what the label shows.
// Where a label stands is what DOV_Scale.h says (above TLabelForm): the labels given for one
// tick follow each other, the first on the tick's label line and each next one a line further
// out; on a horizontal axis centred on the tick and moved in to 2 pixels from the control's
// side edges; on a vertical axis the tick's lines centred on it (the first) and stacked above
// it, moved in to 2 pixels from the control's top and bottom edges.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "DOV_Scale.h"
#include "SysUtils.h"

namespace scalelabels {

struct TShownLabel {
  Double Value;  // of the tick drawn just before the label; NaN where none was
  String Text;
  Double Offered = 0;  // the value OnBeforeTickLabel was given with the text
};

// Collects into Shown the labels the scale draws: the texts OnBeforeTickLabel is given that
// are not empty, each with the value of the tick OnScaleTickDrawn reported just before it (a
// tick's labels follow it; a label offered with another value than the labels before it on
// the same tick has no tick of its own). A handler the scale had for its ticks is kept.
inline void Record(TScale& Scale, std::vector<TShownLabel>& Shown) {
  struct TLastTick {
    bool Drawn = false, Labelled = false;
    Double Value = 0, Offered = 0;
  };
  auto last = std::make_shared<TLastTick>();
  Scale.OnScaleTickDrawn = [last, before = Scale.OnScaleTickDrawn](TObject* S, TCanvas* C,
                                                                   TScaleType T, Double v,
                                                                   Integer x, Integer y) {
    *last = {true, false, v, 0};
    if (before) before(S, C, T, v, x, y);
  };
  Scale.OnBeforeTickLabel = [&Shown, last](TObject*, TScaleType, Double v, String& t) {
    if (t.empty()) return;
    const bool own = last->Drawn && (!last->Labelled || last->Offered == v);
    last->Labelled = true;
    last->Offered = v;
    Shown.push_back({own ? last->Value : std::numeric_limits<Double>::quiet_NaN(), t, v});
  };
}

// The number a label reads as, blanks around it ignored; NaN when it is none.
inline Double ReadBack(const String& Text) {
  const size_t from = Text.find_first_not_of(' ');
  const size_t to = Text.find_last_not_of(' ') + 1;
  Double v = std::numeric_limits<Double>::quiet_NaN();
  if (from == String::npos) return v;
  const auto r = std::from_chars(Text.data() + from, Text.data() + to, v);
  return r.ec == std::errc() && r.ptr == Text.data() + to
             ? v
             : std::numeric_limits<Double>::quiet_NaN();
}

// The seconds a clock time of a time axis reads as (sign, hours, minutes, seconds and a
// decimal fraction: "-01:02:03.250"); NaN when it is none.
inline Double ReadSeconds(const String& Text) {
  const Double none = std::numeric_limits<Double>::quiet_NaN();
  if (Text.size() < 9 || (Text[0] != ' ' && Text[0] != '-')) return none;
  const size_t c1 = Text.find(':', 1);
  if (c1 == String::npos || Text.size() < c1 + 6 || Text[c1 + 3] != ':') return none;
  const auto digits = [&Text](size_t From, size_t To, Double& v) {
    v = 0;
    for (size_t i = From; i < To; ++i) {
      if (Text[i] < '0' || Text[i] > '9') return false;
      v = 10 * v + (Text[i] - '0');
    }
    return To > From;
  };
  Double h = 0, m = 0, s = 0;
  if (!digits(1, c1, h) || !digits(c1 + 1, c1 + 3, m) || !digits(c1 + 4, c1 + 6, s)) return none;
  if (m >= 60 || s >= 60) return none;
  Double seconds = 3600 * h + 60 * m + s;
  if (Text.size() > c1 + 6) {
    Double fraction = 0;
    if (Text[c1 + 6] != '.' || !digits(c1 + 7, Text.size(), fraction)) return none;
    seconds += fraction / std::pow(10.0, static_cast<Double>(Text.size() - c1 - 7));
  }
  return Text[0] == '-' ? -seconds : seconds;
}

// Why a label of a date/time axis does not read back as the tick at Value, as Format writes
// it (date parts joined by its date separator, clock parts by its time separator); empty when
// every part it shows is the tick's. Axis values count days from 30 December 1899 linearly,
// also before it; the tick is taken to its millisecond, the finest part a label shows.
inline String DateLabelBroken(const TDTLabel& Format, const String& Text, Double Value) {
  const long long perDay = 86400000;
  const long long total = std::llround(Value * perDay);
  const long long day = total >= 0 ? total / perDay : -((-total + perDay - 1) / perDay);
  const long long ms = total - day * perDay;
  Word year = 0, month = 0, dayOfMonth = 0;
  DecodeDate(static_cast<TDateTime>(day), year, month, dayOfMonth);
  std::ostringstream why;
  why << "\"" << Text << "\" at " << std::setprecision(17) << Value << " (" << year << "-" << month
      << "-" << dayOfMonth << " " << ms << " ms) ";
  std::smatch m;
  const auto number = [&m](size_t i) { return std::stoll(m[i].str()); };
  const auto Quote = [](char c) { return "[" + String(1, c) + "]"; };
  const String T = Quote(Format.TimeSeparator());
  // Clock times: hour, minute, second and millisecond where shown.
  const std::regex clock24("(\\d\\d)" + T + "(\\d\\d)(?:" + T + "(\\d\\d)(?:\\.(\\d{3}))?)?");
  const std::regex clockH("(\\d{1,2})h(?:(\\d\\d)(?:" + T + "(\\d\\d)(?:\\.(\\d{3}))?)?)?");
  const std::regex clock12("(\\d{1,2})(?:" + T +
                           "(\\d\\d)(?:\\.(\\d\\d)(?:\\.(\\d{3}))?)?)?(am|pm)");
  if (std::regex_match(Text, m, clock24) || std::regex_match(Text, m, clockH) ||
      std::regex_match(Text, m, clock12)) {
    long long hour = number(1);
    if (m.size() > 5 && m[5].matched) {
      if (hour < 1 || hour > 12) return why.str() + "has no 12-hour clock's hour";
      hour = hour % 12 + (m[5].str() == "pm" ? 12 : 0);
    }
    const long long shown[4] = {hour, m[2].matched ? number(2) : -1, m[3].matched ? number(3) : -1,
                                m[4].matched ? number(4) : -1};
    const long long tick[4] = {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
    for (int i = 0; i < 4; ++i)
      if (shown[i] >= 0 && shown[i] != tick[i]) return why.str() + "shows another time";
    return "";
  }
  // Dates: the parts between the date separators, a month by number or by name.
  std::vector<String> parts;
  for (size_t from = 0;;) {
    const size_t to = Text.find(Format.DateSeparator(), from);
    parts.push_back(Text.substr(from, to == String::npos ? String::npos : to - from));
    if (to == String::npos) break;
    from = to + 1;
  }
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto Digits = [](const String& t) {
    return !t.empty() && t.size() <= 4 &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto IsYear = [&](const String& t) {
    if (!Digits(t)) return false;
    const long long y = std::stoll(t);
    if (Format.YearLength() == ylYY) return t.size() == 2 && y == year % 100;
    if (Format.YearLength() == ylYYYY && t.size() != 4) return false;
    return y == year;
  };
  const auto IsMonth = [&](const String& t) {
    if (Format.MonthName()) return t.size() == 3 && t == kMonths[month - 1];
    return Digits(t) && t.size() == 2 && std::stoll(t) == month;
  };
  const auto IsDay = [&](const String& t) {
    return Digits(t) && t.size() == 2 && std::stoll(t) == dayOfMonth;
  };
  const bool yearShown = Format.YearLength() != ylNone;
  const TDateOrder order = Format.DateOrder();
  bool reads = false;
  if (parts.size() == 3 && yearShown) {  // a day with its year
    reads = order == doDDMMYY   ? IsDay(parts[0]) && IsMonth(parts[1]) && IsYear(parts[2])
            : order == doMMDDYY ? IsMonth(parts[0]) && IsDay(parts[1]) && IsYear(parts[2])
                                : IsYear(parts[0]) && IsMonth(parts[1]) && IsDay(parts[2]);
  } else if (parts.size() == 2 && !yearShown) {  // a day without its year
    reads = order == doDDMMYY ? IsDay(parts[0]) && IsMonth(parts[1])
                              : IsMonth(parts[0]) && IsDay(parts[1]);
  } else if (parts.size() == 2) {  // a month with its year
    reads = order == doYYMMDD ? IsYear(parts[0]) && IsMonth(parts[1])
                              : IsMonth(parts[0]) && IsYear(parts[1]);
  } else if (parts.size() == 1) {  // a month without its year, or a year (written whole
                                   // where the year part is switched off)
    const bool wholeYear = Format.YearLength() != ylYY && Digits(parts[0]) && parts[0][0] != '0' &&
                           std::stoll(parts[0]) == year;
    reads = (!yearShown && IsMonth(parts[0])) || (yearShown && IsYear(parts[0])) || wholeYear;
  }
  return reads ? "" : why.str() + "shows another date";
}

// The first rule the labels break, told in words; empty when they keep them all.
inline String BrokenRule(const TScale& Scale, const std::vector<TShownLabel>& Shown) {
  std::ostringstream why;
  why.precision(17);
  const bool horizontal = Scale.ScaleType() == sctXB || Scale.ScaleType() == sctXT;
  // Every label on a tick of its own inside the range, reckoned from the range: the tick's
  // distance from RangeLow's end in pixels (in the logarithms on a logarithmic axis).
  const Double length = horizontal ? Scale.Width() - Scale.MarginLeft() - Scale.MarginRight() - 1
                                   : Scale.Height() - Scale.MarginTop() - Scale.MarginBottom() - 1;
  const auto Along = [&Scale, length](Double v) {
    Double a = Scale.RangeLow(), b = Scale.RangeHigh();
    if (Scale.Logarithmic()) a = std::log(a), b = std::log(b), v = v > 0 ? std::log(v) : -1e300;
    return (v - a) / (b - a) * length;
  };
  for (const TShownLabel& l : Shown) {
    if (l.Value != l.Value) {
      why << "\"" << l.Text << "\" (offered with " << l.Offered << ") has no tick of its own";
      return why.str();
    }
    const Double along = Along(l.Value);
    if (!(along > -0.5 && along < length + 0.5)) {
      why << "\"" << l.Text << "\" stands on the tick at " << l.Value << ", " << along
          << " pixels along an axis of " << length;
      return why.str();
    }
  }
  // Neighbouring ticks: their labels (all lines of a tick) differ.
  String before, current;
  for (size_t i = 0; i < Shown.size(); ++i) {
    const bool sameTick = i > 0 && Shown[i].Value == Shown[i - 1].Value;
    current = sameTick ? current + "\n" + Shown[i].Text : Shown[i].Text;
    const bool tickEnds = i + 1 == Shown.size() || Shown[i + 1].Value != Shown[i].Value;
    if (!tickEnds) continue;
    if (!before.empty() && current == before) {
      why << "\"" << current << "\" twice in a row, the second at " << Shown[i].Value;
      return why.str();
    }
    before = current;
  }
  // Numbers: every label of a numeric axis without an inscription; on a time axis its clock
  // times, and the numbers it falls back to where the range is too long for clock times.
  const bool numeric = Scale.LabelType() == ftNum && Scale.ScaleInscript().empty();
  const bool seconds = Scale.LabelType() == ftTime;
  // A logarithmic axis over a decade or more with DecPlaces -3 writes the decades' exponents.
  const bool decades =
      Scale.Logarithmic() && std::fabs(std::log10(Scale.RangeHigh() / Scale.RangeLow())) >= 1;
  const bool exponents = decades && Scale.DecPlaces() == -3;
  // Over decades a label reads back as its tick in the logarithms.
  const auto Scaled = [decades](Double v) { return decades ? (v > 0 ? std::log(v) : -1e300) : v; };
  for (size_t i = 0; (numeric || seconds) && i < Shown.size(); ++i) {
    const TShownLabel& l = Shown[i];
    Double read = ReadBack(l.Text);
    if (seconds && read != read) read = ReadSeconds(l.Text);
    if (exponents) read = std::pow(10.0, read);
    Double distance = std::numeric_limits<Double>::infinity();
    const Double at = Scaled(l.Value);
    if (i > 0) distance = std::fabs(at - Scaled(Shown[i - 1].Value));
    if (i + 1 < Shown.size())
      distance = std::min(distance, std::fabs(Scaled(Shown[i + 1].Value) - at));
    if (Shown.size() == 1)
      distance = std::fabs(Scaled(Scale.RangeHigh()) - Scaled(Scale.RangeLow()));
    if (!(std::fabs(Scaled(read) - at) <= distance / 2)) {
      why << "\"" << l.Text << "\" at " << l.Value << " reads " << read << ", farther than "
          << distance / 2;
      return why.str();
    }
  }
  // Dates and times of day.
  if (Scale.LabelType() == ftDateTime && Scale.ScaleInscript().empty())
    for (const TShownLabel& l : Shown)
      if (const String broken = DateLabelBroken(*Scale.DateFormat(), l.Text, l.Value);
          !broken.empty())
        return broken;
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(Scale.Font());
  TCanvas* cv = measure.Canvas();
  const Integer gap = std::max(cv->TextWidth(" "), 2);
  const Integer h = cv->TextHeight("0");
  const Integer W = Scale.Width(), H = Scale.Height();
  // A label that does not fit is left out: an axis too short for any label may stay bare, one
  // that holds 16 wide characters (two lines across a vertical one) may not.
  const bool holdsALabel = horizontal ? W >= 16 * cv->TextWidth("W") + 4 : H >= 2 * h + 4;
  const bool labelled = Scale.LabelType() != ftNoFigs &&
                        (Scale.LabelType() != ftUserText || !Scale.UserTickText().empty());
  if (holdsALabel && labelled && (Scale.NumTicks() > 0 || Scale.LabelType() == ftNum) &&
      Shown.empty())
    return "an axis with room for a label shows none";
  struct TBox {
    Integer left, top, right, bottom;  // the cell, right and bottom beyond its last pixel
    Integer line;                      // the text line of a horizontal axis (0 on a vertical)
    size_t tick;                       // labels of one tick share it
    String text;
  };
  std::vector<TBox> boxes;
  for (size_t i = 0; i < Shown.size();) {
    size_t end = i + 1;
    while (end < Shown.size() && Shown[end].Value == Shown[i].Value) ++end;
    const Integer p = Scale.R2M(Shown[i].Value);
    const Integer lines = static_cast<Integer>(end - i);
    // A vertical axis: the tick's lines stacked upwards from the one centred on the tick.
    // In 64 bits: a pixel may be clamped to the ends of the 32-bit range.
    long long blockTop = static_cast<long long>(p) - h / 2 - (lines - 1) * h;
    blockTop = std::min<long long>(blockTop, H - 2 - lines * h);
    blockTop = std::max<long long>(blockTop, 2);
    for (size_t k = i; k < end; ++k) {
      const Integer line = static_cast<Integer>(k - i);
      const Integer w = cv->TextWidth(Shown[k].Text);
      TBox b{};
      if (horizontal) {
        long long left = p - std::min<long long>(w / 2, static_cast<long long>(p) - 2);
        if (static_cast<long long>(p) + w / 2 >= W - 2) left = W - 2 * (w / 2) - 2;
        b.left = static_cast<Integer>(left);
        if (Scale.ScaleType() == sctXB)
          b.top = H - Scale.MarginBottom() - 1 - 7 - (line + 1) * h;
        else
          b.top = Scale.MarginTop() + 7 + line * h;
        b.line = line;
      } else {
        b.left = Scale.ScaleType() == sctYL ? Scale.MarginLeft() + 8
                                            : W - Scale.MarginRight() - 1 - 8 - w;
        b.top = static_cast<Integer>(blockTop) + (lines - 1 - line) * h;
        b.line = 0;
      }
      b.right = b.left + w;
      b.bottom = b.top + h;
      b.tick = i;
      b.text = Shown[k].Text;
      if (horizontal ? b.left < 0 || b.right > W : b.top < 0 || b.bottom > H) {
        why << "\"" << b.text << "\" at " << Shown[k].Value << " is cut: x " << b.left << " .. "
            << b.right << ", y " << b.top << " .. " << b.bottom << " in " << W << " x " << H;
        return why.str();
      }
      boxes.push_back(b);
    }
    i = end;
  }
  // Along the axis: the first pixel and the one beyond the last.
  const auto from = [horizontal](const TBox& b) { return horizontal ? b.left : b.top; };
  const auto to = [horizontal](const TBox& b) { return horizontal ? b.right : b.bottom; };
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const TBox &a = boxes[i], &b = boxes[j];
      if (a.tick == b.tick || a.line != b.line) continue;
      if (from(a) < to(b) + gap && from(b) < to(a) + gap) {
        why << "\"" << a.text << "\" at " << from(a) << " .. " << to(a) << " and \"" << b.text
            << "\" at " << from(b) << " .. " << to(b) << " are less than " << gap << " apart";
        return why.str();
      }
    }
  return "";
}

}  // namespace scalelabels
