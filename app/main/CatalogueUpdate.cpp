#include "CatalogueUpdate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Classes.h"
#include "DOV_datatable.h"
#include "DOV_matrix.h"
#include "Dialogs.h"
#include "HTTPClient.h"
#include "NetConfig.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "Unit1Catalogue.h"
#include "UserFiles.h"

namespace CatalogueUpdate {

namespace {

constexpr const char* Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* QueryText =
    "&Name=Name&RaJD=RaJD&DecJD=DecJD&P0=P0&DM=DM&W50=W50&S400=S400&S1400=S1400&Dist=Dist"
    "&Age=Age&startUserDefined=true&c1_val=&c2_val=&c3_val=&c4_val=&sort_attr=jname"
    "&sort_order=asc&condition=&pulsar_names=&ephemeris=short&coords_unit=raj%2Fdecj&radius="
    "&coords_1=&coords_2=&style=Short+csv+without+errors&no_value=-999.99&fsize=3&x_axis="
    "&x_scale=linear&y_axis=&y_scale=linear&state=query&table_bottom.x=87&table_bottom.y=35";

// Empty when written, else why not.
String WriteLines(const String& FileName, const std::vector<String>& Lines) {
  String bytes;
  for (const String& l : Lines) bytes += l + "\n";
  return ReplaceUserFile(FileName, bytes);
}

// Text as the line reader takes it, each line ended by LF.
String TextLines(const String& Text) {
  String lines;
  for (TTextLines walk(std::string_view(Text.data(), ReadableTextLength(Text))); walk.Next();) {
    lines += walk.Line();
    lines += '\n';
  }
  return lines;
}

// Replies are held in memory only up to a size no genuine one comes near (the catalogue of
// 5000 pulsars is under 1 MB): a server cannot make the program swallow any amount.
constexpr Int64 MaxPageBytes = 4 * 1024 * 1024;
constexpr Int64 MaxCatalogueBytes = 32 * 1024 * 1024;

// The reply, whole: a byte 26 ends a text for every reader of the program, so a reply that
// holds one would be read only up to there (a catalogue cut short, a page without its version).
String Fetch(THTTPClient& Client, const String& URL, Int64 Cap) {
  Client.MaxBytes = Cap;
  String reply = Client.Get(URL);
  const size_t end = ReadableTextLength(reply);
  if (end < reply.size()) {
    const auto line =
        std::count(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(end), '\n') + 1;
    throw Exception("the reply of the ATNF site cannot be read whole: its line " +
                    IntToStr(static_cast<Int64>(line)) +
                    " holds a byte 26, which ends a text file");
  }
  return reply;
}

// A failure's message with the addresses it quotes cut to their host and path: the query of
// the catalogue request is hundreds of characters long and tells the user nothing.
String WithoutQueries(String Message) {
  for (size_t at = Message.find("://"); at != String::npos; at = Message.find("://", at + 3)) {
    const size_t end = std::min(Message.find_first_of(" \t\r\n\"'<>", at), Message.size());
    const size_t query = Message.find_first_of("?#", at);
    if (query < end) Message.erase(query, end - query);
  }
  return Message;
}

void DeleteTransferFiles() {
  for (const char* f :
       {RawReplyFile, ReplyFromHeaderFile, UnusedTransferFile, NewCatalogueFile, VersionPageFile})
    DeleteFile(f);
}

// A failure of the download that the user is told about; the catalogue stays as it was.
struct TDownloadFailure {
  String Reason;
};

void Download(THTTPClient& Client, const String& Version, const String& OldVersion) {
  const String reply =
      Fetch(Client, NetConfig().CatalogueURL + QueryPath(Version), MaxCatalogueBytes);
  const String problem = InstallReply(reply, Version, OldVersion);
  if (!problem.empty()) throw TDownloadFailure{problem};
}

void Idle(TButton& Button) {
  Button.SetCaption(Texts::Idle);
  Button.SetEnabled(true);
}

void Busy(TButton& Button, const char* Caption) {
  Button.SetEnabled(false);
  Button.SetCaption(Caption);
}

// Downloads and installs; false when it failed (the user has been told why).
bool DownloadAndInstall(THTTPClient& Client, TButton& Button, const String& Version,
                        const String& OldVersion) {
  DeleteFile(RawReplyFile);
  DeleteFile(UnusedTransferFile);
  Busy(Button, Texts::Downloading);
  bool done = false;
  try {
    Download(Client, Version, OldVersion);
    done = true;
  } catch (const TDownloadFailure& f) {
    ShowMessage(Texts::ErrorPrefix + f.Reason);
  } catch (const Exception& e) {
    ShowMessage(Texts::ErrorPrefix + WithoutQueries(e.Message));
  } catch (const std::exception& e) {
    ShowMessage(Texts::ErrorPrefix + WithoutQueries(e.what()));
  }
  DeleteTransferFiles();
  Idle(Button);
  return done;
}

}  // namespace

String AnnouncedVersion(const String& Page) {
  const String wanted = UpperCase("Catalogue Version");
  String last;
  bool found = false;
  for (TTextLines walk(std::string_view(Page.data(), ReadableTextLength(Page))); walk.Next();)
    if (UpperCase(String(walk.Line())).find(wanted) != String::npos) {
      last = walk.Line();
      found = true;
    }
  return found ? VersionRunOf(last) : String();
}

String QueryPath(const String& Version) {
  return String(StartPagePath) + "proc_form.php?version=" + Version + QueryText;
}

namespace {

// What is wrong with a line of the reply's table, from its bytes as they came (up to its line
// feed): a control byte (a carriage return only as its line end), or a field longer than any
// the catalogue holds. Empty when nothing is.
String LineFault(std::string_view RawLine) {
  if (!RawLine.empty() && RawLine.back() == '\r') RawLine.remove_suffix(1);
  size_t field = 0;
  for (const char ch : RawLine) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < ' ' || byte == 0x7F)
      return "holds a control character (byte " + IntToStr(static_cast<Int64>(byte)) + ")";
    field = ch == ';' ? 0 : field + 1;
    if (field > MaxReplyFieldLength)
      return "has a field longer than any the catalogue holds (more than " +
             IntToStr(static_cast<Int64>(MaxReplyFieldLength)) + " characters)";
  }
  return String();
}

