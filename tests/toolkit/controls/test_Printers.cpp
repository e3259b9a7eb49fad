// The printer: jobs into a PDF file checked with poppler's readers (page size, where the
// drawing lands), and the failures a caller must see as EPrinter: no printer, a printer
// that is not there, a file that cannot be written (whole), drawing outside a job, and a
// print service (a private one started here) that refuses, loses or aborts a job or does not
// answer, where a job reported as failed must never print later, and one that stops answering
// once asked to release the job for printing, which is told as such (the page may have
// printed), as is any answer after the release that does not say what became of the job. The
// waits on the service are checked by what happened (which requests went unanswered, what the
// printer reported), never by the clock: a test of a deadline shortens it, and a hang is left to
// the test runner's timeout.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <cups/cups.h>

#include "DocumentReaders.h"
#include "Forms.h"
#include "Metafile.h"
#include "PrintService.h"
#include "Printers.h"
#include "TestSupport.h"

namespace {

// The disk of a folder fills up: while the object lives, the files in Folder take only Room
// more bytes between them; a write past that writes what still fits, and a write with no room
// left fails with ENOSPC, as on a full disk. Files elsewhere (the printer's job in memory
// among them) are written as ever. This program's write() below asks it first.
class FullDisk {
public:
  FullDisk(const std::filesystem::path& Folder, unsigned long long Room)
      : FFolder(std::filesystem::canonical(Folder).string() + "/"), FRoom(Room) {
    Current = this;
  }
  ~FullDisk() { Current = nullptr; }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // How many of Size bytes written to Fd fit (Size when Fd is not a file in the folder).
  size_t Fits(int Fd, size_t Size) {
    struct stat st;
    if (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) return Size;
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(Fd)).c_str(), path,
                               sizeof path - 1);
    if (n <= 0 || std::string(path, static_cast<size_t>(n)).rfind(FFolder, 0) != 0) return Size;
    const size_t fits = static_cast<size_t>(std::min<unsigned long long>(Size, FRoom));
    FRoom -= fits;
    return fits;
  }

  static inline std::atomic<FullDisk*> Current{nullptr};

private:
  std::string FFolder;
  unsigned long long FRoom;
};

}  // namespace

// The C library's write, but for files on a full disk (FullDisk). Calls from the program's
// libraries come here too, as this program's definition comes first.
extern "C" ssize_t write(int Fd, const void* Data, size_t Size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (FullDisk* full = FullDisk::Current.load(); full != nullptr && Size > 0) {
    const size_t fits = full->Fits(Fd, Size);
    if (fits == 0) {
      errno = ENOSPC;
      return -1;
    }
    Size = fits;
  }
  return next(Fd, Data, Size);
}

namespace {

struct PdfJob {
  testsupport::TempDir dir;
  TPrinter printer;
  PdfJob() {
    Application->Initialize();
    printer.SetOutputFileName("job.pdf");
    printer.SetTitle("Kestal test page");
  }
};

// A job opened with one page holding a black box and a line of text.
void DrawOnePage(TPrinter& P) {
  P.BeginDoc();
  TCanvas* c = P.Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{100, 100, 1000, 1000});
  c->TextOut(100, 1200, "Sun noise, 1420 MHz");
}

void PrintOnePage(TPrinter& P) {
  DrawOnePage(P);
  P.EndDoc();
}

}  // namespace

TEST(Printer, APdfJobHoldsTheDrawingWhereTheMappingPutsIt) {
  PdfJob job;
  job.printer.BeginDoc();
  ASSERT_TRUE(job.printer.Printing());
  TCanvas* c = job.printer.Canvas();
  const int dpi = c->PixelsPerInchX();
  EXPECT_EQ(dpi, job.printer.PixelsPerInchX());
  // One inch down and right, a box 96 logical units (one inch at scale 1) square, drawn at
  // half a device inch per logical inch: half an inch on paper.
  c->SetMapping(TCanvasMapping{TPoint{dpi, dpi}, TSize{96, 96}, TSize{dpi / 2, dpi / 2}});
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, 96, 96});
  const int physW = job.printer.PhysicalWidth(), physH = job.printer.PhysicalHeight();
  const int offX = job.printer.PhysicalOffsetX(), offY = job.printer.PhysicalOffsetY();
  job.printer.EndDoc();
  EXPECT_FALSE(job.printer.Printing());

  const auto info = testsupport::ReadPdfInfo(job.dir.path() / "job.pdf");
  EXPECT_EQ(info.pages, 1);
  EXPECT_EQ(info.title, "Kestal test page");
  EXPECT_NEAR(info.widthPt, physW * 72.0 / dpi, 1);
  EXPECT_NEAR(info.heightPt, physH * 72.0 / dpi, 1);

  const int r = 72;  // rendering resolution: device unit u lands at u * r / dpi
  const auto page = testsupport::RenderPdfPage(job.dir.path() / "job.pdf", r);
  ASSERT_GT(page.width, 0);
  const auto box = page.darkBox();
  EXPECT_NEAR(box.left, (offX + dpi) * r / double(dpi), 1.5);
  EXPECT_NEAR(box.top, (offY + dpi) * r / double(dpi), 1.5);
  EXPECT_NEAR(box.right - box.left + 1, r / 2.0, 1.5);
  EXPECT_NEAR(box.bottom - box.top + 1, r / 2.0, 1.5);
  // Nothing but the finished file is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(job.dir.path()))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST(Printer, FailuresAreReportedAndLeaveNoJobOpen) {
  PdfJob job;
  EXPECT_THROW(job.printer.Canvas(), EPrinter);
  EXPECT_THROW(job.printer.EndDoc(), EPrinter);

  job.printer.SetOutputFileName("no-such-folder/job.pdf");
  EXPECT_THROW(job.printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(job.printer.Printing());

  job.printer.SetOutputFileName("");
  job.printer.SetPrinterName("kestal-no-such-printer");
  {
    const printtest::TPrintService service;  // a service of the test's own, with one queue
    try {
      job.printer.BeginDoc();
      ADD_FAILURE() << "a missing printer started a job";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message, "The printer \"kestal-no-such-printer\" is not available");
    }
    EXPECT_FALSE(job.printer.Printing());
  }

  // A dropped job leaves neither the file nor its temporary behind.
  job.printer.SetPrinterName("");
  job.printer.SetOutputFileName("dropped.pdf");
  job.printer.BeginDoc();
  EXPECT_THROW(job.printer.BeginDoc(), EPrinter) << "one job at a time";
  job.printer.Abort();
  EXPECT_FALSE(job.printer.Printing());
  EXPECT_TRUE(std::filesystem::is_empty(job.dir.path()));
}

