#include "Unit35.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <optional>

#include "Dialogs.h"
#include "InputNumbers.h"
#include "NoiseDatabase.h"
#include "NoisePlotLink.h"
#include "SunFluxDownload.h"
#include "SunFluxList.h"
#include "SysUtils.h"
#include "MainWindow.h"
#include "Unit36.h"
#include "UserFiles.h"

TForm35* Form35 = nullptr;
std::array<std::array<float, 20>, 9> SunFluxTable{};
double SunFlux = 0, SunAntennaTemp = 0, SunYFactor = 0;
int NoiseRecordCount = 0;

namespace {

using namespace SunNoiseWindowTexts;

// Flux grid: header rows 1 and 2, data rows from 3, the chosen observatory in column 9.
constexpr int kFluxFirstRow = 3;
constexpr int kBestColumn = 9;

// Measurement grid: two header rows; record k in row k + 1; two empty rows after the last.
constexpr int kHeaderRows = 2;
constexpr int kTrailingRows = 2;
struct TNoiseColumn {
  const char* Title;
  const char* Unit;
  int Width;
};
constexpr std::array<TNoiseColumn, kRecordLines> kNoiseColumns = {{
    {"#", "", 35},
    {"Date", "", 80},
    {"Hour", "", 80},
    {"Frequency", "( Mhz )", 80},
    {"Antenna Gain", "( dBi )", 100},
    {"Tsys", "( K )", 60},
    {"SFU", "( Jy )", 65},
    {"Expected Noise", "( dB )", 100},
    {"Measured Noise", "( dB )", 110},
    {"Delta", "( dB )", 60},
    {"Comments", "", 238},
}};
constexpr double kJyPerKJy = 1000;
// The measured value is stored in single precision.
constexpr TNumberRange kMeasuredRange{-FLT_MAX, FLT_MAX};
constexpr const char* MeasuredNoiseName = "Measured noise";

// The expected sun noise as the window shows it, and the value a measurement is compared with.
String YFactorText(double YFactor) { return FormatFloat("###0.00", YFactor); }

// The flux list's bytes; false when it is missing or cannot be read, which the user is told.
bool ReadFluxList(String& Bytes) {
  String why;
  if (ReadUserFile(kSunFluxListFile, Bytes, why)) return true;
  ShowMessage(why.empty() ? String(SunNoiseTexts::NoListFile) : why);
  return false;
}

// The line above the flux grid once a list is shown: its day and where it comes from, and
// whether it is today's or yesterday's.
String ListCaption(const String& Date, bool DayKnown, bool Recent) {
  const String date = Trim(Date);
  const String of = !DayKnown ? "Sun flux data of an unknown date (" + QuotedText(date) +
                                    "), NOT of today or yesterday, "
                    : Recent ? "Sun flux data of " + date + ", "
                             : "Sun flux data of " + date + ", NOT of today or yesterday, ";
  return of + "downloaded from :  " + SunFluxListAddress() + ListMissingMark;
}

void ShowFluxList(TStringGrid* Grid, const TSunFluxList& L) {
  Grid->SetCells(0, 0, L.Date);
  for (int f = 0; f < kFluxHeaderFields; ++f) {
    Grid->SetCells(f + 1, 1, L.Header1[static_cast<size_t>(f)]);
    Grid->SetCells(f + 1, 2, L.Header2[static_cast<size_t>(f)]);
  }
  for (int r = 0; r < kFluxRows; ++r) {
    const size_t sr = static_cast<size_t>(r);
    Grid->SetCells(0, kFluxFirstRow + r, L.Labels[sr]);
    for (int k = 0; k < kObservatories; ++k)
      Grid->SetCells(k + 1, kFluxFirstRow + r, L.Fields[sr][static_cast<size_t>(k)]);
  }
  Grid->SetCells(kBestColumn, 1, "Best set ");
  Grid->SetCells(0, 2, "Mhz ");
  for (int r = 0; r < kFluxRows; ++r)
    Grid->SetCells(kBestColumn, kFluxFirstRow + r, L.BestColumn[static_cast<size_t>(r)]);
}

// The refusal of a row to delete names the rows there are: the numbers of the "#" column.
String InvalidRowMessage(const TNoiseRecords& Listed) {
  if (Listed.size() == 0) return String(InvalidRow) + ": the list has no row";
  int first = Listed.Number(0), last = first;
  for (size_t i = 1; i < Listed.size(); ++i) {
    first = std::min(first, Listed.Number(i));
    last = std::max(last, Listed.Number(i));
  }
  return String(InvalidRow) + ": a number of the # column, from " + IntToStr(first) + " to " +
         IntToStr(last);
}

}  // namespace