// The running number of a row (CouldBePulsarRow): the text before its first ";" without the
// blanks around it.
std::string_view RunningNumber(std::string_view Row) {
  std::string_view number = Row.substr(0, Row.find(';'));
  const size_t first = number.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  number.remove_prefix(first);
  return number.substr(0, number.find_last_not_of(' ') + 1);
}

// Where the tag that closes the reply's <pre> block stands in Line ("</pre", any case).
size_t ClosingTagAt(std::string_view Line) {
  constexpr std::string_view tag = "</pre";
  const auto same = [](char A, char B) {
    return std::tolower(static_cast<unsigned char>(A)) == static_cast<unsigned char>(B);
  };
  const auto at = std::search(Line.begin(), Line.end(), tag.begin(), tag.end(), same);
  return at == Line.end() ? std::string_view::npos : static_cast<size_t>(at - Line.begin());
}

bool IsEmptyLine(std::string_view Line) {
  return Line.find_first_not_of(' ') == std::string_view::npos;
}

// A line as a message quotes it: at most its first QuotedLength bytes, cut between two
// characters and marked as cut, control characters shown as blanks.
constexpr size_t QuotedLength = 80;
String Quoted(std::string_view Line) {
  size_t length = std::min(Line.size(), QuotedLength);
  while (length < Line.size() && length > 0 &&
         (static_cast<unsigned char>(Line[length]) & 0xC0) == 0x80)
    --length;  // not inside a UTF-8 sequence
  String text(Line.substr(0, length));
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < ' ' || ch == 0x7F) ch = ' ';
  return "'" + text + (length < Line.size() ? "...'" : "'");
}

}  // namespace

