/*
 * Implements the text label's setters, copying and its XML writing and reading. Setters store one
 * field and call Changed, which fires OnChange when a handler is set. CopyFields copies every
 * stored field except OnChange, the font by value through Assign, and is shared by Assign and the
 * reader. WriteToOpenXMLFile emits one custtextlbl element through the local helpers for colours,
 * positions and font styles. ReadFromOpenXMLFile parses the child tags into a working copy and
 * commits it, with one change event, only at the closing tag.
 */
#include "DOV_textlabel.h"

#include <algorithm>
#include <cmath>

#include "DOV_math1.h"
#include "DOV_streams.h"
#include "DOV_xmlenvelope.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

// Used both in the root line and in the closing line the writer emits; the reader's end entry
// "/custtextlbl" in kLabelTags has to stay in step with it.
constexpr const char* kRootTag = "custtextlbl";
constexpr Integer kMinLayer = 1;
constexpr Integer kMaxLayer = 16;
constexpr Integer kMaxIndent = 255;
constexpr int kPositionWidth = 12;  // " 1.000E+0002"

// The enumerators are the indices of kLabelTags, which the reader's switch compares with the tag
// number it gets back, so both lists must keep the same order.
enum TLabelTag {
  tagPosXY,
  tagColors,
  tagShadowOfs,
  tagLayer,
  tagTransparent,
  tagVisible,
  tagAlignment,
  tagAttachMode,
  tagFont,
  tagStyle,
  tagCaption,
  tagEnd,
  tagDummy
};
const TStrArray kLabelTags = {"posxy",   "colors",       "shadowofs",  "layer", "transparent",
                              "visible", "alignment",    "attachmode", "font",  "style",
                              "caption", "/custtextlbl", "dummy"};

// Six upper-case hex digits of the colour's low 24 bits.
String Hex6(TColor c) {
  static const char digits[] = "0123456789ABCDEF";
  // Only the low 24 bits survive, so a colour such as 0x00C0C0C0 is written "C0C0C0" and any high
  // byte is dropped.
  const auto v = static_cast<std::uint32_t>(c) & 0xFFFFFFu;
  String s(6, '0');
  // Digit i comes from nibble i and is placed from the right. For 0x808080, nibble 0 (0) goes to
  // s[5] and nibble 1 (8) to s[4], giving "808080".
  for (int i = 0; i < 6; ++i) s[static_cast<size_t>(5 - i)] = digits[(v >> (4 * i)) & 15];
  return s;
}

Integer DecimalOf(const String& s) {
  Integer pos = 1;
  return ScanDecimal(s, pos);
}

TColor HexOf(const String& s) {
  Integer pos = 1;
  return static_cast<TColor>(ScanHex(s, pos));
}

// A position as the writer writes it, read as a field of a table (ReadNumberField: "," may
// stand for the point too): Position keeps its value where the text is not a finite number as
// a whole ("INF", "1e400", "12abc").
void ReadPosition(const String& s, Double& Position) {
  Double v = 0;
  // The field is overwritten only when ReadNumberField reports success.
  if (ReadNumberField(s, v)) Position = v;
}

// A position in the file: the 12-character exponent form where that reads back as the value
// itself, else its shortest exact digits (TableFloatText), so that a label comes back where it
// was at any zoom. A value that is not finite keeps Str's text, which the reader passes over.
String PositionText(Double x) {
  const String form = Str(x, kPositionWidth, -1);
  const String text = TableFloatText(x, form, true);
  return text.empty() ? form : text;
}

// The index of Name in a value-name table, -1 when it is not there (case matters).
template <size_t N>
int IndexIn(const char* const (&Table)[N], const String& Name) {
  // A linear scan in which the first exact match wins.
  for (size_t i = 0; i < N; ++i)
    if (Name == Table[i]) return static_cast<int>(i);
  return -1;
}

String FontStyleText(TFontStyles s) {
  String text;
  // Walks the four style ordinals in order and appends the table name of each one present,
  // separated by blanks. Bold plus italic gives "fsBold fsItalic", which FontStylesOf splits again
  // at the blanks.
  for (int i = 0; i < 4; ++i)
    if (s.Contains(static_cast<TFontStyle>(i))) {
      if (!text.empty()) text += ' ';
      text += xmlFontStyle[i];
    }
  return text;
}

TFontStyles FontStylesOf(const String& text) {
  TFontStyles s;
  size_t p = 0;
  while (p < text.size()) {
    // find gives npos when no blank follows; clamping it to the size lets the last word run to the
    // end. Two blanks in a row yield an empty word, which matches no name and is skipped, as is
    // any unknown name.
    const size_t q = std::min(text.find(' ', p), text.size());
    const int ix = IndexIn(xmlFontStyle, text.substr(p, q - p));
    if (ix >= 0) s = s + static_cast<TFontStyle>(ix);
    p = q + 1;
  }
  return s;
}

}  // namespace

