/*
 * Stores a table of text cells, one row per feature and one column per object, with per-feature
 * properties whose kind (integer, double, string, tri-state) governs which texts a cell may hold.
 * Indices are 1-based throughout and bounds-failing calls mostly return quietly, while kind
 * mismatches throw through Fail. Typed setters write text that the typed getters read back through
 * the same parsers, and every successful edit ends with Changed. SaveToOpenFile writes a sectioned
 * text format that LoadFromOpenFile reads back, checking each value against its feature's kind.
 */
#include "DOV_dstruct_typed.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <new>
#include <utility>

#include "DOV_math1.h"
#include "DOV_stringl.h"
#include "DOV_textsave.h"
#include "SysUtils.h"

namespace {

// Indexed by TFeatKind value, so the order must match the enum: SaveToOpenFile indexes by kind and
// KindOfWord casts the loop index back to a kind.
const char* const KindNames[] = {"fkUndefined", "fkInteger", "fkDouble", "fkString", "fkTriState"};
const char* const PropNames[] = {"fplFeatNum", "fplFeatName", "fplFeatKind", "fplComment",
                                 "fplPresets", "fplSorted",   "fplGUIElem"};
// Indices into PropNames.
enum { plFeatNum, plFeatName, plFeatKind, plComment, plPresets, plSorted, plGUIElem };
constexpr size_t MaxNameLength = 20;
constexpr size_t MaxCommentLength = 60;
// Matches the six property lines SaveToOpenFile writes per feature; the loader reads exactly this
// many non-blank lines per defined feature.
constexpr Integer PropLinesPerFeature = 6;
constexpr Integer FormatVersion = 1;

// The empty text counts as a tri-state value, so an empty cell of a tri-state feature always
// passes the checks.
bool IsTriStateText(const String& s) {
  const String l = LowerCase(s);
  return l.empty() || l == "true" || l == "false";
}

// The one reading of a value of each numeric kind: the setters' checks, the loader and the
// getters take a text alike, so that a value stored is one its getter reads.
bool IntOfText(const String& s, Int64& Value) {
  // Both tests must pass: the syntax check rejects texts the converter might accept, and the
  // converter rejects in-range-looking texts that overflow Int64.
  return IsValidDecInt(s) && TryStrToInt64(s, Value);
}
bool DoubleOfText(const String& s, Double& Value) {
  return IsValidDouble(s, true, dsDot) && TryStrToDouble(s, Value);
}

// The kind a kind word names (ASCII case ignored); false for any other text.
bool KindOfWord(const String& Word, TFeatKind& Kind) {
  // Compares the lowered word to each lowered name, so "FKDOUBLE" yields fkDouble.
  for (int k = fkUndefined; k <= fkTriState; ++k)
    if (LowerCase(Word) == LowerCase(KindNames[k])) {
      Kind = static_cast<TFeatKind>(k);
      return true;
    }
  return false;
}

// Reads a decimal integer (blanks and a sign allowed) from Pos; false when none is there.
bool ReadInt(const String& s, Integer& Pos, Integer& Value) {
  // Pos is 1-based. For s = "  -12 x" and Pos = 1: blanks skip Pos to 3, the sign moves it to 4,
  // digits end at 6, "-12" is converted and Pos becomes 6. A lone sign or no digits restores Pos
  // to its starting value.
  const Integer start = Pos;
  while (Pos <= static_cast<Integer>(s.size()) && s[Pos - 1] == ' ') ++Pos;
  const Integer numStart = Pos;
  if (Pos <= static_cast<Integer>(s.size()) && (s[Pos - 1] == '-' || s[Pos - 1] == '+')) ++Pos;
  Integer digitsEnd = Pos;
  while (digitsEnd <= static_cast<Integer>(s.size()) && s[digitsEnd - 1] >= '0' &&
         s[digitsEnd - 1] <= '9')
    ++digitsEnd;
  if (digitsEnd == Pos || !TryStrToInt(s.substr(numStart - 1, digitsEnd - numStart), Value)) {
    Pos = start;
    return false;
  }
  Pos = digitsEnd;
  return true;
}

// Taking Int64 keeps the product from overflowing; 3 features by 10 objects gives 30 values, which
// must not exceed MaxFeatureValues.
bool CountsFit(Int64 feats, Int64 objs) {
  return feats >= 0 && objs >= 0 && feats <= MaxFeatures && feats * objs <= MaxFeatureValues;
}

}  // namespace