TForm35::TForm35(TComponent* AOwner) : TForm(AOwner) {
  KESTAL_LOAD_PARTS("Unit35", KESTAL_UNIT35_PARTS);

  LoadIndex = 1;
  SetEnabled(true);
  Button1->SetEnabled(true);
  Button5->SetEnabled(false);
  SetMeasurementEntry(false);
  Label1->SetCaption(String(ListSource) + SunFluxListAddress() + ListMissingMark);
  const bool listOnFile = FileExists(kSunFluxListFile);
  Button4->SetEnabled(listOnFile);
  if (listOnFile) Button4->SetCaption(CalculateOnFile);
  LoadNoiseDatabase();
  Button3->SetEnabled(MainWindow != nullptr && MainWindow->InternetAvailable);
  OnClose = [this](TObject*, TCloseAction&) { HideMain.Restore(MainWindow, Button8, Button1); };
}

void TForm35::SetMeasurementEntry(bool Enabled) {
  Edit4->SetEnabled(Enabled);
  Edit5->SetEnabled(Enabled);
}

void TForm35::InvalidateResults() {
  FResultsValid = false;
  SetMeasurementEntry(false);
  Button5->SetEnabled(false);
}

// ---- flux list and sun Y-factor --------------------------------------------------------------

void TForm35::Button3Click(TObject* Sender) {
  Button4->SetEnabled(false);
  Button3->SetCaption(Downloading);
  Application->ProcessMessages();  // show the caption before the transfer blocks
  // A failed transfer is told and the calculation still runs, on the list already on file.
  const String reason = DownloadSunFluxList(*IdFTP1);
  if (!reason.empty()) ShowMessage(String(SunNoiseTexts::FtpError) + "\n\n" + reason);
  Button3->SetCaption(DownloadCaption);
  Button4->SetEnabled(true);
  Button4Click(Button4);
}

void TForm35::Button4Click(TObject* Sender) {
  Show();
  // Until this calculation succeeds, nothing may be saved against old expected values.
  InvalidateResults();
  Calculate();
}

void TForm35::ClearFluxList() {
  StringGrid1->ClearCells();
  Label1->SetCaption(String(ListSource) + SunFluxListAddress() + ListMissingMark);
  SunFluxTable = {};
}

void TForm35::ClearFigures() {
  for (TEdit* e : {Edit1, Edit2, Edit3}) e->SetText("");
  SunFlux = SunAntennaTemp = SunYFactor = 0;
}

void TForm35::Calculate() {
  // Whatever this calculation gives, the figures of the list before go.
  ClearFigures();
  String text;
  if (!ReadFluxList(text)) {
    ClearFluxList();
    Close();
    return;
  }
  TSunFluxList list;
  try {
    list = ParseSunFluxList(text);
  } catch (const ESunFluxFormat& e) {
    ClearFluxList();
    ShowMessage(e.Message);
    return;
  }
  for (size_t r = 0; r < kFluxRows; ++r)
    for (size_t k = 0; k < kObservatories; ++k) SunFluxTable[r][k] = list.Table[r][k];
  if (list.UsableReadings() < kFewReadings) ShowMessage(SunNoiseTexts::FewReadings);
  ShowFluxList(StringGrid1, list);
  // Which day the figures are of, and whether that is today's or yesterday's list.
  const std::optional<Int64> day = SunFluxListDay(list.Date);
  const bool recent = day && IsRecentSunFluxList(*day, CurrentUnixTime());
  Label1->SetCaption(ListCaption(list.Date, day.has_value(), recent));
  if (list.AllMissing()) {
    ShowMessage(SunNoiseTexts::NotUpdated);
    return;
  }
  const double f = MainWindow->Receiver.Frequency;
  TSunNoise r;
  try {
    r = ComputeSunNoise(list.PointMHz, list.PointSfu, f, AntennaBeamOf(MainWindow->Figures));
  } catch (const ESunNoise& e) {
    ShowMessage(e.Message);
    return;
  }
  SunFlux = r.SunFlux;
  SunAntennaTemp = r.SunAntennaTemp;
  SunYFactor = r.SunYFactor;
  // The frequency as typed, the flux as the record and the grid keep it.
  Edit1->SetText(FloatToStr(f));
  Edit2->SetText(NoiseFluxText(SunFlux));
  Edit3->SetText(YFactorText(SunYFactor));
  FResultsListDate = Trim(list.Date);
  FResultsListDay = day;
  FResultsValid = true;
  SetMeasurementEntry(true);
}