TEST(Printer, WithoutAnyPrinterTheErrorSaysSo) {
  const printtest::TPrintService service;
  service.RemoveQueue();
  ASSERT_TRUE(AvailablePrinterNames().empty());
  PdfJob job;
  job.printer.SetOutputFileName("");
  try {
    job.printer.BeginDoc();
    ADD_FAILURE() << "a job started without a printer";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message, "No printer is available");
  }
  EXPECT_FALSE(job.printer.Printing());
  EXPECT_GT(job.printer.PixelsPerInchX(), 0) << "the page metrics stay readable";
}

TEST(Printer, AServiceThatIsNotRunningOrAServerThatCannotBeFoundIsToldSo) {
  testsupport::TempDir dir;
  // A name the system's resolver refuses without asking anyone: a label longer than 63 letters.
  const std::string unknown = std::string(70, 'a') + ".kestal-test";
  const struct {
    std::string server, message;
  } cases[] = {
      // Nothing listens where the service should be: that is no empty list of printers.
      {(dir.path() / "no-service.sock").string(), "The print service is not running"},
      {unknown, "The print server \"" + unknown + "\" cannot be found"},
  };
  for (const auto& c : cases) {
    const printtest::TScopedEnv server("CUPS_SERVER", c.server);
    for (const String& name : {String(), String("KestalPDF")}) {
      PdfJob job;
      job.printer.SetOutputFileName("");
      job.printer.SetPrinterName(name);
      try {
        job.printer.BeginDoc();
        ADD_FAILURE() << "a job started without a print service: " << c.server;
      } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, c.message);
      }
      EXPECT_FALSE(job.printer.Printing());
    }
  }
}

TEST(Printer, APdfFileThatCannotBeWrittenWholeKeepsTheOldOne) {
  PdfJob job;
  PrintOnePage(job.printer);
  const std::uintmax_t whole = std::filesystem::file_size(job.dir.path() / "job.pdf");
  ASSERT_GT(whole, 1000u);
  job.printer.SetOutputFileName("keep.pdf");
  // The disk is full from the start, fills in the middle of the document, or just before its
  // end (the job itself is drawn in memory, which a full disk does not stop: the file's
  // writer meets the full disk).
  for (const unsigned long long room : {0ULL, whole / 2ULL, whole - 10ULL}) {
    SCOPED_TRACE(room);
    job.dir.write("keep.pdf", "old");
    {
      FullDisk full(job.dir.path(), room);
      try {
        PrintOnePage(job.printer);
        ADD_FAILURE() << "a page that could not be written was reported as printed";
      } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, "Cannot write the file \"keep.pdf\"");
      }
    }
    EXPECT_FALSE(job.printer.Printing());
    EXPECT_EQ(job.dir.read("keep.pdf"), "old");
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(job.dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"job.pdf", "keep.pdf"})) << "no temporary left";
}

TEST(Printer, PdfFileNamesUpToTheLimitAreWritten) {
  PdfJob job;
  for (const size_t length : {size_t(7), size_t(244), size_t(255)}) {
    const std::string name = std::string(length - 4, 'p') + ".pdf";
    job.printer.SetOutputFileName(name);
    PrintOnePage(job.printer);
    EXPECT_EQ(testsupport::ReadPdfInfo(job.dir.path() / name).pages, 1) << length;
  }
}

