#include "Unit4.h"

#include <algorithm>
#include <cmath>

#include "Dialogs.h"
#include "GridLocator.h"
#include "InputNumbers.h"
#include "LocationRecord.h"
#include "MainWindow.h"
#include "SysUtils.h"
#include "Unit1Config.h"
#include "UserFiles.h"

TForm4* Form4 = nullptr;

namespace {

void Enable(std::initializer_list<TControl*> Controls, bool Value) {
  for (TControl* c : Controls) c->SetEnabled(Value);
}

// A decimal-degree field, through the program's one number conversion. While it is being typed,
// a text that can still become a number waits for more keystrokes; otherwise false, after the
// message naming the fault, when the text is no number.
bool DecimalField(const TEdit* Field, const char* What, bool Typing, double& Value) {
  const String& text = Field->Text();
  const TNumberCheck check = CheckNumberText(text, Value);
  if (check == TNumberCheck::Valid) return true;
  if (Typing && IncompleteNumberText(text)) return false;
  ShowMessage(NumberFieldMessage(check, text, What));
  return false;
}

// A degrees, minutes or seconds field. While it is being typed, false for a text that can still
// become a number; otherwise the toolkit's conversion error naming the field when it is no
// number.
bool PartField(const TEdit* Field, const char* What, bool Typing, double& Value) {
  if (Typing && IncompleteNumberText(Field->Text())) return false;
  Value = NumberFromText(Field->Text(), What);
  return true;
}

// Degrees-minutes-seconds parts of a decimal value, by magnitude: those of the decimal the user
// typed (TypedDecimalOf), worked out exactly, so that 52.1 is 52 6 0 and 51.4792 is 51 28 45.12,
// with no digits beyond the decimal's own.
struct TDmsParts {
  double Degrees, Minutes, Seconds;
};
using TWide = unsigned __int128;
// Units x 10^Exponent, read as a typed number is.
double DecimalValue(TWide Units, int Exponent) {
  String digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(Units % 10)));
    Units /= 10;
  } while (Units != 0);
  return NearestDoubleOfText((digits + "e" + std::to_string(Exponent)).c_str());
}
TDmsParts PartsOf(double Value) {
  TTypedDecimal d;
  // A whole number of degrees, and a value too large for any position, has no minutes.
  if (!TypedDecimalOf(Value, d) || d.Exponent >= 0) return {std::abs(Value), 0, 0};
  // Seconds in units of 10^Exponent: at most 17 digits times 3600 (70 bits). Below 10^-30 a value
  // is a few seconds' millionths at most: seconds only.
  const TWide seconds = TWide{d.Digits} * 3600;
  if (d.Exponent < -30) return {0, 0, DecimalValue(seconds, d.Exponent)};
  TWide unit = 1;
  for (int e = d.Exponent; e < 0; ++e) unit *= 10;
  const TWide degrees = seconds / (3600 * unit);
  const TWide minutes = seconds % (3600 * unit) / (60 * unit);
  return {static_cast<double>(degrees), static_cast<double>(minutes),
          DecimalValue(seconds % (60 * unit), d.Exponent)};
}

// The parts and letters of a record made to follow its decimal position, so that the record
// holds one position whichever of them is read (opening the dialog rebuilds it from the parts).
void PartsFollowPosition(TLocationRecord& At) {
  const TDmsParts la = PartsOf(At.Latitude);
  const TDmsParts lo = PartsOf(At.Longitude);
  At.LatitudeDeg = la.Degrees;
  At.LatitudeMin = la.Minutes;
  At.LatitudeSec = la.Seconds;
  At.NorthSouth = At.Latitude < 0 ? "S" : "N";
  At.LongitudeDeg = lo.Degrees;
  At.LongitudeMin = lo.Minutes;
  At.LongitudeSec = lo.Seconds;
  At.EastWest = At.Longitude < 0 ? "W" : "E";
}

struct TAngleLimits {
  double Limit;
  const char* Name;  // of the coordinate, which its messages begin with
  const char* Above;
  const char* Below;
};
constexpr TAngleLimits LatitudeLimits{90, "Latitude", LocationTexts::LatitudeAbove,
                                      LocationTexts::LatitudeBelow};
constexpr TAngleLimits LongitudeLimits{180, "Longitude", LocationTexts::LongitudeAbove,
                                       LocationTexts::LongitudeBelow};