void TForm35::Button2Click(TObject* Sender) {
  Form36->SetEnabled(true);
  Form36->Show();
  Form36->Button1Click(Form36);
}

void TForm35::Button1Click(TObject* Sender) {
  Edit6->SetText("0");
  Hide();
  MainWindow->ShowMainWindow();
}

void TForm35::Button8Click(TObject* Sender) { HideMain.Toggle(MainWindow, Button8, Button1); }

// ---- measurement database --------------------------------------------------------------------

void TForm35::LoadNoiseDatabase() {
  TNoiseDatabase db = ReadNoiseDatabase();
  StringGrid2->ClearCells();
  for (int c = 0; c < kRecordLines; ++c) {
    StringGrid2->SetCells(c, 0, kNoiseColumns[static_cast<size_t>(c)].Title);
    StringGrid2->SetCells(c, 1, kNoiseColumns[static_cast<size_t>(c)].Unit);
    StringGrid2->SetColWidths(c, kNoiseColumns[static_cast<size_t>(c)].Width);
  }
  NoiseRecordCount = 0;
  FListed = TNoiseRecords();

  const size_t n = db.Records.size();
  SampleFrequency.assign(n + 1, 0.0);
  for (auto* v :
       {&SampleGain, &SampleTsys, &SampleFlux, &SampleMeasured, &SampleExpected, &SampleDelta})
    v->assign(n + 1, 0.0F);
  SampleDate.assign(n + 1, String());
  SampleComment.assign(n + 1, String());
  LoadIndex = 1;
  GridRow = kHeaderRows;
  StringGrid2->SetRowCount(static_cast<int>(n) + kHeaderRows + kTrailingRows);
  for (const TNoiseRecord& rec : db.Records) ListRecord(rec);
  SampleCount = static_cast<int>(n) + 1;
  FReading = db.Reading;
  FFound = db.Found;
  FProblems = std::move(db.Problems);
  TellProblems();
}

// Record k (from 1) of the listing: grid row k + 1 and sample k, which exist.
void TForm35::ListRecord(const TNoiseRecord& Rec) {
  const size_t k = static_cast<size_t>(NoiseRecordCount) + 1;
  const int row = kHeaderRows + NoiseRecordCount;
  const auto texts = NoiseGridTexts(Rec);
  for (int c = 0; c < kRecordLines; ++c)
    StringGrid2->SetCells(c, row, texts[static_cast<size_t>(c)]);
  SampleDate[k] = Rec.Lines[nlDate];
  SampleFrequency[k] = Rec.Frequency;
  SampleGain[k] = static_cast<float>(Rec.Gain);
  SampleTsys[k] = static_cast<float>(Rec.Tsys);
  SampleFlux[k] = static_cast<float>(Rec.FluxJy / kJyPerKJy);
  SampleExpected[k] = static_cast<float>(Rec.Expected);
  SampleMeasured[k] = static_cast<float>(Rec.Measured);
  SampleDelta[k] = static_cast<float>(Rec.Delta);
  SampleComment[k] = Rec.Lines[nlComment];
  std::array<std::string_view, kRecordLines> lines;
  for (size_t i = 0; i < kRecordLines; ++i) lines[i] = Rec.Lines[i];
  FListed.Add(lines, Rec.Position);
  ++NoiseRecordCount;
  LoadIndex = NoiseRecordCount + 1;
  GridRow = kHeaderRows + NoiseRecordCount;
}