// A font's Size is points on the page, at the job's resolution and under any mapping the
// drawing sets: capitals stand as tall on paper as on the screen, where a point is 96/72
// pixels (the page is rendered at the screen's resolution to compare).
TEST(Printer, AFontsSizeIsPointsOnThePage) {
  struct Case {
    const char* what;
    const char* name;  // the font the case ends with, as the screen draws it
    int size;
    std::function<void(TCanvas*)> set;  // gives the job's canvas that font
  };
  const auto Font = [](const char* Name, int Size) {
    return [=](TCanvas* C) {
      C->Font()->SetName(Name);
      C->Font()->SetSize(Size);
    };
  };
  const Case cases[] = {
      {"Size 48", "Arial", 48, Font("Arial", 48)},
      {"Size 12", "Arial", 12, Font("Arial", 12)},
      {"the font a job starts with (8 points)", "MS Sans Serif", 8, [](TCanvas*) {}},
      {"a screen font assigned", "Times New Roman", 24,
       [](TCanvas* C) {
         TFont screen;
         screen.SetName("Times New Roman");
         screen.SetSize(24);
         C->Font()->Assign(&screen);
       }},
      {"Size 48 set under a mapping at half a device inch per logical inch", "Arial", 48,
       [&](TCanvas* C) {
         const int dpi = C->PixelsPerInchY();
         C->SetMapping(TCanvasMapping{TPoint{0, 0}, TSize{96, 96}, TSize{dpi / 2, dpi / 2}});
         Font("Arial", 48)(C);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TBitmap screen(600, 200);
    TCanvas* s = screen.Canvas();
    s->Brush()->SetColor(clWhite);
    s->FillRect(TRect{0, 0, 600, 200});
    s->Font()->SetName(k.name);
    s->Font()->SetSize(k.size);
    s->TextOut(10, 10, "HHH");
    int top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 600; ++x)
        if ((ColorToRGB(s->GetPixel(x, y)) & 0xFF) < 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GT(bottom, top);

    PdfJob job;
    job.printer.BeginDoc();
    TCanvas* c = job.printer.Canvas();
    k.set(c);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(100, 100, "HHH");
    job.printer.EndDoc();
    const auto box =
        testsupport::RenderPdfPage(job.dir.path() / "job.pdf", ScreenPixelsPerInch).darkBox();
    EXPECT_NEAR(box.bottom - box.top, bottom - top, 1.5);
  }
}

// The metafile canvas, the other device a canvas draws on, measures a font's Size against
// its own units too: the font record's height is the Size in points at the metafile's units
// per inch, or, under a mapping, at its logical units per inch.
TEST(Printer, AMetafileCanvasTakesAFontsSizeAsPointsToo) {
  struct Case {
    int unitsPerInch;
    bool mapped;  // logical units are screen pixels (96 per inch)
    int height;   // the font record's height for Size 12
  };
  for (const Case k : {Case{96, false, -16}, Case{600, false, -100}, Case{600, true, -16},
                       Case{192, false, -32}}) {
    SCOPED_TRACE(std::to_string(k.unitsPerInch) + (k.mapped ? " mapped" : ""));
    TMetafile mf;
    {
      TMetafileCanvas c(&mf, k.unitsPerInch);
      if (k.mapped)
        c.SetMapping(TCanvasMapping{TPoint{0, 0}, TSize{96, 96},
                                    TSize{k.unitsPerInch, k.unitsPerInch}});
      c.Font()->SetName("Arial");
      c.Font()->SetSize(12);
      c.TextOut(10, 10, "H");
    }
    EXPECT_EQ(testsupport::EmfFontHeights(mf.Data()), std::vector<std::int32_t>{k.height});
  }
}

// ---- a print service of our own ----------------------------------------------------------
namespace {

// A service that cannot start fails each test with the reason (a suite whose set-up fails
// would only be skipped, and a gap in the printing tests would go unseen). Each test leaves
// the service answering, its device printing and its relay passing every reply, also when it
// failed half-way.
class PrintService : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    try {
      Service = std::make_unique<printtest::TPrintService>();
    } catch (const std::exception& e) {
      Failure = e.what();
    }
  }
  static void TearDownTestSuite() { Service.reset(); }
  void SetUp() override {
    ASSERT_TRUE(Service) << "the print service did not start: " << Failure;
    Application->Initialize();
  }
  void TearDown() override {
    if (!Service) return;
    Service->Resume();
    Service->SilenceAt(printtest::TPrintService::TSilence::None);
    Service->LetGo();
    Service->LoseReleaseReplies(false);
    Service->SlowReplies(false);
    Service->FailJobs(false);
    Service->AnswerAfterRelease(printtest::TPrintService::TAnswerTo::State, "");
    Service->PaceUploads(0);
    Service->StallDocuments(false);
    Service->FreezeAt("");
  }

public:
  static inline std::unique_ptr<printtest::TPrintService> Service;
  static inline std::string Failure;
};

const std::string kQueue = printtest::TPrintService::kQueue;

// The printer gives each request to the print service Ms while the object lives. A test of a
// deadline shortens it, so that what the printer does at the deadline is what the test sees,
// however slow the machine.
class ServiceTimeout {
public:
  explicit ServiceTimeout(int Ms) { SetPrintServiceTimeoutForTesting(Ms); }
  ~ServiceTimeout() { SetPrintServiceTimeoutForTesting(0); }
  ServiceTimeout(const ServiceTimeout&) = delete;
  ServiceTimeout& operator=(const ServiceTimeout&) = delete;
};

// The titles of the documents the service has printed so far.
std::vector<std::string> PrintedTitles() {
  std::vector<std::string> titles;
  for (const auto& f : PrintService::Service->Printed())
    titles.push_back(testsupport::ReadPdfInfo(f).title);
  return titles;
}

// Prints a page called Title and waits (at most 60 s) until the service has printed it: the
// jobs the service took before it have ended then (one queue prints one job at a time).
void PrintAndWait(const std::string& Title) {
  TPrinter printer;
  printer.SetTitle(Title);
  try {
    PrintOnePage(printer);
  } catch (const EPrinter& e) {
    ADD_FAILURE() << "\"" << Title << "\" was not printed: " << e.Message << "\n"
                  << PrintService::Service->Log();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto titles = PrintedTitles();
    if (std::find(titles.begin(), titles.end(), Title) != titles.end()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "\"" << Title << "\" was not printed\n" << PrintService::Service->Log();
}

// A case's name for GoogleTest: its words run together, each capitalised ("a queue that
// refuses jobs" gives "AQueueThatRefusesJobs").
std::string CaseName(const std::string& What) {
  std::string name;
  bool start = true;
  for (const char c : What) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      start = true;
      continue;
    }
    name += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return name;
}

// A table of cases on the print service, each case a test of its own that GoogleTest names
// and prints by what it is.
template <class Case>
class ServiceCases : public PrintService, public ::testing::WithParamInterface<Case> {};
template <class Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& Info) {
  return CaseName(Info.param.what);
}
template <class Case>
  requires requires(const Case& C) { C.what; }
void PrintTo(const Case& C, std::ostream* Out) {
  *Out << C.what;
}

}  // namespace