// The range message for a latitude or longitude, naming it (or its Part: "Latitude degrees:
// Must be <= 90"), or empty when it is in range.
String RangeMessage(double Value, const TAngleLimits& L, const char* Part = "") {
  const String what = String(L.Name) + Part + ": ";
  if (Value > L.Limit) return what + L.Above;
  if (Value < -L.Limit) return what + L.Below;
  return String();
}

// The message for a minutes or seconds part outside 0 .. 60, naming it, or empty.
String PartMessage(double Value, const TAngleLimits& L, const char* Part) {
  const String what = String(L.Name) + Part + ": ";
  if (Value > 60) return what + LocationTexts::MinutesAbove;
  // A negative part would count against the degrees while the hemisphere button says where
  // the position lies: "-45 -30 0" must not become 44.5.
  if (Value < 0) return what + LocationTexts::MinutesBelow;
  return String();
}

// The unsigned decimal value of degrees-minutes-seconds parts, or the message for the user
// when they are out of range (naming the part, or the coordinate when the parts together pass
// its limit), and nothing else. Degrees becomes its size. The message follows the sign typed,
// the range the size with minutes and seconds. The value is the parts' own, nothing added.
String DmsMagnitude(double& Degrees, double Minutes, double Seconds, const TAngleLimits& L,
                    double& Magnitude) {
  String message = RangeMessage(Degrees, L, " degrees");
  if (message.empty()) message = PartMessage(Minutes, L, " minutes");
  if (message.empty()) message = PartMessage(Seconds, L, " seconds");
  if (!message.empty()) return message;
  Magnitude = std::abs(Degrees) + Minutes / 60 + Seconds / 3600;
  message = RangeMessage(Degrees < 0 ? -Magnitude : Magnitude, L);
  if (!message.empty()) return message;
  Degrees = std::abs(Degrees);
  return String();
}

// The configuration's bytes; false when it is missing or cannot be read, which the user is
// told when Tell is set.
bool ReadConfigBytes(String& Bytes, bool Tell) {
  String why;
  if (ReadUserFile(ConfigFileName, Bytes, why)) return true;
  if (Tell && !why.empty()) ShowMessage(why);
  return false;
}

// The degrees, minutes and seconds fields and the parts of the record they set: latitude's
// three, then longitude's.
struct TPartField {
  TEdit* TForm4::*Field;
  const char* What;
  double TLocationRecord::*Part;
};
const TPartField PartFields[] = {
    {&TForm4::Edit31, "Latitude degrees", &TLocationRecord::LatitudeDeg},
    {&TForm4::Edit32, "Latitude minutes", &TLocationRecord::LatitudeMin},
    {&TForm4::Edit33, "Latitude seconds", &TLocationRecord::LatitudeSec},
    {&TForm4::Edit35, "Longitude degrees", &TLocationRecord::LongitudeDeg},
    {&TForm4::Edit36, "Longitude minutes", &TLocationRecord::LongitudeMin},
    {&TForm4::Edit37, "Longitude seconds", &TLocationRecord::LongitudeSec},
};

}  // namespace

TForm4::TForm4(TComponent* AOwner) : TForm(AOwner) {
  KESTAL_LOAD_PARTS("Unit4", KESTAL_UNIT4_PARTS);

  ListBox1->SetEnabled(false);
  // Created at start-up, unseen: what is wrong in the file is told when the dialog is opened.
  if (FillList(false) && ListBox1->Count() > 0) ListBox1->SetEnabled(true);
  Button3->SetEnabled(true);
  Enable({Edit31,  Edit32,  Edit33,  Edit35,   Edit36,   Edit37,  Edit4,   Edit11, Edit12, Edit34,
          Edit38,  Edit2,   Edit10,  Edit5,    Edit14,   Edit15,  Edit16,  Edit18, Edit17, Edit13,
          Button4, Button5, Button6, Button23, Button24, Button7, Button8, Edit1,  Button2},
         false);
}