TReplyTable TableOfReply(const String& Reply) {
  TReplyTable table;
  TTextLines walk(std::string_view(Reply.data(), ReadableTextLength(Reply)));
  bool header = false;
  while (!header && walk.Next()) header = walk.Line() == HeaderLine;
  if (!header) {
    table.Problem = "the reply of the ATNF site holds no catalogue";
    return table;
  }
  const std::string_view headerLine = HeaderLine;
  const auto fields = std::count(headerLine.begin(), headerLine.end(), ';');
  std::vector<String> lines{String(HeaderLine)};
  int rows = 0;
  String firstFault;  // the first line that cannot be taken, with what is wrong with it
  bool faultIsShortRow = false;  // that line has fewer fields: a mark of a reply cut short
  bool unitsMissing = false;
  bool lastRowEnded = true;
  // The table runs to the tag that closes its <pre> block (what stands before the tag on its
  // line is the table's last line), or to the end of the reply. Empty lines right before
  // that end close it, as the service closes it; so does the tag. A reply that ends without
  // either was cut short.
  bool closed = false;
  size_t emptyLines = 0;  // empty lines since the last line with text
  const auto rowPlace = [&rows] {
    return rows == 0 ? String("the units line") : "pulsar line " + IntToStr(rows);
  };
  const auto fault = [&firstFault](const String& Text) {
    if (firstFault.empty()) firstFault = Text;
  };
  if (walk.Next()) {
    std::string_view units = walk.Line();
    closed = ClosingTagAt(units) != std::string_view::npos;
    units = units.substr(0, ClosingTagAt(units));
    // The units line. A pulsar row in its place means the reply lacks it.
    unitsMissing = CouldBePulsarRow(units);
    if (const String why = LineFault(walk.RawLine()); !why.empty()) fault("its units line " + why);
    lines.emplace_back(units);
    while (!closed && walk.Next()) {
      std::string_view line = walk.Line();
      const size_t tag = ClosingTagAt(line);
      closed = tag != std::string_view::npos;
      line = line.substr(0, tag);
      if (IsEmptyLine(line)) {
        if (!closed) ++emptyLines;
        continue;
      }
      if (emptyLines > 0) fault("its catalogue table holds an empty line after " + rowPlace());
      emptyLines = 0;
      if (!CouldBePulsarRow(line)) {
        // A line cut inside a row's running number is no row either, but it is the reply's
        // last line and has no line end: the table stops there.
        if (!closed && !walk.HasLineEnd()) break;
        fault("its catalogue table holds a line that is no pulsar row after " + rowPlace() + ": " +
              Quoted(line));
        continue;
      }
      ++rows;
      lastRowEnded = walk.HasLineEnd() || closed;
      if (rows > MaxPulsarLines) continue;  // only counted
      lines.emplace_back(line);
      if (!firstFault.empty()) continue;
      const String row = "its pulsar line " + IntToStr(rows);
      const std::string_view number = RunningNumber(line);
      if (const String why = LineFault(walk.RawLine().substr(0, ClosingTagAt(walk.RawLine())));
          !why.empty())
        firstFault = row + " " + why;
      else if (number != std::to_string(rows))
        firstFault = row + " is numbered " + String(number) + ", not " + IntToStr(rows);
      else if (std::count(line.begin(), line.end(), ';') < fields) {
        firstFault = row + " has fewer fields than the header";
        faultIsShortRow = true;
      }
    }
    // Empty lines and then the end of the reply: the end the service gives the table.
    closed = closed || (emptyLines > 0 && !walk.Next());
  }
  const String cut = "the reply of the ATNF site is cut short: ";
  if (rows > MaxPulsarLines)
    table.Problem = "the downloaded catalogue has " + IntToStr(rows) +
                    " pulsar lines, of which the program reads only " + IntToStr(MaxPulsarLines);
  else if (!closed && !lastRowEnded)
    table.Problem = cut + "its pulsar line " + IntToStr(rows) + " has no line end";
  else if (!closed)
    table.Problem = cut + "its catalogue table stops after " +
                    (rows == 0 ? String("the header") : "pulsar line " + IntToStr(rows)) +
                    " without the end the ATNF site gives it";
  else if (unitsMissing)
    table.Problem = "the reply of the ATNF site lacks the units line after the header: "
                    "pulsar line 1 stands in its place";
  else if (faultIsShortRow)
    table.Problem = cut + firstFault;
  else if (!firstFault.empty())
    table.Problem = "the reply of the ATNF site cannot be taken: " + firstFault;
  if (table.Problem.empty()) table.Lines = std::move(lines);
  return table;
}