TEST_F(PrintService, AJobGoesToTheDefaultQueue) {
  const std::vector<String> names = AvailablePrinterNames();
  EXPECT_EQ(names, std::vector<String>{kQueue});
  TPrinter printer;
  printer.SetTitle("Kestal test page");
  const size_t before = Service->Printed().size();
  PrintOnePage(printer);
  EXPECT_FALSE(printer.Printing());
  ASSERT_TRUE(Service->WaitForPrinted(before + 1)) << Service->Log();
  EXPECT_EQ(testsupport::ReadPdfInfo(Service->Printed().front()).pages, 1);
  printer.SetPrinterName(kQueue);
  PrintOnePage(printer);
  EXPECT_TRUE(Service->WaitForPrinted(before + 2)) << Service->Log();
}

// The service keeps 255 bytes of a job's name and calls a longer one "Untitled": a long
// caption names the job by as much of it as fits, cut between characters, never inside one.
TEST_F(PrintService, ALongCaptionNamesTheJobCutBetweenCharacters) {
  std::string umlauts;  // ten u with diaeresis, two bytes each
  for (int i = 0; i < 10; ++i) umlauts += "\xc3\xbc";
  const struct Case {
    std::string title, name;
  } cases[] = {
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(300, 'b'), std::string(255, 'b')},
      // Two-byte letters from byte 250 on: byte 255 would fall inside the third.
      {std::string(250, 'c') + umlauts, std::string(250, 'c') + umlauts.substr(0, 4)},
  };
  for (const Case& c : cases) {
    const size_t before = Service->Printed().size();
    TPrinter printer;
    printer.SetTitle(c.title);
    PrintOnePage(printer);
    ASSERT_TRUE(Service->WaitForPrinted(before + 1)) << Service->Log();
    std::filesystem::path pdf = Service->Printed().back();
    EXPECT_EQ(testsupport::ReadFileBytes(pdf.replace_extension(".name")), c.name);
  }
}

// Over a slow network each reply's body comes a while after its head: the printer waits for
// it within the time it gives a request (the job is printed, once).
TEST_F(PrintService, RepliesThatComeSlowlyAreWaitedFor) {
  Service->SlowReplies(true);
  EXPECT_EQ(AvailablePrinterNames(), std::vector<String>{kQueue});
  PrintAndWait("over a slow network");
  const auto titles = PrintedTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "over a slow network"), 1);
}