bool TForm4::FillList(bool NameDamage) {
  TSavedLocations saved;
  TSavedLocationsRead read = TSavedLocationsRead::Missing;
  try {
    read = ReadSavedLocationFile(ConfigFileName, saved);
  } catch (const EInOutError& e) {
    if (NameDamage) ShowMessage(e.Message);
    return false;
  }
  if (read == TSavedLocationsRead::Missing) return false;
  ListBox1->Clear();
  // A file without the locations heading holds no saved location at all: the list stays empty.
  if (read == TSavedLocationsRead::NoHeading) return true;
  for (const String& entry : LocationListEntries(saved)) ListBox1->Items()->Add(entry);
  if (NameDamage && saved.Problems != FDamageNamed) {
    FDamageNamed = saved.Problems;
    if (!saved.Problems.empty()) {
      String text = LocationTexts::DamagedLocations;
      for (const String& p : saved.Problems) text += "\n" + p;
      ShowMessage(text);
    }
  }
  return true;
}

void TForm4::Open() {
  Button1->SetEnabled(false);
  // The notation last chosen stays chosen, and its fields take input again (a Confirm left
  // them disabled, and clicking a chosen button chooses nothing).
  for (const auto& [button, group] :
       {std::pair{RadioButton1, 1}, {RadioButton2, 2}, {RadioButton3, 3}})
    if (button->Checked()) ChooseGroup(group);
  MainWindow->SaveSettings(true);
  FillList();
  // Opening shows the stored position and changes nothing of it. The decimal fields are
  // filled through their change handlers, which show the converted values as typing does; the
  // parts are shown as stored, without their handlers, so that parts a file holds out of range
  // are refused when confirmed rather than at every opening.
  const TLocationRecord stored = MainWindow->Location;
  Button23->SetCaption(stored.NorthSouth == "S" ? "S" : "N");
  Button24->SetCaption(stored.EastWest == "W" ? "W" : "E");
  FShowingStored = true;
  Edit31->SetText(FloatToStr(stored.LatitudeDeg));
  Edit32->SetText(FloatToStr(stored.LatitudeMin));
  Edit33->SetText(FloatToStr(stored.LatitudeSec));
  Edit35->SetText(FloatToStr(stored.LongitudeDeg));
  Edit36->SetText(FloatToStr(stored.LongitudeMin));
  Edit37->SetText(FloatToStr(stored.LongitudeSec));
  FShowingStored = false;
  Edit4->SetText(stored.Locator);
  Edit11->SetText(FormatFloat("#00.0000", stored.Latitude));
  Edit12->SetText(FormatFloat("#00.0000", stored.Longitude));
  FEntered = stored;
  Edit34->SetText(FormatFloat("00.0000", stored.Latitude));
  Edit38->SetText(FormatFloat("00.0000", stored.Longitude));
  UpdateComputedLocator();
  Edit1->SetText(LocationTexts::EnterLocation);
  Show();
}

// ---- choice of notation ------------------------------------------------------------------------

void TForm4::ChooseGroup(int Group) {
  Enable({Edit31, Edit32, Edit33, Edit35, Edit36, Edit37, Button23, Button24, Button4}, Group == 1);
  Enable({Edit4, Button5}, Group == 2);
  Enable({Edit11, Edit12, Button6}, Group == 3);
  Enable({Edit1, Button2}, false);
}

void TForm4::RadioButton1Click(TObject* Sender) { ChooseGroup(1); }
void TForm4::RadioButton2Click(TObject* Sender) { ChooseGroup(2); }
void TForm4::RadioButton3Click(TObject* Sender) { ChooseGroup(3); }

// ---- degrees, minutes, seconds -----------------------------------------------------------------

// The locator of the degrees, minutes and seconds the position holds, worked out from them
// exactly: that of the parts typed, not of their sum rounded to a double.
void TForm4::UpdateComputedLocator() {
  const TLocationRecord& at = FEntered;
  ShowComputedLocator(
      DmsToLocator({at.LatitudeDeg, at.LatitudeMin, at.LatitudeSec, at.NorthSouth == "S"},
                   {at.LongitudeDeg, at.LongitudeMin, at.LongitudeSec, at.EastWest == "W"}));
}

void TForm4::ShowComputedLocator(const String& Locator) {
  ComputedLocator = Locator;
  Edit2->SetText(ComputedLocator);
}