String InstallReply(const String& Reply, const String& Version, const String& OldVersion) {
  TReplyTable table = TableOfReply(Reply);
  if (!table.Problem.empty()) return table.Problem;
  if (String failed = ReplaceUserFile(RawReplyFile, Reply); !failed.empty()) return failed;
  if (String failed = WriteLines(ReplyFromHeaderFile, table.Lines); !failed.empty()) return failed;
  table.Lines.insert(table.Lines.begin(), VersionLinePrefix + Version);
  if (String failed = WriteLines(NewCatalogueFile, table.Lines); !failed.empty()) return failed;
  const String problem = CatalogueProblem(NewCatalogueFile, Version);
  if (!problem.empty()) return "the downloaded catalogue " + problem;
  return Install(NewCatalogueFile, OldVersion);
}

String CatalogueProblem(const String& FileName, const String& Version) {
  String bytes;
  String why;
  if (!ReadUserFile(FileName, bytes, why))
    return "cannot be read" + (why.empty() ? "" : ": " + why);
  TTextLines first(bytes);
  if (!first.Next() || first.Line() != VersionLinePrefix + Version ||
      CatalogueVersionOf(String(first.Line())) != Version)
    return "lacks the line \"" + String(VersionLinePrefix) + Version + "\"";

  // What the next start will make of it: the same reading and the same band tables.
  TDataTable table(nullptr);
  table.Resize(11, MaxPulsars);
  TMatrix m400(nullptr), m1400(nullptr);
  m400.Resize(11, MaxPulsars);
  m1400.Resize(11, MaxPulsars);
  const TCatalogueReading reading = ReadCatalogue(bytes, table, m400, m1400);
  if (reading.ByteTwentySixLine != 0)
    return "cannot be read whole: its line " + IntToStr(reading.ByteTwentySixLine) +
           " holds a byte 26";
  if (!reading.HeaderValid) return "lacks the header line";
  if (reading.TooWideLine != 0)
    return "has more fields than the header in line " + IntToStr(reading.TooWideLine);
  const TBandTableResult& bands = reading.Bands;
  if (bands.RowsRead != bands.PulsarLines)
    return "has " + IntToStr(bands.PulsarLines) +
           " pulsar lines, of which the program reads only " + IntToStr(bands.RowsRead);
  if (bands.Count400 + bands.Count1400 == 0) return "holds no pulsar the program can use";
  return String();
}