// ---- jobs the service refuses or loses: each case a test of its own -------------------------
namespace {

using Silence = printtest::TPrintService::TSilence;

struct LostJob {
  const char* what;  // also the job's title
  std::function<void()> before, during, after;
  String message;
  int printed = 0;  // the job's pages the service prints in the end (never a second one)
  // The requests of EndDoc that got no answer, in order (any one of the lists): each was
  // waited for once, up to its deadline, and none more, but for a request to cancel the job,
  // which is asked again while unanswered (a run of them stands as one "Cancel-Job" here).
  std::vector<std::vector<std::string>> unanswered = {{}};
  // The time the printer gives a request (0: its own).
  int deadlineMs = 0;
};

const String kRefused = "The printer \"" + kQueue + "\" did not take the job";
// From the job's release on, a silence is no failure: the page may have printed, unless the
// service, answering again, says the job was cancelled.
const String kSilent = "The print service stopped answering; the page may have been printed";
const String kSilentCancelled = "The print service stopped answering; the job was cancelled";

std::function<void()> Admin(const char* Program, const std::string& Args) {
  return [=] { ASSERT_TRUE(PrintService::Service->Admin(Program, Args)); };
}
std::function<void()> SilenceAt(Silence When) {
  return [=] { PrintService::Service->SilenceAt(When); };
}
// The order to the device is withdrawn should the job not have reached the device.
void Speak() {
  PrintService::Service->SilenceAt(Silence::None);
  PrintService::Service->Resume();
}
void Nothing() {}
// A service silent from the release on leaves the request it met unanswered, and the cancel.
const std::vector<std::vector<std::string>> kSilentFromTheRelease = {
    {"Release-Job", "Cancel-Job"}, {"Get-Job-Attributes", "Cancel-Job"}};

const LostJob kLostJobs[] = {
    {"a queue that refuses jobs", Admin("cupsreject", kQueue), Nothing,
     Admin("cupsaccept", kQueue), kRefused},
    {"a queue that refuses jobs from the middle of the job", Nothing, Admin("cupsreject", kQueue),
     Admin("cupsaccept", kQueue), kRefused},
    {"a queue removed during the job", Nothing, [] { PrintService::Service->RemoveQueue(); },
     [] {
       PrintService::Service->AddQueue();
       ASSERT_TRUE(PrintService::Service->Admin("lpadmin", "-d " + kQueue));
     },
     kRefused},
    {"a service that stops answering during the job", Nothing,
     [] { PrintService::Service->Pause(); }, [] { PrintService::Service->Resume(); },
     "The print service does not answer", 0, {{"Create-Job"}}, 300},
    {"a service stopped during the job", Nothing, [] { PrintService::Service->Stop(); },
     [] {
       PrintService::Service.reset();
       PrintService::Service = std::make_unique<printtest::TPrintService>();
     },
     kRefused},
    {"a device that fails the job a moment after the queue took it",
     [] { PrintService::Service->FailJobs(true); }, Nothing,
     [] { PrintService::Service->FailJobs(false); }, kRefused + ": the job was aborted"},
    // The device stops the service once the job has reached it, which may be before the
    // service has sent the reply to the release.
    {"a service that stops answering once it has printed the job",
     SilenceAt(Silence::AfterPrinting), Nothing, Speak, kSilent, 1, kSilentFromTheRelease},
    {"a service that stops answering after it took the job, before printing it",
     SilenceAt(Silence::BeforePrinting), Nothing, Speak, kSilent, 0, kSilentFromTheRelease},
    // The service acts on the release, but its reply never comes: the job waits at the device
    // until the cancel that follows the silence ends it.
    {"a network that loses the reply to the release of the job",
     [] {
       PrintService::Service->LoseReleaseReplies(true);
       PrintService::Service->SilenceAt(Silence::Wait);
     },
     Nothing,
     [] {
       PrintService::Service->LoseReleaseReplies(false);
       PrintService::Service->SilenceAt(Silence::None);
     },
     kSilentCancelled, 0, {{"Release-Job"}}},
};

using JobsTheServiceRefusesOrLoses = ServiceCases<LostJob>;

}  // namespace

namespace {

// The requests left unanswered once the relay's record shows one of Outcomes. A printer that
// gave up on a request may end before the relay has even read it, so the record is read again
// until it settles on an outcome; after a minute it is taken as it stands.
std::vector<std::string> UnansweredOnceOneOf(
    const std::vector<std::vector<std::string>>& Outcomes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // A run of requests to cancel the job counts as one: each was asked again once the one
  // before went unanswered.
  const auto Unanswered = [] {
    std::vector<std::string> names = PrintService::Service->Unanswered();
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& A, const std::string& B) {
                              return A == "Cancel-Job" && B == A;
                            }),
                names.end());
    return names;
  };
  std::vector<std::string> unanswered = Unanswered();
  while (std::find(Outcomes.begin(), Outcomes.end(), unanswered) == Outcomes.end() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unanswered = Unanswered();
  }
  return unanswered;
}

}  // namespace

TEST_P(JobsTheServiceRefusesOrLoses, AreReportedAndNeverPrintLater) {
  const LostJob& k = GetParam();
  k.before();
  TPrinter printer;
  printer.SetTitle(k.what);
  DrawOnePage(printer);
  k.during();
  Service->ForgetRequests();
  {
    const ServiceTimeout deadline(k.deadlineMs);
    try {
      printer.EndDoc();
      ADD_FAILURE() << "reported as printed";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message.substr(0, k.message.size()), k.message) << e.Message;
    }
  }
  EXPECT_FALSE(printer.Printing());
  const std::vector<std::string> unanswered = UnansweredOnceOneOf(k.unanswered);
  EXPECT_TRUE(std::find(k.unanswered.begin(), k.unanswered.end(), unanswered) !=
              k.unanswered.end())
      << "unanswered: " << ::testing::PrintToString(unanswered) << "\nthe relay's record:\n"
      << Service->Record();
  k.after();
  // A job reported as not printed never prints, not even once the service goes on: the next
  // job prints only once the job before it has ended, and a device still waiting with it is
  // let go only then.
  PrintAndWait(std::string("after ") + k.what);
  Service->LetGo();
  const auto titles = PrintedTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), k.what), k.printed) << "printed after all";
}