// The parts carry no sign; the hemisphere button does. Taking the sign from it keeps a
// southern or western position where it is when a part is edited, and a degree typed with a
// minus is taken by its size: the letter on the button is what the record stores.
// Empty, with the coordinate's value and letter set in Candidate and its degrees made their
// size, when the parts are in range; otherwise the message, and Candidate's value unchanged.
String TForm4::CoordinateFromParts(TLocationRecord& Candidate, bool Latitude) const {
  double m = 0;
  if (Latitude) {
    const String message = DmsMagnitude(Candidate.LatitudeDeg, Candidate.LatitudeMin,
                                        Candidate.LatitudeSec, LatitudeLimits, m);
    if (!message.empty()) return message;
    Candidate.NorthSouth = Button23->Caption() == "S" ? "S" : "N";
    Candidate.Latitude = Candidate.NorthSouth == "S" ? -m : m;
  } else {
    const String message = DmsMagnitude(Candidate.LongitudeDeg, Candidate.LongitudeMin,
                                        Candidate.LongitudeSec, LongitudeLimits, m);
    if (!message.empty()) return message;
    Candidate.EastWest = Button24->Caption() == "W" ? "W" : "E";
    Candidate.Longitude = Candidate.EastWest == "W" ? -m : m;
  }
  return String();
}

// A coordinate that CoordinateFromParts accepted becomes the entered position's, and is shown.
void TForm4::TakeCoordinate(const TLocationRecord& Candidate, bool Latitude) {
  TLocationRecord& at = FEntered;
  if (Latitude) {
    at.LatitudeDeg = Candidate.LatitudeDeg;
    at.LatitudeMin = Candidate.LatitudeMin;
    at.LatitudeSec = Candidate.LatitudeSec;
    at.NorthSouth = Candidate.NorthSouth;
    at.Latitude = Candidate.Latitude;
    Edit34->SetText(FormatFloat("00.0000", at.Latitude));
  } else {
    at.LongitudeDeg = Candidate.LongitudeDeg;
    at.LongitudeMin = Candidate.LongitudeMin;
    at.LongitudeSec = Candidate.LongitudeSec;
    at.EastWest = Candidate.EastWest;
    at.Longitude = Candidate.Longitude;
    Edit38->SetText(FormatFloat("00.0000", at.Longitude));
  }
  UpdateComputedLocator();
}

// A part typed (Typing) or left. A value that is refused is reported and never entered: the
// entered position keeps the parts and the position they gave before.
void TForm4::PartEntered(const TObject* Field, bool Typing) {
  if (FShowingStored) return;
  const auto part = std::find_if(std::begin(PartFields), std::end(PartFields),
                                 [&](const TPartField& p) { return this->*p.Field == Field; });
  if (part == std::end(PartFields)) return;
  double value = 0;
  if (!PartField(this->*part->Field, part->What, Typing, value)) return;
  const bool latitude = part - std::begin(PartFields) < 3;
  TLocationRecord candidate = FEntered;
  candidate.*part->Part = value;
  const String message = CoordinateFromParts(candidate, latitude);
  if (!message.empty()) return ShowMessage(message);
  TakeCoordinate(candidate, latitude);
}

void TForm4::Edit31Change(TObject* Sender) { PartEntered(Edit31, true); }
void TForm4::Edit32Change(TObject* Sender) { PartEntered(Edit32, true); }
void TForm4::Edit33Change(TObject* Sender) { PartEntered(Edit33, true); }
void TForm4::Edit35Change(TObject* Sender) { PartEntered(Edit35, true); }
void TForm4::Edit36Change(TObject* Sender) { PartEntered(Edit36, true); }
void TForm4::Edit37Change(TObject* Sender) { PartEntered(Edit37, true); }
void TForm4::PartFieldExit(TObject* Sender) { PartEntered(Sender, false); }

void TForm4::Button23Click(TObject* Sender) {
  const String letter = Button23->Caption() == "S" ? "N" : "S";
  Button23->SetCaption(letter);
  FEntered.NorthSouth = letter;
  FEntered.Latitude = -FEntered.Latitude;
  Edit34->SetText(FormatFloat("00.0000", FEntered.Latitude));
  UpdateComputedLocator();
}

void TForm4::Button24Click(TObject* Sender) {
  const String letter = Button24->Caption() == "W" ? "E" : "W";
  Button24->SetCaption(letter);
  FEntered.EastWest = letter;
  FEntered.Longitude = -FEntered.Longitude;
  Edit38->SetText(FormatFloat("00.0000", FEntered.Longitude));
  UpdateComputedLocator();
}