void ClearFeatProps(TFeatProps& Props) { Props = TFeatProps(); }

// Const so that getters and checks can throw with the component's error message.
void TFeatureMatrix::Fail(const String& Reason) const {
  throw ESDLDStructError(ComponentErrorMessage(this, Reason));
}

// Works on copies and swaps them in only after every resize succeeded, so an allocation failure
// leaves the matrix as it was and returns false. Cells kept keep their text; new cells and new
// features' properties are default-constructed, so new cells are empty, not Default.
bool TFeatureMatrix::Resize(Integer NFeats, Integer NObjs) {
  if (!CountsFit(NFeats, NObjs)) return false;
  try {
    std::vector<TFeatProps> props = FFeatProps;
    std::vector<TStrArray> vals = FFeatVals;
    props.resize(static_cast<size_t>(NFeats));
    vals.resize(static_cast<size_t>(NFeats));
    for (TStrArray& v : vals) v.resize(static_cast<size_t>(NObjs));
    FFeatProps.swap(props);
    FFeatVals.swap(vals);
  } catch (const std::bad_alloc&) {
    return false;
  }
  FNFeats = NFeats;
  FNObjs = NObjs;
  Changed();
  return true;
}

void TFeatureMatrix::Clear() {
  FFeatProps.clear();
  FFeatVals.clear();
  FNFeats = FNObjs = 0;
  Changed();
}

// Out of range gives default properties rather than an error.
TFeatProps TFeatureMatrix::GetFeatProps(Integer fix) const {
  return fix >= 1 && fix <= FNFeats ? FFeatProps[fix - 1] : TFeatProps();
}

void TFeatureMatrix::SetFeatProps(Integer fix, const TFeatProps& Props) {
  if (fix < 1 || fix > FNFeats) return;
  FFeatProps[fix - 1] = Props;
  Changed();
}

// feat may be FNFeats + 1 to append; the new feature has default properties and empty cells.
void TFeatureMatrix::InsertFeature(Integer feat) {
  if (feat < 1 || feat > FNFeats + 1 || !CountsFit(Int64(FNFeats) + 1, FNObjs)) return;
  FFeatProps.insert(FFeatProps.begin() + (feat - 1), TFeatProps());
  FFeatVals.insert(FFeatVals.begin() + (feat - 1), TStrArray(static_cast<size_t>(FNObjs)));
  ++FNFeats;
  Changed();
}

// "0" for numeric kinds and empty text otherwise; fix must already be in range, callers check it.
String TFeatureMatrix::Default(Integer fix) const {
  const TFeatKind k = FFeatProps[fix - 1].FeatKind;
  return k == fkInteger || k == fkDouble ? "0" : "";
}

void TFeatureMatrix::InsertObject(Integer obj) {
  // Only positions 1..FNObjs are accepted, and each feature gets its own default at the new
  // column.
  if (obj < 1 || obj > FNObjs || !CountsFit(FNFeats, Int64(FNObjs) + 1)) return;
  for (Integer f = 1; f <= FNFeats; ++f)
    FFeatVals[f - 1].insert(FFeatVals[f - 1].begin() + (obj - 1), Default(f));
  ++FNObjs;
  Changed();
}

void TFeatureMatrix::RemoveObject(Integer obj) {
  if (obj < 1 || obj > FNObjs) return;
  // Every feature's row loses the same column, keeping all rows FNObjs long.
  for (TStrArray& v : FFeatVals) v.erase(v.begin() + (obj - 1));
  --FNObjs;
  Changed();
}