INSTANTIATE_TEST_SUITE_P(PrintService, JobsTheServiceRefusesOrLoses, ::testing::ValuesIn(kLostJobs),
                         NameOf<LostJob>);

// ---- what the service answers once asked to release the job: each answer a test of its own ----
// The service may be printing the job from its release on. A job it no longer knows has ended
// (a service that keeps no job history forgets a job once it has printed) and is reported as
// printed; only a state that says the job was cancelled, aborted or stopped is a failure; an
// answer that says nothing of the job is told as such, with what became of the job: the
// printer has it cancelled, and says so once the service confirms it. The relay gives each
// answer in the service's place (the service itself acts on the release), while the device
// waits with the job: a job reported as failed is cancelled, and never prints.
namespace {

using AnswerTo = printtest::TPrintService::TAnswerTo;

struct ReleaseAnswer {
  const char* what;  // also the job's title
  // after runs once the case has been checked, also when it failed.
  std::function<void()> before, after;
  String message;  // empty: the job is reported as printed
  int printed;     // the job's pages the service prints in the end
};

// An answer that says nothing of the job, after which the job was cancelled.
String Unclear(const String& Why) {
  return "The print service did not say what became of the job (" + Why +
         "); the job was cancelled";
}

std::function<void()> Answer(AnswerTo Which, const std::string& Kind) {
  return [=] {
    PrintService::Service->SilenceAt(Silence::Wait);
    PrintService::Service->AnswerAfterRelease(Which, Kind);
  };
}

// A fresh service with the given configuration in place of the tests' own.
std::function<void()> Restart(const std::string& Settings) {
  return [=] {
    PrintService::Service.reset();
    PrintService::Service = std::make_unique<printtest::TPrintService>(Settings);
  };
}

const std::string kNotFound = "status 0x0406 Job #JOB does not exist.";

const ReleaseAnswer kReleaseAnswers[] = {
    {"a job the service no longer knows", Answer(AnswerTo::State, kNotFound), Nothing, "", 1},
    {"a job that has printed", Answer(AnswerTo::State, "state 9"), Nothing, "", 1},
    {"a job still waiting", Answer(AnswerTo::State, "state 3"), Nothing, "", 1},
    {"a job held", Answer(AnswerTo::State, "state 4"), Nothing, "", 1},
    {"a job printing", Answer(AnswerTo::State, "state 5"), Nothing, "", 1},
    {"a job cancelled", Answer(AnswerTo::State, "state 7"), Nothing,
     kRefused + ": the job was cancelled", 0},
    {"a job aborted", Answer(AnswerTo::State, "state 8"), Nothing,
     kRefused + ": the job was aborted", 0},
    {"a job stopped", Answer(AnswerTo::State, "state 6"), Nothing,
     kRefused + ": the job was stopped", 0},
    {"a busy service asked for the job", Answer(AnswerTo::State, "status 0x0507 Too busy"), Nothing,
     Unclear("Too busy"), 0},
    {"an internal error asked for the job", Answer(AnswerTo::State, "status 0x0500 Internal error"),
     Nothing, Unclear("Internal error"), 0},
    {"an answer on the job that cannot be read", Answer(AnswerTo::State, "broken"), Nothing,
     Unclear("the answer cannot be read"), 0},
    {"a silence asked for the job", Answer(AnswerTo::State, "silence"), Nothing, kSilentCancelled,
     0},
    {"a release answered with a job the service does not know",
     Answer(AnswerTo::Release, kNotFound), Nothing, "", 1},
    {"a release answered by a busy service", Answer(AnswerTo::Release, "status 0x0507 Too busy"),
     Nothing, Unclear("Too busy"), 0},
    {"a release answered with an internal error",
     Answer(AnswerTo::Release, "status 0x0500 Internal error"), Nothing, Unclear("Internal error"),
     0},
    {"a release answered with what cannot be read", Answer(AnswerTo::Release, "broken"), Nothing,
     Unclear("the answer cannot be read"), 0},
    {"a release answered with silence", Answer(AnswerTo::Release, "silence"), Nothing,
     kSilentCancelled, 0},
    // The service's own answer: it forgets the job once it has ended.
    {"a service that keeps no job history", Restart("PreserveJobHistory No"), Restart(""), "", 1},
};

using AnswersAfterTheRelease = ServiceCases<ReleaseAnswer>;

}  // namespace

TEST_P(AnswersAfterTheRelease, SayWhatBecameOfTheJob) {
  const ReleaseAnswer& k = GetParam();
  k.before();
  struct Restore {
    const std::function<void()>& after;
    ~Restore() { after(); }
  } restore{k.after};
  TPrinter printer;
  printer.SetTitle(k.what);
  try {
    PrintOnePage(printer);
    EXPECT_EQ(k.message, "") << "reported as printed";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message, k.message);
  }
  EXPECT_FALSE(printer.Printing());
  Service->AnswerAfterRelease(AnswerTo::State, "");
  Service->SilenceAt(Silence::None);
  // The device waiting with the job prints it now, unless the job was cancelled; the next job
  // prints once it has ended.
  Service->LetGo();
  PrintAndWait(std::string("after ") + k.what);
  const auto titles = PrintedTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), k.what), k.printed);
}