// ---- locator -----------------------------------------------------------------------------------

void TForm4::Edit4Change(TObject* Sender) {
  if (!LocatorToLatLon(Edit4->Text(), LocatorLatitude, LocatorLongitude)) return;
  Edit10->SetText(FormatFloat("#0.0000", LocatorLatitude));
  Edit5->SetText(FormatFloat("#0.0000", LocatorLongitude));
}

// ---- decimal degrees ---------------------------------------------------------------------------

void TForm4::Edit11Change(TObject* Sender) {
  double value = 0;
  if (!DecimalField(Edit11, "Latitude", true, value)) return;
  // An out-of-range value is reported and never becomes the position.
  const String message = RangeMessage(value, LatitudeLimits);
  if (!message.empty()) return ShowMessage(message);
  TLocationRecord& at = FEntered;
  at.Latitude = value;
  const TDmsParts p = PartsOf(value);
  const String letter = value < 0 ? "S" : "N";
  Button7->SetCaption(letter);
  at.NorthSouth = letter;
  at.LatitudeDeg = p.Degrees;
  at.LatitudeMin = p.Minutes;
  at.LatitudeSec = p.Seconds;
  Edit14->SetText(FormatFloat("00", p.Degrees));
  Edit15->SetText(FormatFloat("00", p.Minutes));
  Edit16->SetText(FormatFloat("00.0000", p.Seconds));
}

void TForm4::Edit12Change(TObject* Sender) {
  double value = 0;
  if (!DecimalField(Edit12, "Longitude", true, value)) return;
  const String message = RangeMessage(value, LongitudeLimits);
  if (!message.empty()) return ShowMessage(message);
  TLocationRecord& at = FEntered;
  at.Longitude = value;
  const TDmsParts p = PartsOf(value);
  const String letter = value < 0 ? "W" : "E";
  Button8->SetCaption(letter);
  at.EastWest = letter;
  at.LongitudeDeg = p.Degrees;
  at.LongitudeMin = p.Minutes;
  at.LongitudeSec = p.Seconds;
  Edit18->SetText(FormatFloat("00", p.Degrees));
  Edit17->SetText(FormatFloat("00", p.Minutes));
  Edit13->SetText(FormatFloat("00.0000", p.Seconds));
}

// ---- confirm -----------------------------------------------------------------------------------

void TForm4::ConfirmCommon(TRadioButton* Group) {
  TWinControl* const inputs[] = {Edit31,   Edit32,  Edit33, Edit35,  Edit36, Edit37, Button23,
                                 Button24, Button4, Edit4,  Button5, Edit11, Edit12, Button6};
  // Disabling the control that has the focus hands the focus to the next one, which can be the
  // list of saved locations: entering the list makes its first entry current, and that chooses
  // the location. The focus goes to the notation's own button instead.
  if (std::any_of(std::begin(inputs), std::end(inputs),
                  [](const TWinControl* c) { return c->Focused(); }))
    Group->SetFocus();
  ListBox1->SetEnabled(true);
  for (TWinControl* c : inputs) c->SetEnabled(false);
}

// The entered position, confirmed, becomes the observer's: the main window's record takes all
// its notations. It is no saved place (whose name it would otherwise carry into the
// configuration) until it is saved under a name of its own.
void TForm4::TakeEntered() {
  TLocationRecord& at = MainWindow->Location;
  at = FEntered;
  at.Name.clear();
}

// The record now holds one position in all its notations; the east/west letter it is saved
// with is the one of that position. The main window shows it at once, and the dialog can be
// closed.
void TForm4::AfterConfirm() {
  TakeEntered();
  ConfirmedEastWest = MainWindow->Location.EastWest;
  Enable({Edit1, Button2, Button1}, true);
  MainWindow->LocationConfirmed();
}

void TForm4::Button4Click(TObject* Sender) {
  // The position confirmed is the one the six fields show: a field that holds a refused or
  // unfinished value stops the confirmation with its message.
  TLocationRecord candidate = FEntered;
  for (const TPartField& p : PartFields)
    PartField(this->*p.Field, p.What, false, candidate.*p.Part);
  for (bool latitude : {true, false}) {
    const String message = CoordinateFromParts(candidate, latitude);
    if (!message.empty()) return ShowMessage(message);
  }
  ConfirmCommon(RadioButton1);
  TakeCoordinate(candidate, true);
  TakeCoordinate(candidate, false);
  FEntered.Locator = Edit2->Text();
  AfterConfirm();
}

