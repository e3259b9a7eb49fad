/*
 * Tests of the typed feature matrix and the associative array. The feature matrix stores each
 * value as text and checks it against its feature's kind both when setting and when getting,
 * throwing ESDLDStructError with a message naming the component. It saves to a text format of
 * `#featdef`, `#featvals` and `#featend` sections. `Load` reports 0 for success, -1 for a missing
 * file, -2 when no section is found, -3 for a damaged entry and -4 for a file cut short. The
 * associative array keys values case-insensitively by default, and it writes and reads an XML
 * stream that keeps each value's kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "DOV_dstruct_typed.h"
#include "SysUtils.h"
#include "TestSupport.h"

// Test names show the value and its kind.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << "kind " << v.VarType() << " " << (v.IsNull() ? String("null") : VarToStr(v));
}

namespace {

// The returned properties hold only these three fields set here; comment, presets and sorting keep
// whatever a default `TFeatProps` holds.
TFeatProps Props(const char* name, TFeatKind kind, Integer num = 0) {
  TFeatProps p;
  p.FeatName = name;
  p.FeatKind = kind;
  p.FeatNum = num;
  return p;
}

// Features: 1 integer, 2 double, 3 string, 4 tri-state, 5 undefined.
void Shape(TFeatureMatrix& m) {
  // Only four of the five features get properties, so reaching feature 5 raises the "feature 5 is
  // undefined" error that `ValuesAreCheckedByKind` expects.
  m.Resize(5, 3);
  m.SetFeatProps(1, Props("count", fkInteger, 11));
  m.SetFeatProps(2, Props("ratio", fkDouble, 12));
  m.SetFeatProps(3, Props("label", fkString, 13));
  m.SetFeatProps(4, Props("flag", fkTriState, 14));
}

// Any exception other than `ESDLDStructError` escapes and fails the test. A call that throws
// nothing yields a text no expected message equals, so the mismatch shows in the failure output.
String MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESDLDStructError& e) {
    return e.Message;
  }
  return "(no exception)";
}

TEST(TFeatureMatrix, ValuesAreCheckedByKind) {
  TFeatureMatrix m(nullptr);
  m.SetName("FM");
  Shape(m);
  m.SetFeatValStr(1, 1, "42");
  EXPECT_EQ(m.GetFeatValInt(1, 1), 42);
  // The message names the component through the name given by `SetName`, so every expected text
  // here starts with "FM".
  EXPECT_EQ(MessageOf([&] { m.SetFeatValStr(1, 2, "12.5"); }),
            "Component \"FM\": feature value \"12.5\" is not a valid integer number");
  // An empty text is accepted even by an integer feature and reads back empty, unlike `Fill` with
  // an empty text below.
  m.SetFeatValStr(1, 2, "");
  EXPECT_EQ(m.GetFeatValStr(1, 2), "");
  m.SetFeatValDouble(2, 1, 0.1);
  EXPECT_EQ(m.GetFeatValDouble(2, 1), 0.1);
  // Compared with `EXPECT_EQ`, not a near comparison, so the getter must give back the identical
  // double after it has passed through the stored text.
  m.SetFeatValDouble(2, 1, 2.3871552257471772e174);  // the nearest double to its digits
  EXPECT_EQ(m.GetFeatValDouble(2, 1), 2.3871552257471772e174);
  // A string feature takes a tri-state value and keeps it as the word "true".
  m.SetFeatValTriState(3, 1, tsTrue);
  EXPECT_EQ(m.GetFeatValStr(3, 1), "true");
  // The tri-state word is parsed regardless of case.
  m.SetFeatValStr(4, 1, "TRUE");
  EXPECT_EQ(m.GetFeatValTriState(4, 1), tsTrue);
  EXPECT_EQ(MessageOf([&] { m.SetFeatValStr(4, 1, "maybe"); }),
            "Component \"FM\": feature value \"maybe\" is not a valid tri-state value");
  EXPECT_EQ(MessageOf([&] { m.GetFeatValStr(5, 1); }), "Component \"FM\": feature 5 is undefined");
  // Each typed setter is refused on a feature whose kind is neither its own nor string; tri-state
  // feature 4 rejects an integer.
  EXPECT_EQ(MessageOf([&] { m.SetFeatValint(4, 1, 3); }),
            "Component \"FM\": feature is not of numeric or string type");
  EXPECT_EQ(MessageOf([&] { m.SetFeatValDouble(1, 1, 3); }),
            "Component \"FM\": feature is not a floating point or string type");
  EXPECT_EQ(MessageOf([&] { m.SetFeatValTriState(1, 1, tsFalse); }),
            "Component \"FM\": feature is not a tri-state or string type");
  m.SetFeatValStr(3, 2, "abc");
  // Typed getters refuse a string feature outright, whatever text it holds.
  EXPECT_EQ(MessageOf([&] { m.GetFeatValInt(3, 2); }),
            "Component \"FM\": feature is not an integer");
  EXPECT_EQ(MessageOf([&] { m.GetFeatValDouble(3, 2); }),
            "Component \"FM\": feature is not a floating point number");
  EXPECT_EQ(MessageOf([&] { m.GetFeatValTriState(3, 2); }),
            "Component \"FM\": feature is not a tri-state value");
  // What a setter takes, its getter reads: every 64-bit integer, nothing beyond, and a double
  // only as a whole number text.
  m.SetFeatValStr(1, 3, "99999999999");
  // 99999999999 lies beyond 32 bits, so this shows values are held as 64-bit integers.
  EXPECT_EQ(m.GetFeatValInt(1, 3), 99999999999);
  m.SetFeatValint(1, 3, INT64_MIN);
  EXPECT_EQ(m.GetFeatValInt(1, 3), INT64_MIN);
  // 9223372036854775808 is one past `INT64_MAX`; it is refused rather than wrapped.
  EXPECT_EQ(MessageOf([&] { m.SetFeatValStr(1, 3, "9223372036854775808"); }),
            "Component \"FM\": feature value \"9223372036854775808\" is not a valid integer number");
  EXPECT_EQ(MessageOf([&] { m.SetFeatValStr(2, 3, "12abc"); }),
            "Component \"FM\": feature value \"12abc\" is not a valid floating point number");
  // Outside the matrix: reads give their neutral values, writes are ignored.
  EXPECT_EQ(m.GetFeatValStr(9, 1), "");
  EXPECT_EQ(m.GetFeatValInt(1, 9), 0);
  EXPECT_EQ(m.GetFeatValTriState(0, 0), tsUndefined);
  // Passing means no exception; the matrix stays 5 by 3.
  m.SetFeatValStr(9, 9, "x");
}

TEST(TFeatureMatrix, FillsAndShape) {
  TFeatureMatrix m(nullptr);
  m.SetName("FM");
  Shape(m);
  // The `Int64` cast selects the integer overload of `Fill`; a plain literal could pick another.
  EXPECT_TRUE(m.Fill(1, Int64(7)));
  EXPECT_EQ(m.GetFeatValInt(1, 3), 7);
  EXPECT_TRUE(m.Fill(2, 2.5));
  EXPECT_TRUE(m.Fill(4, tsFalse));
  // A feature outside the matrix makes `Fill` return false, while a kind mismatch throws, as the
  // next three calls show.
  EXPECT_FALSE(m.Fill(9, String("x")));
  EXPECT_EQ(MessageOf([&] { m.Fill(1, String("")); }),
            "Component \"FM\": feature value \"\" is not a valid integer number");
  EXPECT_EQ(MessageOf([&] { m.Fill(2, Int64(1)); }),
            "Component \"FM\": feature 2 is not an integer number");
  EXPECT_EQ(MessageOf([&] { m.Fill(1, 1.5); }),
            "Component \"FM\": feature 1 is not floating point number");
  EXPECT_EQ(MessageOf([&] { m.Fill(1, tsTrue); }),
            "Component \"FM\": feature 1 is not a tri-state value");

  // After `Fill(1, 7)` every old object holds "7", so reading "0" at object 2 shows the new object
  // sits at position 2.
  m.InsertObject(2);
  EXPECT_EQ(m.NObjects(), 4);
  EXPECT_EQ(m.GetFeatValStr(1, 2), "0");  // the default of an integer feature
  // With four objects, position 5 is refused, whereas `InsertFeature(6)` below appends after the
  // fifth feature.
  m.InsertObject(5);                      // beyond the last object: nothing
  EXPECT_EQ(m.NObjects(), 4);
  m.InsertFeature(6);
  EXPECT_EQ(m.GetFeatProps(6).FeatName, "undefined");
  m.RemoveObject(1);
  EXPECT_EQ(m.NObjects(), 3);
  // Feature names are found regardless of case; a missing number gives -1.
  EXPECT_EQ(m.FindFeatName("RATIO"), 2);
  EXPECT_EQ(m.FindFeatNum(14), 4);
  EXPECT_EQ(m.FindFeatNum(99), -1);
  // Both refused resizes leave the shape as it was: still six features.
  EXPECT_FALSE(m.Resize(MaxFeatures + 1, 1));
  EXPECT_FALSE(m.Resize(4096, 4096));
  EXPECT_EQ(m.NFeatures(), 6);
}

// The exact bytes of a save with CRLF line ends. `#featdef` gives the feature count, and each
// feature gets six property lines led by its number. `#featvals` gives features and objects,
// followed by one "feature object text" line for each value that is set, so only objects 2 of
// features 1 and 2 appear.
TEST(TFeatureMatrix, TextFileOfTwoFeaturesAndThreeObjects) {
  testsupport::TempDir dir;
  TFeatureMatrix m(nullptr);
  m.Resize(2, 3);
  m.SetFeatProps(1, Props("n", fkInteger, 5));
  m.SetFeatProps(2, Props("s", fkString));
  m.SetFeatValStr(1, 2, "8");
  m.SetFeatValStr(2, 2, "a b");
  const String name = (dir.path() / "fm.txt").string();
  m.Save(name);
  EXPECT_EQ(dir.read("fm.txt"),
            "#featdef 2 1\r\n1 fplFeatNum 5\r\n1 fplFeatName n\r\n1 fplFeatKind fkInteger\r\n"
            "1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n2 fplFeatNum 0\r\n"
            "2 fplFeatName s\r\n2 fplFeatKind fkString\r\n2 fplComment \r\n2 fplPresets \r\n"
            "2 fplSorted FALSE\r\n#featvals 2 3\r\n1 2 8\r\n2 2 a b\r\n#featend\r\n");
}

// Each parameter is a kind and a value text that kind accepts.
class FeatureMatrixRoundTrip : public ::testing::TestWithParam<std::pair<TFeatKind, String>> {};

// Every property of feature 2 goes through a save and a load, including a negative feature number;
// object 1 is never set and must read back empty.
TEST_P(FeatureMatrixRoundTrip, KeepsPropertiesAndValues) {
  testsupport::TempDir dir;
  const auto& [kind, value] = GetParam();
  TFeatureMatrix m(nullptr), back(nullptr);
  m.Resize(2, 3);
  TFeatProps p = Props("feature name", kind, -7);
  p.Comment = "a comment";
  p.PresetValues = "1;2;3";
  p.Sorted = true;
  m.SetFeatProps(2, p);
  m.SetFeatValStr(2, 3, value);
  const String name = (dir.path() / "fm.txt").string();
  m.Save(name);
  ASSERT_EQ(back.Load(name), 0);
  EXPECT_EQ(back.NFeatures(), 2);
  EXPECT_EQ(back.NObjects(), 3);
  const TFeatProps q = back.GetFeatProps(2);
  EXPECT_EQ(q.FeatName, "feature name");
  EXPECT_EQ(q.FeatKind, kind);
  EXPECT_EQ(q.FeatNum, -7);
  EXPECT_EQ(q.Comment, "a comment");
  EXPECT_EQ(q.PresetValues, "1;2;3");
  EXPECT_TRUE(q.Sorted);
  EXPECT_EQ(back.GetFeatValStr(2, 3), value);
  EXPECT_EQ(back.GetFeatValStr(2, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FeatureMatrixRoundTrip,
                         ::testing::Values(std::make_pair(fkInteger, String("-12")),
                                           std::make_pair(fkDouble, String("1.5e-300")),
                                           std::make_pair(fkString, String("two words")),
                                           std::make_pair(fkTriState, String("false"))));

// The definitions of features of the given kinds as the writer writes them.
std::string Definitions(std::initializer_list<const char*> Kinds) {
  // With two kinds, t starts "#featdef 2 1". Because n carries its blank, feature 1's name line
  // reads "1 fplFeatName f1 " with a trailing blank. Every feature gets number 0.
  std::string t = "#featdef " + std::to_string(Kinds.size()) + " 1\r\n";
  int f = 0;
  for (const char* kind : Kinds) {
    const std::string n = std::to_string(++f) + " ";
    t += n + "fplFeatNum 0\r\n" + n + "fplFeatName f" + n + "\r\n" + n + "fplFeatKind " + kind +
         "\r\n" + n + "fplComment \r\n" + n + "fplPresets \r\n" + n + "fplSorted FALSE\r\n";
  }
  return t;
}

// Each case pairs a file text with the status `Load` must return.
TEST(TFeatureMatrix, HostileFiles) {
  testsupport::TempDir dir;
  const String name = (dir.path() / "h.txt").string();
  const std::string two = Definitions({"fkString", "fkString"});
  const std::pair<std::string, Integer> cases[] = {
      {"no sections here\r\n", -2},
      {"#featdef 999999999 1\r\n", -3},
      {"#featvals 60000 60000\r\n", -3},
      {"#featdef x 1\r\n", -3},
      {two + "#featvals 2 2\r\n1 1 a\r\n9 9 out of range\r\n-1 1 negative\r\n2 2 b\r\n"
             "#featend\r\n",
       0},
      // Lines of features outside the definitions and properties never written are passed
      // over; a kind word that names no kind is a damaged entry, and so is a feature whose
      // definition has no kind at all.
      {"#featdef 1 1\r\n1 fplFeatKind fkString\r\n7 fplFeatName outside\r\n1 fplComment c\r\n"
       "1 fplPresets\r\n1 fplSorted no\r\n1 fplGUIElem 5\r\n#featvals 1 1\r\n#featend\r\n",
       0},
      {"#featdef 1 1\r\n1 fplFeatKind fkNothing\r\n7 fplFeatName outside\r\n1 fplComment c\r\n"
       "1 fplPresets\r\n1 fplSorted no\r\n1 fplGUIElem 5\r\n#featvals 1 1\r\n#featend\r\n",
       -3},
      {"#featdef 1 1\r\n1 fplFeatKind fkDoublx\r\n", -3},
      {"#featdef 1 1\r\n1 fplFeatNum 3\r\n1 fplFeatName k\r\n1 fplComment c\r\n1 fplPresets\r\n"
       "1 fplSorted no\r\n1 fplGUIElem 5\r\n#featvals 1 1\r\n#featend\r\n",
       -3},
      // Values of features that were never defined, or counted for other features.
      {"#featvals 2 2\r\n1 1 a\r\n2 2 b\r\n#featend\r\n", -3},
      {two + "#featvals 3 2\r\n#featend\r\n", -3},
      // A value its feature's kind does not take.
      {Definitions({"fkInteger"}) + "#featvals 1 1\r\n1 1 12abc\r\n#featend\r\n", -3},
      {Definitions({"fkInteger"}) + "#featvals 1 1\r\n1 1 99999999999999999999\r\n#featend\r\n",
       -3},
      {Definitions({"fkDouble"}) + "#featvals 1 1\r\n1 1 12abc\r\n#featend\r\n", -3},
      {Definitions({"fkTriState"}) + "#featvals 1 1\r\n1 1 maybe\r\n#featend\r\n", -3},
      {Definitions({"fkUndefined"}) + "#featvals 1 1\r\n1 1 x\r\n#featend\r\n", -3},
      {Definitions({"fkInteger", "fkDouble"}) + "#featvals 2 1\r\n1 1 -7\r\n2 1 1e400\r\n#featend\r\n",
       0},
      {"#featdef 3 1\r\n1 fplFeatName cut short", -4},
      {two + "#featvals 2 1\r\nq 1 x\r\n", -3},
      // Cut short: the values' section does not end before the file does.
      {two + "#featvals 2 4\r\n", -4},
      {two + "#featvals 2 2\r\n1 1 a\r\n2 2 b\r\n", -4},
      {Definitions({"fkString"}), -4},
  };
  for (const auto& [text, want] : cases) {
    dir.write("h.txt", text);
    TFeatureMatrix m(nullptr);
    EXPECT_EQ(m.Load(name), want) << text;
    // However large the count a header announces, no load leaves more than four features, so
    // 999999999 creates nothing.
    EXPECT_LE(m.NFeatures(), 4) << text;
  }
  TFeatureMatrix m(nullptr);
  // A value line naming feature 9 of object 9 is skipped while the lines around it are kept.
  dir.write("h.txt", two + "#featvals 2 2\r\n1 1 a\r\n9 9 out of range\r\n2 2 b\r\n#featend\r\n");
  ASSERT_EQ(m.Load(name), 0);
  EXPECT_EQ(m.GetFeatValStr(1, 1), "a");
  EXPECT_EQ(m.GetFeatValStr(2, 2), "b");
  EXPECT_EQ(m.GetFeatValStr(2, 1), "");
  // A file that does not exist gives -1.
  EXPECT_EQ(TFeatureMatrix(nullptr).Load((dir.path() / "none").string()), -1);
}

// A saved file cut at any length is refused, up to the line that ends its values; from that
// line's first character on, every value is there and the file reads back whole.
TEST(TFeatureMatrix, AFileCutAnywhereIsRefused) {
  testsupport::TempDir dir;
  TFeatureMatrix m(nullptr);
  Shape(m);
  m.SetFeatValStr(1, 1, "12");
  m.SetFeatValStr(3, 2, "two words");
  m.SetFeatValStr(4, 3, "true");
  const String name = (dir.path() / "fm.txt").string();
  m.Save(name);
  const std::string whole = dir.read("fm.txt");
  const size_t end = whole.find("#featend");
  ASSERT_NE(end, std::string::npos);
  // With cut == end + 1 the file ends in a lone '#', and `Load` must already return 0 with the
  // values in place.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    dir.write("cut.txt", whole.substr(0, cut));
    TFeatureMatrix back(nullptr);
    const Integer r = back.Load((dir.path() / "cut.txt").string());
    if (cut <= end) {
      EXPECT_LT(r, 0) << cut;
    } else {
      ASSERT_EQ(r, 0) << cut;
      EXPECT_EQ(back.GetFeatValStr(3, 2), "two words") << cut;
      EXPECT_EQ(back.GetFeatValStr(4, 3), "true") << cut;
    }
  }
}

// ---- associative array ----

TEST(TAssocArray, KeysValuesAndCase) {
  TAssocArray a(nullptr);
  a.Add("Alpha", Variant(1));
  // Keys are stored in lower case and looked up regardless of case.
  EXPECT_EQ(a.Resolve("ALPHA").AsInteger(), 1);
  EXPECT_EQ(a.Keys(1), "alpha");
  // A key differing only in case replaces the value instead of adding a second entry.
  a.Add("alpha", Variant(2));
  EXPECT_EQ(a.NumEntries(), 1);
  EXPECT_EQ(a.Resolve("alpha").AsInteger(), 2);
  TAssocArray b(nullptr);
  // With case kept, "ALPHA" finds nothing: a null value, or an empty text.
  b.SetIgnoreCase(false);
  b.Add("Alpha", Variant(1));
  EXPECT_TRUE(b.Resolve("ALPHA").IsNull());
  EXPECT_EQ(b.ResolveAsString("ALPHA"), "");

  TAssocArray c(nullptr);
  c.Add("a", Variant(1));
  c.Add("b", Variant(2));
  c.Add("c", Variant(3));
  // Removing "a" from [a, b, c] leaves "c" at index 1, so removal moves the last entry into the
  // freed slot.
  EXPECT_TRUE(c.Remove("a"));
  EXPECT_FALSE(c.Remove("zz"));
  EXPECT_EQ(c.Keys(1), "c");
  // An index outside the entries reads empty.
  EXPECT_EQ(c.Keys(9), "");
  EXPECT_EQ(c.Values(9).AsString(), "");
  c.SetValues(9, Variant(5));  // ignored
  EXPECT_EQ(c.NumEntries(), 2);
}

TEST(TAssocArray, ConversionsOfValues) {
  TAssocArray a(nullptr);
  a.Add("t", Variant("2,5"));
  a.Add("d", Variant(2.5));
  a.Add("i", Variant(Int64(7)));
  a.Add("s", Variant(" 12abc"));
  // The text "2,5" with a comma converts to 2.5.
  EXPECT_DOUBLE_EQ(a.ResolveAsNumber("t"), 2.5);
  // A double value converts to 0, not to 2.
  EXPECT_EQ(a.ResolveAsInt("d"), 0);
  EXPECT_EQ(a.ResolveAsInt("i"), 7);
  // Leading blanks are skipped and the digits up to the first letter are taken.
  EXPECT_EQ(a.ResolveAsInt("s"), 12);
  EXPECT_EQ(a.ResolveAsNumber("missing"), 0);
}

TEST(TAssocArray, AttributesText) {
  TAssocArray a(nullptr);
  // The return value is the number of attributes added; a quoted value keeps its blank and is
  // stored as a string.
  EXPECT_EQ(a.AddXMLAttributes("a=1 b=\"x y\" c=3"), 3);
  EXPECT_EQ(a.ResolveAsString("a"), "1");
  EXPECT_EQ(a.ResolveAsString("b"), "x y");
  EXPECT_EQ(a.ResolveAsString("c"), "3");
  EXPECT_EQ(a.Resolve("b").VarType(), varUString);
  // An unclosed quote still adds the key, with an empty value.
  EXPECT_EQ(a.AddXMLAttributes("d=\"open"), 1);
  EXPECT_EQ(a.ResolveAsString("d"), "");
}

TEST(TAssocArray, GrowsByGranularity) {
  TAssocArray a(nullptr);
  // A granularity of 0 is raised to 1.
  a.SetGranularity(0);
  EXPECT_EQ(a.Granularity(), 1);
  a.SetGranularity(2);
  a.Clear();
  // With granularity 2, nine entries force the storage to grow several times without losing one.
  for (int i = 0; i < 9; ++i) a.Add("k" + IntToStr(i), Variant(i));
  EXPECT_EQ(a.NumEntries(), 9);
  EXPECT_EQ(a.Resolve("k8").AsInteger(), 8);
}

class AssocRoundTrip : public ::testing::TestWithParam<std::pair<Variant, Word>> {};

TEST_P(AssocRoundTrip, KeepsValueAndKind) {
  const auto& [value, kind] = GetParam();
  TAssocArray a(nullptr), back(nullptr);
  a.Add("first", Variant("before"));
  // The key with a blank and capitals reads back as "key one", the second entry.
  a.Add("Key One", value);
  TMemoryStream s;
  a.WriteToXMLStream(s, true, "Vars");
  // The stream must be rewound, or the reader starts at its end.
  s.SetPosition(0);
  // A document written with the id "Vars" is accepted by a read asking for "vars".
  ASSERT_TRUE(back.ReadFromXMLStream(s, "vars"));
  EXPECT_EQ(back.DataID(), "vars");
  ASSERT_EQ(back.NumEntries(), 2);
  EXPECT_EQ(back.Keys(2), "key one");
  const Variant v = back.Values(2);
  EXPECT_EQ(v.VarType(), kind);
  if (value.IsNull()) {
    EXPECT_TRUE(v.IsNull());
  } else {
    EXPECT_EQ(VarToStr(v), VarToStr(value));
  }
  // Numbers and dates are also compared as doubles, since equal texts could hide a difference in
  // the last digits.
  if (value.IsNumeric() || value.VarType() == varDate) {
    EXPECT_EQ(v.AsDouble(), value.AsDouble());
  }
}

// A smallint comes back as `varInteger` and a float as `varDouble`: narrow kinds widen on reading.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AssocRoundTrip,
    ::testing::Values(
        std::make_pair(Variant(Integer(-5)), varInteger), std::make_pair(Variant(0.1), varDouble),
        std::make_pair(Variant(1e300), varDouble),
        std::make_pair(Variant(2.3871552257471772e174), varDouble),
        std::make_pair(Variant::OfType(varCurrency, 12.3456), varCurrency),
        std::make_pair(Variant(true), varBoolean),
        std::make_pair(Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 15, 0)),
                       varDate),
        std::make_pair(Variant(Int64(1) << 40), varInt64),
        std::make_pair(Variant("text with blanks"), varUString),
        std::make_pair(Variant::OfType(varSmallint, 7), varInteger),
        std::make_pair(Variant(1.5f), varDouble), std::make_pair(Variant::Null(), varNull)));

TEST(TAssocArray, HostileDocuments) {
  // The same opening tag is used for every case; each body is added after it.
  const String head = "<assocarray sig=\"ZUDUZidad\" vers=\"1.0\" id=\"x\">\r\n";
  struct Case {
    const char* what;
    String body;
    bool ok;
    Integer entries;
  };
  // A failed or partial read keeps what it read: the cut document still holds its one entry.
  // Indexes outside 1..numentries are passed over, and an unknown type still yields an entry.
  const Case cases[] = {
      {"cut short",
       "<numentries>1</numentries>\r\n<assoc ix=\"1\" key=\"a\" value=\"1\" type=\"3\" />", false,
       1},
      {"huge count", "<numentries>2000000000</numentries></assocarray>", false, 0},
      {"indexes outside",
       "<numentries>1</numentries><assoc ix=\"5\" key=\"a\" value=\"1\" type=\"3\" />"
       "<assoc ix=\"-1\" key=\"b\" value=\"1\" type=\"3\" /></assocarray>",
       true, 1},
      {"unknown type",
       "<numentries>1</numentries><assoc ix=\"1\" key=\"a\" value=\"1\" type=\"99\" />"
       "</assocarray>",
       true, 1},
  };
  for (const Case& c : cases) {
    TAssocArray a(nullptr);
    TStringStream s(head + c.body);
    EXPECT_EQ(a.ReadFromXMLStream(s, ""), c.ok) << c.what;
    EXPECT_EQ(a.NumEntries(), c.entries) << c.what;
  }
  // A written document cut at any length before its closing tag is refused.
  TAssocArray full(nullptr);
  full.Add("n", Variant(Integer(-5)));
  full.Add("x", Variant(0.1));
  full.Add("when", Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 15, 0)));
  full.Add("s", Variant("two words"));
  TMemoryStream written;
  full.WriteToXMLStream(written, true, "v");
  const std::string doc(static_cast<const char*>(written.Memory()),
                        static_cast<size_t>(written.Size()));
  const size_t end = doc.find("</assocarray>");
  // Cuts run up to and including the first byte of the closing tag. An `EConvertError` from a
  // value text cut mid-way is allowed; only a reported success fails.
  for (size_t cut = 0; cut <= end; ++cut) {
    TAssocArray back(nullptr);
    TStringStream part(doc.substr(0, cut));
    bool read = false;
    try {
      read = back.ReadFromXMLStream(part, "");
    } catch (const EConvertError&) {}
    EXPECT_FALSE(read) << cut;
  }
  TAssocArray a(nullptr);
  TStringStream bad(
      head + "<numentries>1</numentries><assoc ix=\"1\" key=\"a\" value=\"x\" type=\"3\" />");
  // A value text that does not convert to its type throws instead of returning false.
  EXPECT_THROW(a.ReadFromXMLStream(bad, ""), EConvertError);
  TStringStream other(head + "</assocarray>");
  // The id "y" does not match the document's "x", so the read is refused.
  EXPECT_FALSE(a.ReadFromXMLStream(other, "y"));
}

}  // namespace