INSTANTIATE_TEST_SUITE_P(PrintService, AnswersAfterTheRelease, ::testing::ValuesIn(kReleaseAnswers),
                         NameOf<ReleaseAnswer>);

// ---- a document that reaches the service slowly, or stops -----------------------------------
// While the service takes the document, the printer waits for it to take more, not for the
// whole: a document that takes many times a request's deadline to pass a slow link prints; a
// service that stops taking it is given up at the deadline. The deadline is shortened, so that
// the slow link takes ten times as long.
namespace {

struct Link {
  const char* what;  // also the job's title
  std::function<void()> start;
  String message;  // empty: the job is reported as printed
  int printed;
};

constexpr int kLinkDeadlineMs = 500;
constexpr int kLinkBytesPerSecond = 200000;

const Link kLinks[] = {
    {"a link of 200 kB per second", [] { PrintService::Service->PaceUploads(kLinkBytesPerSecond); },
     "", 1},
    {"a service that stops taking the document",
     [] { PrintService::Service->StallDocuments(true); }, "The print service does not answer", 0},
};

using ADocumentOverALink = ServiceCases<Link>;

// A job of one page holding a picture of noise, which no compression makes much smaller: a
// document of more than a megabyte.
void DrawLargePage(TPrinter& P) {
  TBitmap noise(1100, 1100);
  noise.SetPixelFormat(pf24bit);
  std::mt19937 random(1420);
  for (int y = 0; y < noise.Height(); ++y) {
    auto* row = static_cast<unsigned char*>(noise.ScanLine(y));
    for (int x = 0; x < noise.Width() * 3; ++x) row[x] = static_cast<unsigned char>(random());
  }
  P.BeginDoc();
  P.Canvas()->StretchDraw(TRect{0, 0, 6000, 6000}, &noise);
}

}  // namespace