// The label owns its font from construction on, so FFont is never null; getters, Assign and the
// reader all rely on this.
TCustomTextLabel::TCustomTextLabel() : FFont(std::make_unique<TFont>()) {
  FFont->SetColor(clBlack);
}

TCustomTextLabel::~TCustomTextLabel() = default;

void TCustomTextLabel::Changed() {
  if (OnChange) OnChange(this);
}

void TCustomTextLabel::SetTxtLblPosX(Double Value) {
  FPosX = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblPosY(Double Value) {
  FPosY = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblShadowDx(Integer Value) {
  FXShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblShadowDy(Integer Value) {
  FYShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorShadow(TColor Value) {
  FColorShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblVertAlignment(TVerticalAlignment Value) {
  FVertAlign = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblScreenPos(TTxtLblAttachMode Value) {
  FAttachDat = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorBkg(TColor Value) {
  FColorBkg = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorBrd(TColor Value) {
  FColorBrd = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblTranspar(bool Value) {
  FTransPar = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblMode(TTxtLblMode Value) {
  FMode = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblVisible(bool Value) {
  FVisible = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblLayer(Integer Value) {
  // A value outside 1 ... 16 leaves the layer unchanged and fires no event.
  if (Value < kMinLayer || Value > kMaxLayer) return;
  FLayer = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblFont(TFont* Value) {
  // The caller's font is only copied from; it stays owned by the caller.
  FFont->Assign(Value);
  Changed();
}

void TCustomTextLabel::SetTxtLblCaption(const String& Value) {
  FCaption = Value;
  // Each byte below 32 except LF becomes a blank, so "a\r\nb" is stored as "a \nb" and a tab
  // becomes a single blank.
  for (char& c : FCaption)
    if (static_cast<unsigned char>(c) < ' ' && c != '\n') c = ' ';
  Changed();
}

// Fires no event and does not touch OnChange; the caption is copied as it is, without passing
// through SetTxtLblCaption.
void TCustomTextLabel::CopyFields(const TCustomTextLabel& Src) {
  FPosX = Src.FPosX;
  FPosY = Src.FPosY;
  FLayer = Src.FLayer;
  FXShadow = Src.FXShadow;
  FYShadow = Src.FYShadow;
  FColorShadow = Src.FColorShadow;
  FAlignment = Src.FAlignment;
  FVertAlign = Src.FVertAlign;
  FAttachDat = Src.FAttachDat;
  FColorBkg = Src.FColorBkg;
  FColorBrd = Src.FColorBrd;
  FTransPar = Src.FTransPar;
  FFont->Assign(Src.FFont.get());
  FCaption = Src.FCaption;
  FMode = Src.FMode;
  FVisible = Src.FVisible;
}

void TCustomTextLabel::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCustomTextLabel*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  CopyFields(*src);
  // Unlike CopyFields, Assign also takes over the source's OnChange handler. It fires no change
  // event itself.
  OnChange = src->OnChange;
}

void TCustomTextLabel::AssignTo(TPersistent* Dest) {
  // Routing a label destination through Dest->Assign keeps the copying logic in a single place.
  if (dynamic_cast<TCustomTextLabel*>(Dest) != nullptr)
    Dest->Assign(this);
  else
    TPersistent::AssignTo(Dest);
}

// ---- XML ---------------------------------------------------------------------------------------

void TCustomTextLabel::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader,
                                          const String& DataID, Integer Indent) {
  // The indent is clamped, so 0 or a negative value gives one blank and 300 gives 255. Child lines
  // are indented two blanks further.
  const String in(static_cast<size_t>(std::clamp(Indent, 1, kMaxIndent)), ' ');
  const String in2 = in + "  ";
  auto line = [&](const String& s) { TextFile.WriteLn(s); };
  if (CreateHeader) line(in + XMLDeclarationLine);
  // A blank line precedes every element, with or without the declaration header.
  line("");
  line(in + XMLCommentLine("TCustomTextLabel"));
  line(in + XMLRootLine(kRootTag, "1.0", 0, DataID));
  line(in2 + "<posxy x=" + PositionText(FPosX) + " y=" + PositionText(FPosY) + " />");
  line(in2 + "<caption>" + XMLText(FCaption) + "</caption>");
  line(in2 + "<colors brd=$" + Hex6(FColorBrd) + " bg=$" + Hex6(FColorBkg) + " shdw=$" +
       Hex6(FColorShadow) + " />");
  line(in2 + "<shadowofs dx=" + IntToStr(FXShadow) + " dy=" + IntToStr(FYShadow) + " />");
  line(in2 + "<layer val=" + IntToStr(FLayer) + " />");
  line(in2 + "<transparent val=" + (FTransPar ? "1" : "0") + " />");
  line(in2 + "<visible val=" + (FVisible ? "1" : "0") + " />");
  // Enum values index the name tables directly. The reader maps the names back with IndexIn, so
  // the same table order is what makes the values round-trip.
  line(in2 + "<alignment horiz=" + xmlAlignment[FAlignment] +
       " vert=" + xmlVerticalAlignment[FVertAlign] + " />");
  line(in2 + "<attachmode val=" + xmlTxtLblAttachMode[FAttachDat] + " />");
  // The style list is quoted because it can contain blanks.
  line(in2 + "<font name=\"" + FFont->Name() + "\" size=" + IntToStr(FFont->Size()) + " color=$" +
       Hex6(FFont->Color()) + " style=\"" + FontStyleText(FFont->Style()) + "\" />");
  line(in2 + "<style val=" + xmlTxtLblMode[FMode] + " />");
  line(in + "</" + kRootTag + ">");
}

bool TCustomTextLabel::ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID) {
  String id;
  // When no matching root is found, the reader returns before anything in the label is touched.
  if (!FindXMLRootInTextFile(TextFile, kRootTag, 0, DataID, id)) return false;
  // Read into a copy: a label element that breaks off changes nothing.
  TCustomTextLabel work;
  // Starting from a copy means a child tag that is missing from the file leaves its property as it
  // was.
  work.CopyFields(*this);
  String a, content;
  for (;;) {
    // The result is an index into kLabelTags. The tag's attribute text lands in a and its element
    // text in content.
    const Integer tag = ReadNextTagInTextFile(TextFile, kLabelTags, a, content);
    auto attr = [&](const char* name) { return ScanForXMLAttrib(a, name); };
    switch (tag) {
      case tagPosXY:
        ReadPosition(attr("x"), work.FPosX);
        ReadPosition(attr("y"), work.FPosY);
        break;
      case tagColors:
        work.FColorBrd = HexOf(attr("brd"));
        work.FColorBkg = HexOf(attr("bg"));
        work.FColorShadow = HexOf(attr("shdw"));
        break;
      case tagShadowOfs:
        work.FXShadow = DecimalOf(attr("dx"));
        work.FYShadow = DecimalOf(attr("dy"));
        break;
      case tagLayer: {
        const Integer layer = DecimalOf(attr("val"));
        if (layer >= kMinLayer && layer <= kMaxLayer) work.FLayer = layer;
        break;
      }
      // Only the value 1 counts as true; "0", any other number, or a missing attribute gives
      // false.
      case tagTransparent: work.FTransPar = DecimalOf(attr("val")) == 1; break;
      case tagVisible: work.FVisible = DecimalOf(attr("val")) == 1; break;
      case tagAlignment: {
        const int h = IndexIn(xmlAlignment, attr("horiz"));
        const int v = IndexIn(xmlVerticalAlignment, attr("vert"));
        if (h >= 0) work.FAlignment = static_cast<TAlignment>(h);
        if (v >= 0) work.FVertAlign = static_cast<TVerticalAlignment>(v);
        break;
      }
      case tagAttachMode: {
        const int m = IndexIn(xmlTxtLblAttachMode, attr("val"));
        if (m >= 0) work.FAttachDat = static_cast<TTxtLblAttachMode>(m);
        break;
      }
      case tagFont: {
        const String name = attr("name");
        // An empty name or a size of 0 or less keeps the font's current value, while colour and
        // style are always overwritten. A missing style attribute therefore clears every style.
        if (!name.empty()) work.FFont->SetName(name);
        const Integer size = DecimalOf(attr("size"));
        if (size > 0) work.FFont->SetSize(size);
        work.FFont->SetColor(HexOf(attr("color")));
        work.FFont->SetStyle(FontStylesOf(attr("style")));
        break;
      }
      case tagStyle: {
        const int m = IndexIn(xmlTxtLblMode, attr("val"));
        if (m >= 0) work.FMode = static_cast<TTxtLblMode>(m);
        break;
      }
      // The decoded text goes straight into the field, without the control-character blanking that
      // SetTxtLblCaption applies.
      case tagCaption: work.FCaption = XMLTextValue(content); break;
      case tagEnd:
        // All values are committed together here, followed by a single change event for the whole
        // element.
        CopyFields(work);
        Changed();
        return true;
      default:
        // Unlisted tags, "dummy" among them, are passed over. Reaching the end of the file first
        // returns false with this label untouched.
        if (TextFile.Eof()) return false;
        break;
    }
  }
}