void TForm4::Button5Click(TObject* Sender) {
  // The position is the one of the locator typed; a text that is no locator would store a
  // position that has nothing to do with it.
  double lat = 0;
  double lon = 0;
  if (!LocatorToLatLon(Edit4->Text(), lat, lon)) return ShowMessage(LocationTexts::InvalidLocator);
  ConfirmCommon(RadioButton2);
  TLocationRecord& at = FEntered;
  at.Longitude = LocatorLongitude;
  at.Latitude = LocatorLatitude;
  at.Locator = Edit4->Text();
  PartsFollowPosition(at);
  ShowComputedLocator(LatLonToLocator(at.Latitude, at.Longitude));
  AfterConfirm();
}

void TForm4::Button6Click(TObject* Sender) {
  double lat = 0;
  double lon = 0;
  if (!DecimalField(Edit11, "Latitude", false, lat) ||
      !DecimalField(Edit12, "Longitude", false, lon))
    return;
  for (const String& message : {RangeMessage(lat, LatitudeLimits), RangeMessage(lon, LongitudeLimits)})
    if (!message.empty()) return ShowMessage(message);
  ConfirmCommon(RadioButton3);
  TLocationRecord& at = FEntered;
  at.Longitude = lon;
  at.Latitude = lat;
  PartsFollowPosition(at);
  ShowComputedLocator(LatLonToLocator(lat, lon));
  at.Locator = ComputedLocator;
  AfterConfirm();
}

// ---- name, save, reset, choose -----------------------------------------------------------------

void TForm4::Edit1Change(TObject* Sender) {
  // The name becomes the location's when it is saved, not while it is typed.
  if (!LocationNameAllowed(Edit1->Text())) ShowMessage(LocationTexts::NameTooLong);
}

void TForm4::Button2Click(TObject* Sender) {
  if (Edit1->Text() == LocationTexts::EnterLocation) return ShowMessage(LocationTexts::EnterName);
  // The limit the field told when it was left; a longer name would push the numbers out of the
  // columns they are read from.
  if (!LocationNameAllowed(Edit1->Text())) return ShowMessage(LocationTexts::NameTooLong);
  MainWindow->Location.Name = PaddedLocationName(Edit1->Text());

  String bytes;
  if (!ReadConfigBytes(bytes, true)) return;
  TLocationRecord r = MainWindow->Location;
  r.EastWest = ConfirmedEastWest;
  AddSavedLocation(ConfigFileName, std::move(bytes), r);
  ListBox1->Clear();
  FillList();
  // The current position now has the name: the main window shows it.
  MainWindow->LocationConfirmed();
}

void TForm4::Button3Click(TObject* Sender) {
  // The new file (current settings, no saved locations) replaces the old one only once it is
  // complete; a field that does not convert leaves the old file, and this dialog, as they were.
  MainWindow->SaveSettings(false);
  ListBox1->Clear();
  MainWindow->EnableSetLocation();
  Hide();
  Enable({Button1, Button2}, false);
  Edit1->SetText(LocationTexts::EnterLocation);
  Show();
}

void TForm4::ListBox1Click(TObject* Sender) {
  const int index = ListBox1->ItemIndex();
  if (index < 0) return;
  if (index == ListBox1->Count() - 1) {
    if (index > 0) ListBox1->SetItemIndex(index - 1);
    return;
  }
  TSavedLocations saved;
  ReadSavedLocationFile(ConfigFileName, saved);
  if (static_cast<size_t>(index) >= saved.Records.size()) return;
  const TLocationRecord& r = saved.Records[static_cast<size_t>(index)];
  MainWindow->Location = r;
  // A record saved before any east/west letter was confirmed has none: take it from the sign.
  if (r.EastWest.empty()) MainWindow->Location.EastWest = r.Longitude < 0 ? "W" : "E";
  MainWindow->LocationChosen();
  Button1->SetEnabled(true);
}

void TForm4::Button1Click(TObject* Sender) { Hide(); }