void TForm35::ListSavedRecord(const TNoiseRecord& Rec) {
  SampleFrequency.resize(static_cast<size_t>(NoiseRecordCount) + 2, 0.0);
  for (auto* v :
       {&SampleGain, &SampleTsys, &SampleFlux, &SampleMeasured, &SampleExpected, &SampleDelta})
    v->resize(static_cast<size_t>(NoiseRecordCount) + 2, 0.0F);
  SampleDate.resize(static_cast<size_t>(NoiseRecordCount) + 2);
  SampleComment.resize(static_cast<size_t>(NoiseRecordCount) + 2);
  StringGrid2->SetRowCount(NoiseRecordCount + 1 + kHeaderRows + kTrailingRows);
  ListRecord(Rec);
  SampleCount = NoiseRecordCount + 1;
  TellProblems();
}

void TForm35::TellProblems() {
  if (FProblems.empty() || (FActionDepth > 0 && FNoticeShown)) return;
  FNoticeShown = FActionDepth > 0;
  // A file that could not be read at all has its reason alone.
  String text = FFound ? String(DamagedRecords) : String();
  for (const String& p : FProblems) text += (text.empty() ? "" : "\n") + p;
  ShowMessage(text);
}

TForm35::TOneNotice::TOneNotice(TForm35& Form) : FForm(Form) {
  if (FForm.FActionDepth++ == 0) FForm.FNoticeShown = false;
}

TForm35::TOneNotice::~TOneNotice() { --FForm.FActionDepth; }

void TForm35::Edit4KeyPress(TObject* Sender, wchar_t& Key) {
  // Only typed characters are input to check: control characters are keys that edit or select
  // (backspace, Ctrl+A, Ctrl+C, Ctrl+V, ...) or leave the field (Enter, Escape). What a paste
  // brings is checked by Edit4Change.
  constexpr wchar_t kFirstPrintable = 32, kDelete = 127;
  if (Key < kFirstPrintable || Key == kDelete || (Key >= L'0' && Key <= L'9') || Key == L'.')
    return;
  Key = 0;
  ShowMessage(NumeralsOnly);
}

void TForm35::Edit4Change(TObject* Sender) {
  // Save only while the text is a number; a text that still becomes one as more is typed waits
  // without a word (a message box now would take the next key).
  double v = 0;
  const TNumberCheck check = CheckNumberText(Edit4->Text(), v, kMeasuredRange);
  Button5->SetEnabled(check == TNumberCheck::Valid);
  if (check != TNumberCheck::Valid && !IncompleteNumberText(Edit4->Text()))
    ShowMessage(NumberFieldMessage(check, Edit4->Text(), MeasuredNoiseName, kMeasuredRange));
}

void TForm35::Button5Click(TObject* Sender) {
  const TOneNotice once(*this);
  Button5->SetEnabled(false);
  if (!FResultsValid) {
    ShowMessage(CalculateFirst);
    return;
  }
  double typed = 0;
  if (const TNumberCheck check = CheckNumberText(Edit4->Text(), typed, kMeasuredRange);
      check != TNumberCheck::Valid) {
    ShowMessage(NumberFieldMessage(check, Edit4->Text(), MeasuredNoiseName, kMeasuredRange));
    return;
  }
  // Compared with the expected value as the window shows it: the value shown is accepted.
  double shown = 0;
  if (CheckNumberText(YFactorText(SunYFactor), shown) != TNumberCheck::Valid) shown = SunYFactor;
  if (typed > shown) {
    ShowMessage(AboveExpected);
    return;
  }
  // An old list gives the expected values of another day: the user decides, told so.
  if (!(FResultsListDay && IsRecentSunFluxList(*FResultsListDay, CurrentUnixTime())) &&
      MessageBox(OldListQuestion(FResultsListDate), OldListTitle, MB_YESNO | MB_DEFBUTTON2) !=
          IDYES)
    return;
  const TDateTime now = Now();
  // The record takes the file's next number when it is written.
  const TNoiseLines record =
      NewNoiseRecord(0, DateToStr(now), TimeToStr(now), MainWindow->Receiver.Frequency,
                     MainWindow->Figures.AntennaGain, MainWindow->Figures.Tsys, SunFlux, SunYFactor,
                     static_cast<float>(typed), Edit5->Text());
  TNoiseSaved saved;
  try {
    saved = AppendNoiseRecord(record);
  } catch (const ENoiseDatabase& e) {
    ShowMessage(e.Message);
    return;
  }
  // The database as a reading would now find it: the listing with the record after it, when
  // the save followed the listing's own reading; otherwise read again.
  if (saved.Reading != 0 && saved.Reading == FReading) {
    ListSavedRecord(saved.Record);
  } else {
    LoadIndex = 1;
    LoadNoiseDatabase();
  }
  StringGrid2->SetRow(NoiseRecordCount + 1);
  // An open plot shows the new record too.
  NoisePlot().RedrawShownSeries();
}