void TFeatureMatrix::ClearObject(Integer obj) {
  if (obj < 1 || obj > FNObjs) return;
  for (Integer f = 1; f <= FNFeats; ++f) Val(f, obj) = Default(f);
  Changed();
}

void TFeatureMatrix::ClearFeature(Integer feat) {
  if (feat < 1 || feat > FNFeats) return;
  for (Integer o = 1; o <= FNObjs; ++o) Val(feat, o) = Default(feat);
  Changed();
}

void TFeatureMatrix::CopyObject(Integer Source, Integer Target) {
  if (Source < 1 || Source > FNObjs || Target < 1 || Target > FNObjs) return;
  for (Integer f = 1; f <= FNFeats; ++f) Val(f, Target) = Val(f, Source);
  Changed();
}

// Changed fires once per object, so a matrix with no objects fires nothing.
void TFeatureMatrix::ResetToDefault() {
  for (Integer o = 1; o <= FNObjs; ++o) {
    for (Integer f = 1; f <= FNFeats; ++f) Val(f, o) = Default(f);
    Changed();
  }
}

// Case-insensitive; the first match wins and -1 means none.
Integer TFeatureMatrix::FindFeatName(const String& Name) const {
  const String wanted = LowerCase(Name);
  for (Integer f = 1; f <= FNFeats; ++f)
    if (LowerCase(FFeatProps[f - 1].FeatName) == wanted) return f;
  return -1;
}

Integer TFeatureMatrix::FindFeatNum(Integer Num) const {
  for (Integer f = 1; f <= FNFeats; ++f)
    if (FFeatProps[f - 1].FeatNum == Num) return f;
  return -1;
}

// A non-matrix source falls to TComponent. Copies counts, properties, cells and the change handler
// without firing Changed.
void TFeatureMatrix::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TFeatureMatrix*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  FNFeats = src->FNFeats;
  FNObjs = src->FNObjs;
  FFeatProps = src->FFeatProps;
  FFeatVals = src->FFeatVals;
  OnChange = src->OnChange;
}

void TFeatureMatrix::AssignTo(TPersistent* Dest) {
  if (auto* d = dynamic_cast<TFeatureMatrix*>(Dest))
    d->Assign(this);
  else
    TComponent::AssignTo(Dest);
}

// ---- values ----

String TFeatureMatrix::TextFault(Integer fix, const String& Text, bool AllowEmpty) const {
  // Empty text means the value is acceptable. Undefined features reject every text; string
  // features accept any text; numeric kinds accept empty text only when AllowEmpty is set.
  const TFeatKind k = FFeatProps[fix - 1].FeatKind;
  if (k == fkUndefined) return "feature " + IntToStr(fix) + " is undefined";
  if (AllowEmpty && Text.empty() && (k == fkInteger || k == fkDouble)) return "";
  const String quoted = "feature value \"" + Text + "\"";
  Int64 i = 0;
  Double d = 0;
  if (k == fkInteger && !IntOfText(Text, i)) return quoted + " is not a valid integer number";
  if (k == fkDouble && !DoubleOfText(Text, d))
    return quoted + " is not a valid floating point number";
  if (k == fkTriState && !IsTriStateText(Text)) return quoted + " is not a valid tri-state value";
  return "";
}

void TFeatureMatrix::CheckText(Integer fix, const String& Text, bool AllowEmpty) const {
  if (const String fault = TextFault(fix, Text, AllowEmpty); !fault.empty()) Fail(fault);
}

String TFeatureMatrix::GetFeatValStr(Integer fix, Integer obj) const {
  // An undefined feature throws even though its cell may hold text.
  if (!Inside(fix, obj)) return "";
  if (FFeatProps[fix - 1].FeatKind == fkUndefined)
    Fail("feature " + IntToStr(fix) + " is undefined");
  return Val(fix, obj);
}