String Install(const String& NewFile, const String& OldVersion) {
  // Another copy of the program installing at the same time waits, or is told.
  String failure;
  try {
    const TFileLock lock(CatalogueFileName);
    String bytes;
    String why;
    if (!ReadUserFile(NewFile, bytes, why))
      return "cannot install the new catalogue: " +
             (why.empty() ? "Cannot read " + NewFile + ": " + SystemReasonText(ENOENT) : why);
    // Without a catalogue (no name, or a symbolic link to a missing file), the new one takes
    // its place, where a link leads.
    if (!FileExists(CatalogueFileName)) {
      if (WriteFileReplacing(CatalogueFileName, bytes)) {
        DeleteFile(NewFile);
        return String();
      }
      return "cannot install the new catalogue as " + String(CatalogueFileName) + ": " +
             LastWriteFailureText();
    }
    // The old catalogue is kept as a copy of its own under the first free backup name (an
    // earlier backup stays as it was), made once the new one is complete and just before it
    // takes the catalogue's place, so ATNF.csv is whole at every moment and a refused install
    // leaves no backup.
    String backup;
    const std::vector<String> names = BackupNames(OldVersion, Now());
    const auto keepOld = [&] {
      for (const String& name : names) {
        if (CopyFileBytes(CatalogueFileName, name, true)) {
          backup = name;
          return true;
        }
        if (errno == EEXIST) continue;
        failure = "cannot keep the old catalogue as " + name + ": " + LastWriteFailureText();
        return false;
      }
      failure = names.back() +
                " and the other backup names exist already; the catalogue was not replaced";
      errno = EEXIST;
      return false;
    };
    TReplaceOptions options;
    options.BeforeRename = keepOld;
    if (WriteFileReplacing(CatalogueFileName, bytes, options)) {
      DeleteFile(NewFile);
      return String();
    }
    if (failure.empty()) {
      failure = "cannot install the new catalogue: " + LastWriteFailureText();
      if (!backup.empty()) DeleteFile(backup);
    }
  } catch (const EInOutError& e) {
    return "cannot install the new catalogue: " + e.Message;
  }
  return failure;
}

std::vector<String> BackupNames(const String& OldVersion, TDateTime When) {
  std::vector<String> names;
  if (!OldVersion.empty()) names.push_back("ATNF" + OldVersion + ".csv");
  const String dated = "ATNF" + OldVersion + "_" + FormatDateTime("yyyymmdd-hhnnss", When);
  names.push_back(dated + ".csv");
  for (int n = 2; n <= MaxDatedBackups; ++n) names.push_back(dated + "-" + IntToStr(n) + ".csv");
  return names;
}

bool CheckAndUpdate(THTTPClient& Client, TButton& Button, const String& LocalVersion) {
  Client.Request.Accept = Accept;
  Client.Request.UserAgent = UserAgent;

  DeleteFile(VersionPageFile);
  Busy(Button, Texts::Checking);
  try {
    const String page = Fetch(Client, NetConfig().CatalogueURL + StartPagePath, MaxPageBytes);
    if (const String failed = ReplaceUserFile(VersionPageFile, TextLines(page)); !failed.empty())
      ShowMessage(Texts::ErrorPrefix + failed);
  } catch (const Exception& e) {
    ShowMessage(Texts::ErrorPrefix + e.Message);
  } catch (const std::exception& e) {
    ShowMessage(Texts::ErrorPrefix + String(e.what()));
  }

  Button.SetCaption(Texts::Comparing);
  String page;
  String why;
  if (!ReadUserFile(VersionPageFile, page, why)) {
    ShowMessage(why.empty() ? String(Texts::NoPageFile) : Texts::ErrorPrefix + why);
    Idle(Button);
    return false;
  }
  const String announced = AnnouncedVersion(page);
  if (announced.empty()) {
    ShowMessage(String(Texts::ErrorPrefix) + Texts::NoVersionAnnounced);
    Idle(Button);
    return false;
  }
  if (announced == LocalVersion) {
    ShowMessage(Texts::Latest);
    Idle(Button);
    return false;
  }

  ShowMessage(Texts::NewOne);
  if (MessageBox(Texts::AskDownload, Texts::AskDownloadTitle, MB_YESNO | MB_DEFBUTTON2) == IDYES) {
    // After a failed download there is nothing new to restart for.
    if (!DownloadAndInstall(Client, Button, announced, LocalVersion)) return false;
  } else {
    Idle(Button);
  }
  return MessageBox(Texts::AskRestart, Texts::AskRestartTitle, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

}  // namespace CatalogueUpdate