void TForm35::Button6Click(TObject* Sender) {
  const TOneNotice once(*this);
  Edit6->SetText("0");
  Show();
  if (MessageBox(ConfirmDeleteAll, ConfirmDeleteAllTitle, MB_YESNOCANCEL | MB_DEFBUTTON1) != IDYES)
    return;
  try {
    DeleteAllNoiseRecords();
  } catch (const ENoiseDatabase& e) {
    ShowMessage(e.Message);
  }
  LoadNoiseDatabase();
  NoisePlot().RedrawShownSeries();
}

void TForm35::Button7Click(TObject* Sender) {
  const TOneNotice once(*this);
  if (Edit6->Text() == "0") {
    ShowMessage(RowZero);
    return;
  }
  // The row is the number the user reads in the "#" column, which differs from the grid
  // position once a damaged record is left out of the grid. A text that is no such number (a
  // paste of many digits, nothing) is refused by the same message.
  int row = 0;
  size_t listed = 0;
  if (CheckWholeNumberText(Edit6->Text(), row) == TNumberCheck::Valid)
    while (listed < FListed.size() && FListed.Number(listed) != row) ++listed;
  if (listed == FListed.size()) {
    ShowMessage(InvalidRowMessage(FListed));
    Edit6->SetText("0");
    return;
  }
  // The record the user sees in that row, which the file must still hold.
  TNoiseDeletion deletion;
  try {
    deletion = DeleteNoiseRecord(FListed[listed]);
  } catch (const ENoiseDatabase& e) {
    ShowMessage(e.Message);
    LoadIndex = 1;
    LoadNoiseDatabase();
    return;
  }
  AfterDeletion();
  if (MessageBox(ConfirmUpdate, ConfirmUpdateTitle, MB_YESNO | MB_DEFBUTTON2) == IDNO) {
    try {
      RestoreNoiseDatabase(deletion);
    } catch (const ENoiseDatabase& e) {
      ShowMessage(e.Message);
    }
  }
  AfterDeletion();
}

void TForm35::AfterDeletion() {
  LoadIndex = 1;
  LoadNoiseDatabase();
  Button10Click(Button10);
  NoisePlot().RedrawShownSeries();
}

void TForm35::Button9Click(TObject* Sender) {
  Edit6->SetText("0");
  Word y = 0, m = 0, d = 0;
  DecodeDate(Now(), y, m, d);
  const String name = NoiseCsvName(y, m, d);
  std::vector<std::array<String, kRecordLines>> rows;
  rows.reserve(static_cast<size_t>(NoiseRecordCount));
  for (int r = kHeaderRows; r < kHeaderRows + NoiseRecordCount; ++r) {
    std::array<String, kRecordLines> cells;
    for (int c = 0; c < kRecordLines; ++c) cells[static_cast<size_t>(c)] = StringGrid2->Cells(c, r);
    rows.push_back(std::move(cells));
  }
  if (const String failed = ReplaceUserFile(name, NoiseCsv(rows)); !failed.empty()) {
    ShowMessage("ERROR : " + failed);
    return;
  }
  ShowMessage(Exported + name);
}

void TForm35::Button10Click(TObject* Sender) {
  const TOneNotice once(*this);
  if (!FileExists(kNoiseDatabaseFile)) {
    ShowMessage(NoDatabase);
    return;
  }
  NoisePlot().OpenPlot();
}