void TFeatureMatrix::SetFeatValStr(Integer fix, Integer obj, const String& FeatVal) {
  if (!Inside(fix, obj)) return;
  // Empty text is allowed here, so an integer cell may be left empty, and GetFeatValInt on it then
  // throws.
  CheckText(fix, FeatVal, true);
  Val(fix, obj) = FeatVal;
  Changed();
}

Int64 TFeatureMatrix::GetFeatValInt(Integer fix, Integer obj) const {
  if (!Inside(fix, obj)) return 0;
  Int64 v = 0;
  // Parses the stored text whatever the feature's kind, so it fails on empty cells and on
  // non-integer text.
  if (!IntOfText(Val(fix, obj), v)) Fail("feature is not an integer");
  return v;
}

void TFeatureMatrix::SetFeatValint(Integer fix, Integer obj, Int64 FeatVal) {
  if (!Inside(fix, obj)) return;
  const TFeatKind k = FFeatProps[fix - 1].FeatKind;
  // Integer text is stored in double and string features too, unlike Fill, which requires exactly
  // fkInteger.
  if (k != fkInteger && k != fkDouble && k != fkString)
    Fail("feature is not of numeric or string type");
  Val(fix, obj) = IntToStr(FeatVal);
  Changed();
}

Double TFeatureMatrix::GetFeatValDouble(Integer fix, Integer obj) const {
  if (!Inside(fix, obj)) return 0;
  Double v = 0;  // the text read to the nearest double
  if (!DoubleOfText(Val(fix, obj), v)) Fail("feature is not a floating point number");
  return v;
}

void TFeatureMatrix::SetFeatValDouble(Integer fix, Integer obj, Double FeatVal) {
  if (!Inside(fix, obj)) return;
  const TFeatKind k = FFeatProps[fix - 1].FeatKind;
  if (k != fkDouble && k != fkString) Fail("feature is not a floating point or string type");
  // Stored as round-trip text so GetFeatValDouble reads back the same double.
  Val(fix, obj) = RoundTripFloatText(FeatVal);
  Changed();
}

TTriState TFeatureMatrix::GetFeatValTriState(Integer fix, Integer obj) const {
  if (!Inside(fix, obj)) return tsUndefined;
  const String& s = Val(fix, obj);
  if (!IsTriStateText(s)) Fail("feature is not a tri-state value");
  return StrToTriState(s);
}

void TFeatureMatrix::SetFeatValTriState(Integer fix, Integer obj, TTriState FeatVal) {
  if (!Inside(fix, obj)) return;
  const TFeatKind k = FFeatProps[fix - 1].FeatKind;
  if (k != fkTriState && k != fkString) Fail("feature is not a tri-state or string type");
  Val(fix, obj) = TriStateToStr(FeatVal, 0);
  Changed();
}