TEST_P(ADocumentOverALink, IsWaitedForWhileItPasses) {
  const Link& k = GetParam();
  TPrinter printer;
  printer.SetTitle(k.what);
  DrawLargePage(printer);
  k.start();
  {
    const ServiceTimeout deadline(kLinkDeadlineMs);
    try {
      printer.EndDoc();
      EXPECT_EQ(k.message, "") << "reported as printed";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message, k.message);
    }
  }
  EXPECT_FALSE(printer.Printing());
  Service->PaceUploads(0);
  Service->StallDocuments(false);
  PrintAndWait(std::string("after ") + k.what);
  const auto titles = PrintedTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), k.what), k.printed);
  // The document took many times the deadline to pass.
  for (const auto& f : Service->Printed()) {
    if (testsupport::ReadPdfInfo(f).title == k.what) {
      EXPECT_GT(std::filesystem::file_size(f), 10u * kLinkBytesPerSecond * kLinkDeadlineMs / 1000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PrintService, ADocumentOverALink, ::testing::ValuesIn(kLinks),
                         NameOf<Link>);

// ---- a service that takes the connection and never answers -----------------------------------
// Every request gives up at its deadline, once, and the page metrics do not ask again for each
// figure.
namespace {

struct Unanswering {
  const char* what;
  // Makes the service silent while the object returned lives (the silent socket Silent, when
  // the case uses it).
  std::function<std::unique_ptr<printtest::TScopedEnv>(printtest::TSilentService& Silent)> start;
  std::function<void()> end;
  bool counted;  // the connections made can be counted (on the silent socket), else the
                 // requests the relay passed
};

const Unanswering kUnanswering[] = {
    {"a socket that never answers",
     [](printtest::TSilentService& Silent) {
       return std::make_unique<printtest::TScopedEnv>("CUPS_SERVER", Silent.Server());
     },
     [] {}, true},
    {"a stopped scheduler",
     [](printtest::TSilentService&) {
       PrintService::Service->Pause();
       return std::unique_ptr<printtest::TScopedEnv>();
     },
     [] { PrintService::Service->Resume(); }, false},
};

using AServiceThatDoesNotAnswer = ServiceCases<Unanswering>;

}  // namespace

TEST_P(AServiceThatDoesNotAnswer, IsGivenUp) {
  const Unanswering& k = GetParam();
  printtest::TSilentService silent;
  const auto server = k.start(silent);
  const int before = k.counted ? silent.Connections() : 0;
  Service->ForgetRequests();
  const ServiceTimeout deadline(300);
  TPrinter printer;
  try {
    printer.BeginDoc();
    ADD_FAILURE() << "a job started";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message, "The print service does not answer");
  }
  EXPECT_FALSE(printer.Printing());
  // The page metrics use that answer; a PDF page stands in for the printer's.
  const int figures[] = {printer.PixelsPerInchX(), printer.PixelsPerInchY(),
                         printer.PageWidth(),      printer.PageHeight(),
                         printer.PhysicalWidth(),  printer.PhysicalHeight()};
  for (const int f : figures) EXPECT_GT(f, 0);
  EXPECT_GE(printer.PhysicalOffsetX(), 0);
  EXPECT_GE(printer.PhysicalOffsetY(), 0);
  if (k.counted) {
    EXPECT_EQ(silent.Connections() - before, 1) << "one for the job";
  } else {
    EXPECT_EQ(UnansweredOnceOneOf({{"CUPS-Get-Printers"}}),
              std::vector<std::string>{"CUPS-Get-Printers"})
        << "one for the job";
  }
  k.end();
}

INSTANTIATE_TEST_SUITE_P(PrintService, AServiceThatDoesNotAnswer, ::testing::ValuesIn(kUnanswering),
                         NameOf<Unanswering>);

// Outside a job a printer asks a service that does not answer once for all its figures (a
// PDF page stands in for the printer's), and the list of printers is one request more.
TEST_F(PrintService, ThatDoesNotAnswerIsAskedOnceForAllAPrintersFigures) {
  printtest::TSilentService silent;
  const printtest::TScopedEnv server("CUPS_SERVER", silent.Server());
  const int before = silent.Connections();
  const ServiceTimeout deadline(300);
  TPrinter fresh, pdf;
  pdf.SetOutputFileName("page.pdf");
  EXPECT_EQ(fresh.PhysicalWidth(), pdf.PhysicalWidth());
  EXPECT_EQ(fresh.PixelsPerInchX(), pdf.PixelsPerInchX());
  EXPECT_EQ(fresh.PageHeight(), pdf.PageHeight());
  EXPECT_TRUE(AvailablePrinterNames().empty());
  EXPECT_EQ(silent.Connections() - before, 2) << "one for the printer's figures, one for the list";
}

// ---- a service that stops for a while and goes on ---------------------------------------------
// The service stops at a step of the job (as a scheduler frozen for a few seconds) and drops,
// once it goes on, the requests of clients that hung up meanwhile. The printer gives up on the
// step, and on its first request to cancel the job; it asks again, and the service, going on
// then, answers: the job is cancelled, or had printed, and the printer says which. No job is
// left with the service to print when someone releases it.
namespace {

struct Freeze {
  const char* what;  // also the job's title
  const char* at;    // the request the service stops at
  std::vector<String> messages;  // what the printer may say ("": printed)
};

const Freeze kFreezes[] = {
    {"a service that stops at the hold", "Hold-Job", {"The print service does not answer"}},
    {"a service that stops at the document", "Send-Document",
     {"The print service does not answer"}},
    // The release reaches the service together with the cancel: either may come first.
    {"a service that stops at the release", "Release-Job", {kSilentCancelled, ""}},
};

using AServiceThatStopsAWhile = ServiceCases<Freeze>;

// The states of the jobs called Title that the service still has to print (held, waiting,
// printing, stopped), asked with the print service's own library.
std::vector<int> ActiveJobStates(const std::string& Title) {
  void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return {-1};
  const auto setServer = reinterpret_cast<decltype(&cupsSetServer)>(dlsym(lib, "cupsSetServer"));
  const auto getJobs = reinterpret_cast<decltype(&cupsGetJobs2)>(dlsym(lib, "cupsGetJobs2"));
  const auto freeJobs = reinterpret_cast<decltype(&cupsFreeJobs)>(dlsym(lib, "cupsFreeJobs"));
  std::vector<int> states;
  if (setServer && getJobs && freeJobs) {
    setServer(nullptr);
    cups_job_t* jobs = nullptr;
    const int n = getJobs(CUPS_HTTP_DEFAULT, &jobs, kQueue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < n; ++i)
      if (jobs[i].title != nullptr && Title == jobs[i].title) states.push_back(jobs[i].state);
    freeJobs(n, jobs);
  } else {
    states.push_back(-1);
  }
  dlclose(lib);
  return states;
}

size_t Occurrences(const std::string& Text, const std::string& Word) {
  size_t n = 0;
  for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_P(AServiceThatStopsAWhile, HasTheJobCancelledOrPrintedAndSaysWhich) {
  const Freeze& k = GetParam();
  TPrinter printer;
  printer.SetTitle(k.what);
  DrawOnePage(printer);
  Service->ForgetRequests();
  Service->FreezeAt(k.at);
  // The service goes on once the printer has asked a second time to cancel the job (the first
  // request, given up on, is dropped), or once the printer has ended the job (a minute at most).
  std::atomic<bool> ended{false};
  std::thread goOn([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ended && std::chrono::steady_clock::now() < until &&
           Occurrences(Service->Record(), " Cancel-Job") < 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Service->FreezeAt("");
  });
  String message;
  {
    const ServiceTimeout deadline(1000);
    try {
      printer.EndDoc();
    } catch (const EPrinter& e) {
      message = e.Message;
    }
  }
  ended = true;
  goOn.join();
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(std::find(k.messages.begin(), k.messages.end(), message) != k.messages.end())
      << message << "\nthe relay's record:\n" << Service->Record();
  EXPECT_EQ(ActiveJobStates(k.what), std::vector<int>{}) << "a job left to print later";
  PrintAndWait(std::string("after ") + k.what);
  const auto titles = PrintedTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), k.what), message.empty() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(PrintService, AServiceThatStopsAWhile, ::testing::ValuesIn(kFreezes),
                         NameOf<Freeze>);