bool TFeatureMatrix::Fill(Integer fix, const String& FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  // Empty text is rejected for numeric kinds here, unlike SetFeatValStr.
  CheckText(fix, FeatVal, false);
  for (String& v : FFeatVals[fix - 1]) v = FeatVal;
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(Integer fix, Int64 FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (FFeatProps[fix - 1].FeatKind != fkInteger)
    Fail("feature " + IntToStr(fix) + " is not an integer number");
  for (String& v : FFeatVals[fix - 1]) v = IntToStr(FeatVal);
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(Integer fix, Double FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (FFeatProps[fix - 1].FeatKind != fkDouble)
    Fail("feature " + IntToStr(fix) + " is not floating point number");
  for (String& v : FFeatVals[fix - 1]) v = RoundTripFloatText(FeatVal);
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(Integer fix, TTriState FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (FFeatProps[fix - 1].FeatKind != fkTriState)
    Fail("feature " + IntToStr(fix) + " is not a tri-state value");
  for (String& v : FFeatVals[fix - 1]) v = TriStateToStr(FeatVal, 0);
  Changed();
  return true;
}

// ---- the text format ----

void TFeatureMatrix::SaveToOpenFile(TTextFile& F) const {
  // The header carries the feature count and format version; the loader skips a definitions
  // section whose version differs.
  F.WriteLn("#featdef " + IntToStr(FNFeats) + " " + IntToStr(FormatVersion));
  for (Integer i = 1; i <= FNFeats; ++i) {
    const TFeatProps& p = FFeatProps[i - 1];
    const String n = IntToStr(i) + " ";
    F.WriteLn(n + PropNames[plFeatNum] + " " + IntToStr(p.FeatNum));
    F.WriteLn(n + PropNames[plFeatName] + " " + p.FeatName);
    // For a double feature 2 this writes "2 fplFeatKind fkDouble".
    F.WriteLn(n + PropNames[plFeatKind] + " " + KindNames[p.FeatKind]);
    F.WriteLn(n + PropNames[plComment] + " " + p.Comment);
    F.WriteLn(n + PropNames[plPresets] + " " + p.PresetValues);
    F.WriteLn(n + PropNames[plSorted] + " " + (p.Sorted ? "TRUE" : "FALSE"));
  }
  F.WriteLn("#featvals " + IntToStr(FNFeats) + " " + IntToStr(FNObjs));
  // Written object by object; empty cells are left out, and the loader leaves unlisted cells
  // empty.
  for (Integer o = 1; o <= FNObjs; ++o)
    for (Integer f = 1; f <= FNFeats; ++f)
      if (!Val(f, o).empty()) F.WriteLn(IntToStr(f) + " " + IntToStr(o) + " " + Val(f, o));
  F.WriteLn("#featend");
}

void TFeatureMatrix::Save(const String& FName) const {
  SaveTextFileReplacing(FName, [this](TTextFile& f) { SaveToOpenFile(f); });
}

Integer TFeatureMatrix::LoadFromOpenFile(TTextFile& F) {
  // Codes returned: 0 loaded, -1 no definitions or values section was taken, -2 a number, kind or
  // value did not parse or fit, -3 the values were not ended by a "#" line or blank line.
  constexpr Integer NoSection = -1, BadNumber = -2, CutShort = -3;
  // Clear first, so FNFeats is 0 until a definitions section is read and a values section before
  // it only matches when it declares 0 features.
  Clear();
  Integer result = NoSection;
  bool done = false;
  // The writer ends the values with "#featend": a file that ends before a line ends them (in
  // the definitions, before the values or among them) was cut short.
  bool valuesEnded = false;
  auto nextLine = [&](String& line) {
    if (F.Eof()) return false;
    line = F.ReadLine();
    return true;
  };
  String line;
  while (!done && nextLine(line)) {
    if (line.empty() || line[0] != '#') continue;
    const size_t blank = line.find(' ');
    const String keyword =
        LowerCase(line.substr(1, blank == String::npos ? String::npos : blank - 1));
    const String rest = blank == String::npos ? String() : StripLTBlanks(line.substr(blank + 1));
    // Lines starting with "#" are matched by keyword; any other line outside a section is skipped.
    if (keyword != "featdef" && keyword != "featvals") continue;  // featend and others
    Integer pos = 1, a = 0, b = 0;
    if (!ReadInt(rest, pos, a) || !ReadInt(rest, pos, b)) {
      result = BadNumber;
      break;
    }
    if (keyword == "featdef") {
      if (b != FormatVersion) continue;  // a version this reader does not know
      // Object count stays as it is; the values section sets it.
      if (!CountsFit(a, FNObjs) || !Resize(a, FNObjs)) {
        result = BadNumber;
        break;
      }
      result = 0;
      // Every feature defined has its kind: one the writer writes, by its word.
      std::vector<bool> kindRead(static_cast<size_t>(a), false);
      // Counts property lines, not features, so a feature with a line missing borrows the next
      // feature's line; unknown property names are consumed without effect.
      for (Integer k = 0; k < PropLinesPerFeature * a && !done; ++k) {
        String prop;
        do {
          if (!nextLine(prop)) {
            done = true;
            break;
          }
        } while (Trim(prop).empty());
        if (done) break;
        Integer p = 1, fix = 0;
        if (!ReadInt(prop, p, fix)) {
          result = BadNumber;
          done = true;
          break;
        }
        const String body = StripLTBlanks(prop.substr(static_cast<size_t>(p - 1)));
        const size_t sep = body.find(' ');
        const String name = LowerCase(body.substr(0, sep));
        const String value = sep == String::npos ? String() : StripLTBlanks(body.substr(sep + 1));
        // A line for a feature number outside 1..FNFeats is skipped but still counts.
        if (fix < 1 || fix > FNFeats) continue;
        TFeatProps& fp = FFeatProps[fix - 1];
        if (name == LowerCase(PropNames[plFeatNum])) {
          Integer vp = 1, num = 0;
          if (!ReadInt(value, vp, num)) {
            result = BadNumber;
            done = true;
            break;
          }
          fp.FeatNum = num;
        } else if (name == LowerCase(PropNames[plFeatName])) {
          // Names and comments are cut to their maximum length only on reading.
          fp.FeatName = value.substr(0, MaxNameLength);
        } else if (name == LowerCase(PropNames[plFeatKind])) {
          if (!KindOfWord(value, fp.FeatKind)) {
            result = BadNumber;
            done = true;
            break;
          }
          kindRead[static_cast<size_t>(fix - 1)] = true;
        } else if (name == LowerCase(PropNames[plComment])) {
          fp.Comment = value.substr(0, MaxCommentLength);
        } else if (name == LowerCase(PropNames[plPresets])) {
          fp.PresetValues = value;
        } else if (name == LowerCase(PropNames[plSorted])) {
          // Any text other than "true" in any case reads as false.
          fp.Sorted = LowerCase(value) == "true";
        }
      }
      // A feature with no kind line fails the whole load.
      if (!done && std::find(kindRead.begin(), kindRead.end(), false) != kindRead.end()) {
        result = BadNumber;
        break;
      }
    } else {
      // The values belong to the features defined before them, as many as were defined.
      if (a != FNFeats || !CountsFit(a, b) || !Resize(a, b)) {
        result = BadNumber;
        break;
      }
      result = 0;
      while (nextLine(line)) {
        // An empty line or any "#" line ends the values; only this sets valuesEnded, so a file
        // ending right after a value is reported cut short.
        if (line.empty() || line[0] == '#') {
          valuesEnded = true;
          break;
        }
        Integer p = 1, fix = 0, obj = 0;
        if (!ReadInt(line, p, fix) || !ReadInt(line, p, obj)) {
          result = BadNumber;
          break;
        }
        // Cells outside the matrix are skipped rather than rejected.
        if (!Inside(fix, obj)) continue;
        String value = StripLTBlanks(line.substr(static_cast<size_t>(p - 1)));
        // Checked with empty text allowed, matching what SaveToOpenFile writes from SetFeatValStr.
        if (!TextFault(fix, value, true).empty()) {  // a value its feature's getter cannot read
          result = BadNumber;
          break;
        }
        Val(fix, obj) = std::move(value);
      }
      done = true;
    }
  }
  // A bad number keeps its own code instead of CutShort.
  if (result == 0 && !valuesEnded) result = CutShort;
  Changed();
  return result;
}

Integer TFeatureMatrix::Load(const String& FName) {
  if (!FileExists(FName)) return -1;
  TTextFile f(FName);
  f.Reset();
  const Integer r = LoadFromOpenFile(f);
  f.CloseFile();
  // Shifts the loader's codes down by one so -1 is free for a missing file: 0 loaded, -1 no file,
  // -2 no section, -3 bad number, -4 cut short.
  return r == 0 ? 0 : r == -1 ? -2 : r == -2 ? -3 : -4;
}
