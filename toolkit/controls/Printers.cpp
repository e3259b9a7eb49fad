// The printer. Qt's PDF writer draws every job into a file in memory; EndDoc checks that the
// document was written whole, then either writes it over the PDF destination through
// WriteFileReplacing (so a failed or dropped job never leaves a truncated file behind and the
// old file stays) or hands it to the print service (CUPS) and follows the job's state until
// the service has taken or refused it. The print service's library (libcups) is opened at the
// first request, so a program that never prints does not load it. Every request to the
// service ends once kServiceTimeoutMs have passed without progress (the service taking bytes
// of the request: a document that passes a slow link is waited for as long as it passes),
// each answer read whole within that time of the last byte taken before it is decoded; the
// service is asked for its printers once per job (at BeginDoc), and outside a job the page
// metrics come from the last answer.
//
// A job is made without a document, held, given the document, released and followed until it
// is printed, cancelled, aborted or stopped, for kServiceTimeoutMs at most (a job still
// waiting or printing then is in the service's hands). A silence before the release request
// was sent is a failure ("The print service does not answer"); from that request on the
// service may already be printing, so a silence is told as "stopped answering; the page may
// have been printed", an answer that says nothing of the job (an error, or what cannot be
// read) as "did not say what became of the job (...); the page may have been printed", and a
// job the service no longer knows (one that keeps no job history forgets a job once it has
// printed) as printed. Whenever the job is not reported as printed it is cancelled, so a
// request the service acts on later prints nothing more.

#include "Printers.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "CanvasDevice.h"
#include "ControlsQt.h"
#include "SysUtils.h"
#include "TextChars.h"

namespace {

constexpr int kServiceTimeoutMs = 3000;
// A job that has to be cancelled after the service stopped answering: each request to cancel
// it is waited for this long, and asked again on a new connection when it went unanswered (a
// service that goes on drops the request of a client that hung up), for kCancelWindowMs in
// all, until the service says the job was cancelled or has printed.
constexpr int kCancelTimeoutMs = 1000;
constexpr int kCancelWindowMs = 2 * kServiceTimeoutMs;
// The time a request is given now: kServiceTimeoutMs but in tests of the waits
// (SetPrintServiceTimeoutForTesting), where the other waits shrink in proportion.
std::atomic<int> ServiceTimeout{kServiceTimeoutMs};
int ServiceTimeoutMs() { return ServiceTimeout.load(); }
int CancelTimeoutMs() {
  return std::max(1, kCancelTimeoutMs * ServiceTimeoutMs() / kServiceTimeoutMs);
}
int CancelWindowMs() { return std::max(1, kCancelWindowMs * ServiceTimeoutMs() / kServiceTimeoutMs); }
// How often a wait looks at its deadline, and how often a job's state is asked.
constexpr int kWaitSliceMs = 50;
// The largest answer taken from the service (a list of printers or a job's state is far
// smaller).
constexpr size_t kMaxAnswerBytes = 8u << 20;
const char* const kNoAnswer = "The print service does not answer";
// A silence once the job's release was asked for: the job may have printed, so this is no
// failure.
const char* const kStoppedAnswering = "The print service stopped answering";
const char* const kMayHavePrinted = "; the page may have been printed";
// An answer once the job's release was asked for that says nothing of the job (an error, or
// what cannot be read): the job may have printed too.
String Unclear(const String& Why) {
  return "The print service did not say what became of the job (" + Why + ")";
}
// A failure once the job's release was asked for that says nothing of what became of the job:
// What is what went wrong; until the job is known to be cancelled the page may have printed.
class EJobUnclear : public EPrinter {
public:
  explicit EJobUnclear(const String& What) : EPrinter(What + kMayHavePrinted), What(What) {}
  String What;
};
// A job the service has cancelled at the printer's request after such a failure.
const char* const kCancelled = "; the job was cancelled";
const char* const kNoPrinter = "No printer is available";
const char* const kNotRunning = "The print service is not running";
// The print server the environment names (CUPS_SERVER), whose name gives no address, after
// "The " or "the ".
String ServerNotFound(const String& Server) {
  return "print server \"" + Server + "\" cannot be found";
}
// A job the service may still have after a cancel that did not reach it.
const char* const kMayPrintLater =
    "; the job could not be cancelled and may still print once the print service is back";
// The longest job name the service keeps whole.
constexpr size_t kMaxJobNameBytes = 255;

// The functions of libcups the printer uses.
struct TCupsApi {
  decltype(&httpConnect2) Connect;
  decltype(&httpAddrGetList) AddressesOf;
  decltype(&httpAddrFreeList) FreeAddresses;
  decltype(&httpClose) Close;
  decltype(&httpGetFd) GetFd;
  decltype(&httpSetTimeout) SetTimeout;
  decltype(&httpAssembleURIf) AssembleURI;
  decltype(&cupsSetServer) SetServer;
  decltype(&cupsServer) Server;
  decltype(&ippPort) Port;
  decltype(&cupsEncryption) Encryption;
  decltype(&cupsUser) User;
  decltype(&ippAddStrings) AddStrings;
  decltype(&ippFirstAttribute) FirstAttribute;
  decltype(&ippNextAttribute) NextAttribute;
  decltype(&ippGetName) GetName;
  decltype(&ippGetGroupTag) GetGroupTag;
  decltype(&ippGetString) GetString;
  decltype(&cupsSendRequest) SendRequest;
  decltype(&cupsWriteRequestData) WriteRequestData;
  decltype(&cupsDoAuthentication) DoAuthentication;
  decltype(&httpUpdate) Update;
  decltype(&httpRead2) Read;
  decltype(&httpFlush) Flush;
  decltype(&httpError) Error;
  decltype(&httpStatus) StatusText;
  decltype(&httpReconnect2) Reconnect;
  decltype(&httpEncryption) SetEncryption;
  decltype(&ippNew) New;
  decltype(&ippReadIO) ReadIO;
  decltype(&ippLength) Length;
  decltype(&ippErrorString) ErrorText;
  decltype(&ippNewRequest) NewRequest;
  decltype(&ippAddString) AddString;
  decltype(&ippAddInteger) AddInteger;
  decltype(&ippAddBoolean) AddBoolean;
  decltype(&ippFindAttribute) FindAttribute;
  decltype(&ippGetInteger) GetInteger;
  decltype(&ippGetStatusCode) StatusCode;
  decltype(&ippDelete) Delete;
};

template <class F>
bool Bind(void* Library, const char* Symbol, F& Slot) {
  void* p = dlsym(Library, Symbol);
  Slot = reinterpret_cast<F>(p);
  return p != nullptr;
}

// The library, opened once; null when the machine has none (then there is no print service).
const TCupsApi* Cups() {
  static const std::optional<TCupsApi> api = []() -> std::optional<TCupsApi> {
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return std::nullopt;
    TCupsApi a;
    const bool all =
        Bind(lib, "httpConnect2", a.Connect) && Bind(lib, "httpAddrGetList", a.AddressesOf) &&
        Bind(lib, "httpAddrFreeList", a.FreeAddresses) && Bind(lib, "httpClose", a.Close) &&
        Bind(lib, "httpGetFd", a.GetFd) &&
        Bind(lib, "httpSetTimeout", a.SetTimeout) &&
        Bind(lib, "httpAssembleURIf", a.AssembleURI) && Bind(lib, "cupsSetServer", a.SetServer) &&
        Bind(lib, "cupsServer", a.Server) && Bind(lib, "ippPort", a.Port) &&
        Bind(lib, "cupsEncryption", a.Encryption) && Bind(lib, "cupsUser", a.User) &&
        Bind(lib, "ippAddStrings", a.AddStrings) &&
        Bind(lib, "ippFirstAttribute", a.FirstAttribute) &&
        Bind(lib, "ippNextAttribute", a.NextAttribute) && Bind(lib, "ippGetName", a.GetName) &&
        Bind(lib, "ippGetGroupTag", a.GetGroupTag) && Bind(lib, "ippGetString", a.GetString) &&
        Bind(lib, "cupsSendRequest", a.SendRequest) &&
        Bind(lib, "cupsWriteRequestData", a.WriteRequestData) &&
        Bind(lib, "cupsDoAuthentication", a.DoAuthentication) &&
        Bind(lib, "httpUpdate", a.Update) && Bind(lib, "httpRead2", a.Read) &&
        Bind(lib, "httpFlush", a.Flush) && Bind(lib, "httpError", a.Error) &&
        Bind(lib, "httpStatus", a.StatusText) && Bind(lib, "httpReconnect2", a.Reconnect) &&
        Bind(lib, "httpEncryption", a.SetEncryption) && Bind(lib, "ippNew", a.New) &&
        Bind(lib, "ippReadIO", a.ReadIO) && Bind(lib, "ippLength", a.Length) &&
        Bind(lib, "ippErrorString", a.ErrorText) &&
        Bind(lib, "ippNewRequest", a.NewRequest) && Bind(lib, "ippAddString", a.AddString) &&
        Bind(lib, "ippAddInteger", a.AddInteger) && Bind(lib, "ippAddBoolean", a.AddBoolean) &&
        Bind(lib, "ippFindAttribute", a.FindAttribute) &&
        Bind(lib, "ippGetInteger", a.GetInteger) && Bind(lib, "ippGetStatusCode", a.StatusCode) &&
        Bind(lib, "ippDelete", a.Delete);
    if (!all) {
      dlclose(lib);
      return std::nullopt;
    }
    return a;
  }();
  return api ? &*api : nullptr;
}

// One connection to the print service the environment names now (CUPS_SERVER, else the
// system's configuration). Connecting ends after kServiceTimeoutMs, and each request (Ask)
// once its time limit has passed with no progress, whatever the library's own waits (it waits
// up to a second for the service to say it will read a request before sending the rest): the
// library's waits are cut into slices, and GiveUp ends the first slice past the deadline.
// Progress is the service taking bytes of the request: a write of the library done, or fewer
// or more bytes waiting in the socket than at the last look. So a document that passes a slow
// link is waited for as long as it passes, a service that stops taking it is given up after
// the time limit, and the answer is waited for that long after the service took the last
// byte.
class TServiceConnection {
public:
  TServiceConnection() : FApi(Cups()) {
    if (FApi == nullptr) return;
    FApi->SetServer(nullptr);  // read the environment anew
    FServer = FApi->Server();
    // The library's own lookup, made here so that a name that gives no address is told apart
    // from a service that is not running (a socket's path is an address as it stands).
    http_addrlist_t* addresses =
        FApi->AddressesOf(FServer.c_str(), AF_UNSPEC, std::to_string(FApi->Port()).c_str());
    if (addresses == nullptr) {
      FNotFound = true;
      return;
    }
    int cancel = 0;
    errno = 0;
    FHttp = FApi->Connect(FServer.c_str(), FApi->Port(), addresses, AF_UNSPEC, FApi->Encryption(),
                          1, ServiceTimeoutMs(), &cancel);
    FApi->FreeAddresses(addresses);
    if (FHttp == nullptr) {
      FTimedOut = errno == ETIMEDOUT;
      return;
    }
    FApi->SetTimeout(FHttp, kWaitSliceMs / 1000.0, &TServiceConnection::GiveUp, this);
  }
  ~TServiceConnection() {
    if (FHttp != nullptr) FApi->Close(FHttp);
  }
  TServiceConnection(const TServiceConnection&) = delete;
  TServiceConnection& operator=(const TServiceConnection&) = delete;

  const TCupsApi* Api() const { return FApi; }
  http_t* Http() const { return FHttp; }
  // A wait for the service ran out of time (the request was abandoned).
  bool TimedOut() const { return FTimedOut; }
  // The print server the environment names, and whether its name gave no address.
  const String& Server() const { return FServer; }
  bool NotFound() const { return FNotFound; }
  // The last request got no answer at all: the time ran out, or the service went away.
  bool Silent() const { return FTimedOut || FGone; }
  // Why the last request got no answer, when the time did not run out.
  const String& Why() const { return FWhy; }

  // Sends Request (freed here) to Resource, with the file Fd as its document when not -1,
  // and waits for the answer until LimitMs pass without progress: the answer (the caller
  // frees it), or null when there is none (TimedOut tells whether the time ran out, Why what
  // else went wrong).
  ipp_t* Request(ipp_t* Request, const char* Resource, int Fd, int LimitMs = ServiceTimeoutMs()) {
    FLimit = std::chrono::milliseconds(LimitMs);
    FTimedOut = false;
    FGone = false;
    FQueued = Queued();
    Progressed();
    FWhy.clear();
    ipp_t* response = Exchange(Request, Resource, Fd);
    FApi->Delete(Request);
    if (FTimedOut && response != nullptr) {
      FApi->Delete(response);
      response = nullptr;
    }
    return response;
  }

private:
  // The request and its answer, as the library's own requests go (a service that asks who
  // the user is, or for encryption, is told and asked again), but for the answer, which is
  // read whole before it is decoded, each wait for its bytes one of the sliced waits. The
  // library's own decoding waits a single slice for each part of an answer's body and then
  // gives up: a body that comes a moment after its head, as on a busy machine or a slow
  // network, would be lost, and a job the service took told as failed.
  ipp_t* Exchange(ipp_t* Request, const char* Resource, int Fd) {
    const TCupsApi& api = *FApi;
    for (int attempt = 0; attempt < 3; ++attempt) {
      size_t length = api.Length(Request);
      if (Fd >= 0) {
        struct stat st;
        if (::fstat(Fd, &st) != 0 || ::lseek(Fd, 0, SEEK_SET) != 0) {
          FWhy = "the document cannot be read";
          return nullptr;
        }
        length += static_cast<size_t>(st.st_size);
      }
      http_status_t status = api.SendRequest(FHttp, Request, Resource, length);
      if (status == HTTP_STATUS_CONTINUE && Fd >= 0) {
        // Pieces no larger than the library's own buffer: each write of the library then
        // hands the socket so little that it never blocks once the socket is ready for more
        // (a larger one could block for as long as the service takes nothing), and each piece
        // written is progress.
        char buffer[HTTP_MAX_BUFFER];
        while (status == HTTP_STATUS_CONTINUE) {
          const ssize_t n = ::read(Fd, buffer, sizeof buffer);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            FWhy = "the document cannot be read";
            return nullptr;
          }
          if (n == 0) break;
          status = api.WriteRequestData(FHttp, buffer, static_cast<size_t>(n));
          Progressed();
        }
      }
      if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
        do {
          status = api.Update(FHttp);
        } while (status == HTTP_STATUS_CONTINUE);
      }
      if (status == HTTP_STATUS_OK) return ReadAnswer();
      // A lost connection, and the answer of a service on its way down or not yet back up
      // (503), say nothing of the request: the service went away.
      if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_SERVICE_UNAVAILABLE) {
        FGone = true;
        const int e = api.Error(FHttp);
        FWhy = e != 0 ? String(std::strerror(e)) : String("the connection was closed");
        return nullptr;
      }
      api.Flush(FHttp);
      if (status == HTTP_STATUS_UNAUTHORIZED && api.DoAuthentication(FHttp, "POST", Resource) == 0)
        continue;
      if (status == HTTP_STATUS_UPGRADE_REQUIRED &&
          api.Reconnect(FHttp, RemainingMs(), nullptr) == 0) {
        api.SetEncryption(FHttp, HTTP_ENCRYPTION_REQUIRED);
        continue;
      }
      FWhy = api.StatusText(status);
      return nullptr;
    }
    FWhy = "the print service refused the request";
    return nullptr;
  }

  // The answer's body, read whole (the head has been read), decoded.
  ipp_t* ReadAnswer() {
    const TCupsApi& api = *FApi;
    String body;
    char buffer[32768];
    while (true) {
      const ssize_t n = api.Read(FHttp, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        FWhy = "the answer was cut short";
        return nullptr;
      }
      if (body.size() + static_cast<size_t>(n) > kMaxAnswerBytes) {
        FWhy = "the answer is too large";
        return nullptr;
      }
      body.append(buffer, static_cast<size_t>(n));
    }
    struct TSource {
      const String* Bytes;
      size_t At;
    } source{&body, 0};
    const auto Take = [](void* Source, ipp_uchar_t* Out, size_t Count) -> ssize_t {
      auto* s = static_cast<TSource*>(Source);
      const size_t n = std::min(Count, s->Bytes->size() - s->At);
      std::memcpy(Out, s->Bytes->data() + s->At, n);
      s->At += n;
      return static_cast<ssize_t>(n);
    };
    ipp_t* answer = api.New();
    ipp_state_t state;
    while ((state = api.ReadIO(&source, Take, 1, nullptr, answer)) != IPP_STATE_DATA) {
      if (state == IPP_STATE_ERROR) {
        api.Delete(answer);
        FWhy = "the answer cannot be read";
        return nullptr;
      }
    }
    return answer;
  }

  int RemainingMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        FDeadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(1, left.count()));
  }

  // The bytes written to the connection that the service has not taken yet (sent and not
  // acknowledged, or not read), -1 when the system does not say.
  int Queued() const {
    int queued = 0;
    return ::ioctl(FApi->GetFd(FHttp), SIOCOUTQ, &queued) == 0 ? queued : -1;
  }

  void Progressed() { FDeadline = std::chrono::steady_clock::now() + FLimit; }

  static int GiveUp(http_t*, void* Self) {
    auto* c = static_cast<TServiceConnection*>(Self);
    const int queued = c->Queued();
    if (queued != c->FQueued) {
      c->FQueued = queued;
      c->Progressed();
    }
    if (std::chrono::steady_clock::now() < c->FDeadline) return 1;  // wait another slice
    c->FTimedOut = true;
    return 0;
  }
  const TCupsApi* FApi;
  http_t* FHttp = nullptr;
  String FServer;
  bool FNotFound = false;
  bool FTimedOut = false;
  bool FGone = false;
  String FWhy;
  std::chrono::milliseconds FLimit{0};
  std::chrono::steady_clock::time_point FDeadline;
  int FQueued = -1;
};

// The page a PWG media name describes ("iso_a4_210x297mm", "na_letter_8.5x11in"); an invalid
// size for other names.
QPageSize PageOfMedia(const String& Media) {
  const size_t last = Media.rfind('_');
  const String dims = last == String::npos ? String() : Media.substr(last + 1);
  const size_t x = dims.find('x');
  if (x == String::npos || dims.size() < x + 3) return QPageSize();
  const bool mm = dims.ends_with("mm"), in = dims.ends_with("in");
  if (!mm && !in) return QPageSize();
  char* end = nullptr;
  const double w = std::strtod(dims.substr(0, x).c_str(), &end);
  const String h = dims.substr(x + 1, dims.size() - x - 3);
  char* hend = nullptr;
  const double hv = std::strtod(h.c_str(), &hend);
  if (!(w > 0 && w < 10000 && hv > 0 && hv < 10000) || *hend != '\0') return QPageSize();
  return QPageSize(QSizeF(w, hv), mm ? QPageSize::Millimeter : QPageSize::Inch);
}

// What the print service says about its printers.
struct TServiceAnswer {
  bool NoAnswer = false;  // the service is there but did not answer in time
  bool NotRunning = false;  // nothing takes connections where the service should be
  String NotFound;          // the print server whose name gives no address
  std::vector<String> Names;
  String Default;                   // empty when no printer is the default
  std::vector<QPageSize> Media;     // each printer's default paper (invalid when unknown)
};

// One request for the service's printers: their names, which one is the default (the
// user's choice in LPDEST or PRINTER first, as the system's print commands have it) and their
// default paper.
TServiceAnswer AskPrinters() {
  TServiceAnswer answer;
  TServiceConnection c;
  if (c.Http() == nullptr) {
    if (c.NotFound()) {
      answer.NotFound = c.Server();
      return answer;
    }
    answer.NoAnswer = c.TimedOut();
    answer.NotRunning = !c.TimedOut();
    return answer;
  }
  const TCupsApi& api = *c.Api();
  ipp_t* request = api.NewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kWanted[] = {"printer-name", "printer-type", "media-default"};
  api.AddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                 kWanted);
  api.AddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                api.User());
  ipp_t* response = c.Request(request, "/", -1);
  if (c.TimedOut()) {
    answer.NoAnswer = true;
    return answer;
  }
  if (response == nullptr) return answer;
  String name, media;
  int type = 0;
  const auto Take = [&] {
    if (!name.empty()) {
      answer.Names.push_back(name);
      answer.Media.push_back(PageOfMedia(media));
      if ((type & CUPS_PRINTER_DEFAULT) != 0) answer.Default = name;
    }
    name.clear();
    media.clear();
    type = 0;
  };
  for (ipp_attribute_t* a = api.FirstAttribute(response); a != nullptr;
       a = api.NextAttribute(response)) {
    const char* n = api.GetName(a);
    if (api.GetGroupTag(a) != IPP_TAG_PRINTER || n == nullptr) {
      Take();  // the separator between two printers
      continue;
    }
    const String attribute = n;
    const char* text = api.GetString(a, 0, nullptr);
    if (attribute == "printer-name" && text != nullptr) name = text;
    if (attribute == "media-default" && text != nullptr) media = text;
    if (attribute == "printer-type") type = api.GetInteger(a, 0);
  }
  Take();
  api.Delete(response);
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* v = std::getenv(variable);
    if (v == nullptr || *v == '\0' || String(v) == "lp") continue;
    const String chosen = String(v).substr(0, String(v).find('/'));
    if (std::find(answer.Names.begin(), answer.Names.end(), chosen) != answer.Names.end())
      answer.Default = chosen;
    break;
  }
  return answer;
}

// The printer a job goes to (Name, or the default printer, or the first one) and its paper;
// EPrinter when there is none or the service does not answer.
struct TChosenPrinter {
  String Name;
  QPageSize Page;
};
TChosenPrinter ChoosePrinter(const TServiceAnswer& Answer, const String& Name) {
  if (Answer.NoAnswer) throw EPrinter(kNoAnswer);
  if (!Answer.NotFound.empty()) throw EPrinter("The " + ServerNotFound(Answer.NotFound));
  if (Answer.NotRunning) throw EPrinter(kNotRunning);
  const auto At = [&](size_t i) { return TChosenPrinter{Answer.Names[i], Answer.Media[i]}; };
  const auto Find = [&](const String& N) {
    return static_cast<size_t>(std::find(Answer.Names.begin(), Answer.Names.end(), N) -
                               Answer.Names.begin());
  };
  if (!Name.empty()) {
    if (Find(Name) == Answer.Names.size())
      throw EPrinter("The printer \"" + Name + "\" is not available");
    return At(Find(Name));
  }
  if (!Answer.Default.empty() && Find(Answer.Default) < Answer.Names.size())
    return At(Find(Answer.Default));
  if (Answer.Names.empty()) throw EPrinter(kNoPrinter);
  return At(0);
}

// The service's reason for an error answer: its message, else the name of its status.
String Reason(const TCupsApi& Api, ipp_t* Answer) {
  ipp_attribute_t* message = Api.FindAttribute(Answer, "status-message", IPP_TAG_TEXT);
  const char* text = message != nullptr ? Api.GetString(message, 0, nullptr) : nullptr;
  return text != nullptr && *text != '\0' ? String(text)
                                          : String(Api.ErrorText(Api.StatusCode(Answer)));
}

// A request to the service; its answer (owned by the caller, freed with Delete) or EPrinter
// saying why there is none: kNoAnswer when the time ran out, else Refused with the service's
// reason. The request is freed.
ipp_t* Ask(TServiceConnection& C, ipp_t* Request, const char* Resource, int DocumentFd,
           const String& Refused) {
  ipp_t* response = C.Request(Request, Resource, DocumentFd);
  if (C.TimedOut()) throw EPrinter(kNoAnswer);
  if (response == nullptr) throw EPrinter(Refused + (C.Why().empty() ? String() : ": " + C.Why()));
  const TCupsApi& api = *C.Api();
  if (api.StatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    const String why = Reason(api, response);
    api.Delete(response);
    throw EPrinter(Refused + ": " + why);
  }
  return response;
}

// What a request about a job whose release was asked for learnt of it.
enum class TReleasedJob { Going, Ended };

// Sends Request (freed here), about a job whose release has been asked for (the release
// itself, or a question on the job's state): from that request on the service may be
// printing the job. Ended when the job has printed, or when the service does not know it: a
// job that has ended and was not kept (a service that keeps no job history forgets a job once
// it has printed), told as printed, as the service's own clients tell it; Going while it
// waits, is held or prints (or the answer gives no state). EPrinter Refused ("the job was
// cancelled", aborted or stopped) only when the job's state says so. An answer that says
// nothing of the job is no failure, since the service may have acted on the release all the
// same: a silence (or a service gone) raises kStoppedAnswering, an error or what cannot be
// read Unclear.
TReleasedJob AskAfterRelease(TServiceConnection& C, ipp_t* Request, const String& Refused) {
  const TCupsApi& api = *C.Api();
  ipp_t* answer = C.Request(Request, "/jobs/", -1);
  if (answer == nullptr) {
    if (C.Silent()) throw EJobUnclear(kStoppedAnswering);
    throw EJobUnclear(Unclear(C.Why().empty() ? String("no answer") : C.Why()));
  }
  const ipp_status_t status = api.StatusCode(answer);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    api.Delete(answer);
    return TReleasedJob::Ended;
  }
  if (status > IPP_STATUS_OK_CONFLICTING) {
    const String why = Reason(api, answer);
    api.Delete(answer);
    throw EJobUnclear(Unclear(why));
  }
  ipp_attribute_t* s = api.FindAttribute(answer, "job-state", IPP_TAG_ENUM);
  const int state = s != nullptr ? api.GetInteger(s, 0) : 0;
  api.Delete(answer);
  switch (state) {
    case IPP_JSTATE_COMPLETED: return TReleasedJob::Ended;
    case IPP_JSTATE_CANCELED: throw EPrinter(Refused + ": the job was cancelled");
    case IPP_JSTATE_ABORTED: throw EPrinter(Refused + ": the job was aborted");
    case IPP_JSTATE_STOPPED: throw EPrinter(Refused + ": the job was stopped");
    default: return TReleasedJob::Going;
  }
}

// A request of Op about the printer Name (its address and the requesting user filled in).
ipp_t* NewPrinterRequest(const TCupsApi& Api, ipp_op_t Op, const String& Name) {
  char uri[HTTP_MAX_URI];
  Api.AssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", Api.Port(),
                  "/printers/%s", Name.c_str());
  ipp_t* r = Api.NewRequest(Op);
  Api.AddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  Api.AddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Api.User());
  return r;
}

ipp_t* NewJobRequest(const TCupsApi& Api, ipp_op_t Op, const String& Name, int JobId) {
  ipp_t* r = NewPrinterRequest(Api, Op, Name);
  Api.AddInteger(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", JobId);
  return r;
}

// What became of a job the printer asked the service to cancel.
enum class TCancelled {
  Cancelled,  // the service says so: the job was cancelled (or aborted)
  Printed,    // the job had printed before the request to cancel it came
  Unknown     // the service never said: it may still hold the job, and print it later
};

// Cancels the job JobId on the printer Name, as far as the service lets it (a job that has
// ended stays as it ended), and tells what became of the job by the service's own word. Each
// request to cancel is waited for kCancelTimeoutMs; one that went unanswered (the service does
// not answer, or is restarting) is asked again on a new connection, for kCancelWindowMs in all.
// Once the service has taken the request (or says the job cannot be cancelled, having ended),
// the job's state is asked until it is cancelled, aborted or has printed; a service that keeps
// no job history forgets a job once it has ended. The service's taking of the request is its
// word that the job ends unprinted when its state does not say otherwise in the time left.
TCancelled CancelJob(const String& Name, int JobId) {
  using TClock = std::chrono::steady_clock;
  const auto until = TClock::now() + std::chrono::milliseconds(CancelWindowMs());
  const auto left = [&] {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
    return static_cast<int>(std::max<long long>(1, ms));
  };
  bool taken = false;  // the service took the request to cancel
  while (TClock::now() < until) {
    TServiceConnection c;
    if (c.Api() == nullptr || c.NotFound()) return TCancelled::Unknown;
    if (c.Http() != nullptr) {
      const TCupsApi& api = *c.Api();
      bool asked = taken;
      if (!taken) {
        ipp_t* answer = c.Request(NewJobRequest(api, IPP_OP_CANCEL_JOB, Name, JobId), "/jobs/",
                                  -1, std::min(CancelTimeoutMs(), left()));
        if (answer != nullptr) {
          const ipp_status_t status = api.StatusCode(answer);
          api.Delete(answer);
          taken = status <= IPP_STATUS_OK_CONFLICTING;
          // Refused: the job has ended, or the service is busy; its state tells which.
          asked = true;
        }
      }
      if (asked) {
        ipp_t* ask = NewJobRequest(api, IPP_OP_GET_JOB_ATTRIBUTES, Name, JobId);
        api.AddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "job-state");
        ipp_t* answer = c.Request(ask, "/jobs/", -1, std::min(CancelTimeoutMs(), left()));
        if (answer != nullptr) {
          const ipp_status_t status = api.StatusCode(answer);
          ipp_attribute_t* s = api.FindAttribute(answer, "job-state", IPP_TAG_ENUM);
          const int state = s != nullptr ? api.GetInteger(s, 0) : 0;
          api.Delete(answer);
          if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return taken ? TCancelled::Cancelled : TCancelled::Printed;
          if (status <= IPP_STATUS_OK_CONFLICTING) {
            if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED)
              return TCancelled::Cancelled;
            if (state == IPP_JSTATE_COMPLETED) return TCancelled::Printed;
          }
        }
      }
    }
    ::usleep(kWaitSliceMs * 1000);
  }
  return taken ? TCancelled::Cancelled : TCancelled::Unknown;
}

// Hands the PDF document in Fd to the printer Name as one job called Title, then follows the
// job's state until the service has taken or refused it: EPrinter when the service refuses
// the job or does not answer before its release, or says the released job was cancelled,
// aborted or stopped. Once the request to release the job has been sent the service may have
// acted on it and printed the page, and a user told it failed would print a second copy: a
// silence then raises kStoppedAnswering and an answer that says nothing of the job Unclear,
// and a job the service no longer knows has ended (AskAfterRelease).
//
// The job is made without a document, held, given its document, and only then released; when
// the service does not answer a step after the job was made, the job is cancelled. So a
// request the service acts on only after it was given up prints nothing: a job made then has
// no document (the service drops a job whose document does not follow), and a held job stays
// held until the cancel, sent after the request, ends it. The released job is followed until
// the printer has printed it or the job has ended otherwise, for kServiceTimeoutMs at most: a
// job still waiting or printing then is in the service's hands. A job whose service stops
// answering from the release on (its reply lost, or while the job is followed), or gives an
// answer that says nothing of it, is cancelled too, so that it does not print later (what has
// printed has). The user is told what became of it by the service's word (CancelJob): a job
// that has printed after all is no failure; one cancelled after an answer that said nothing
// of it is told as cancelled; where the service never confirmed the cancel, the message says
// that the job may still print once the service is back.
void SubmitJob(const String& Name, const String& Title, int Fd) {
  const String refused = "The printer \"" + Name + "\" did not take the job";
  TServiceConnection c;
  if (c.Http() == nullptr) {
    if (c.TimedOut()) throw EPrinter(kNoAnswer);
    if (c.NotFound()) throw EPrinter(refused + ": the " + ServerNotFound(c.Server()));
    throw EPrinter(refused + ": the print service is not running");
  }
  const TCupsApi& api = *c.Api();
  const String resource = "/printers/" + Name;
  ipp_t* create = NewPrinterRequest(api, IPP_OP_CREATE_JOB, Name);
  // The service keeps 255 bytes of a name and names a longer one "Untitled": cut between
  // characters.
  api.AddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                utf8::CutBytes(Title, kMaxJobNameBytes).c_str());
  ipp_t* answer = Ask(c, create, resource.c_str(), -1, refused);
  ipp_attribute_t* id = api.FindAttribute(answer, "job-id", IPP_TAG_INTEGER);
  const int jobId = id != nullptr ? api.GetInteger(id, 0) : 0;
  api.Delete(answer);
  if (jobId <= 0) throw EPrinter(refused);

  try {
    api.Delete(Ask(c, NewJobRequest(api, IPP_OP_HOLD_JOB, Name, jobId), "/jobs/", -1, refused));
    ipp_t* send = NewJobRequest(api, IPP_OP_SEND_DOCUMENT, Name, jobId);
    api.AddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                  "application/pdf");
    api.AddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
    if (::lseek(Fd, 0, SEEK_SET) != 0) {
      api.Delete(send);
      throw EPrinter(refused);
    }
    api.Delete(Ask(c, send, resource.c_str(), Fd, refused));
    // From here on the service may be printing the job (AskAfterRelease).
    if (AskAfterRelease(c, NewJobRequest(api, IPP_OP_RELEASE_JOB, Name, jobId), refused) ==
        TReleasedJob::Ended)
      return;

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ServiceTimeoutMs());
    while (true) {
      ipp_t* ask = NewJobRequest(api, IPP_OP_GET_JOB_ATTRIBUTES, Name, jobId);
      api.AddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                    "job-state");
      if (AskAfterRelease(c, ask, refused) == TReleasedJob::Ended ||
          std::chrono::steady_clock::now() >= deadline)
        return;
      ::usleep(kWaitSliceMs * 1000);
    }
  } catch (const EPrinter& e) {
    // The user is told what became of the job, as the service says once it answers again.
    switch (CancelJob(Name, jobId)) {
      case TCancelled::Printed: return;
      case TCancelled::Cancelled:
        if (const auto* unclear = dynamic_cast<const EJobUnclear*>(&e))
          throw EPrinter(unclear->What + kCancelled);
        throw;
      case TCancelled::Unknown: throw EPrinter(e.Message + kMayPrintLater);
    }
    throw;
  }
}

// Device units per inch of every job.
constexpr int kJobResolution = 1200;

// A PDF writer of the job's resolution on Page (the writer's own page when invalid). Qt's
// printer object is not used: making one asks the print service for its default printer,
// with no bound on the wait.
std::unique_ptr<QPdfWriter> NewPdfWriter(const QString& File, const QPageSize& Page) {
  auto p = std::make_unique<QPdfWriter>(File);
  p->setResolution(kJobResolution);
  if (Page.isValid()) p->setPageSize(Page);
  return p;
}

// The whole of a file (from its start), or false when it cannot be read.
bool ReadWhole(int Fd, String& Out) {
  Out.clear();
  if (::lseek(Fd, 0, SEEK_SET) != 0) return false;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(Fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    Out.append(buf, static_cast<size_t>(n));
  }
}

// Whether Bytes are a PDF document written to its end: Qt's writer reports no failed write,
// but a part that went missing leaves no end marker, or a cross-reference table that is not
// where the trailer says.
bool CompletePdf(const String& Bytes) {
  if (Bytes.rfind("%PDF-", 0) != 0) return false;
  const size_t end = Bytes.find_last_not_of("\r\n");
  if (end == String::npos || end < 5 || Bytes.compare(end - 4, 5, "%%EOF") != 0) return false;
  const size_t start = Bytes.rfind("startxref");
  if (start == String::npos) return false;
  char* stop = nullptr;
  const unsigned long long at = std::strtoull(Bytes.c_str() + start + 9, &stop, 10);
  return at < start && Bytes.compare(static_cast<size_t>(at), 4, "xref") == 0;
}

}  // namespace

struct TPrinter::Impl {
  TCanvas Canvas;  // one object for the printer's life: code may compare canvases with it
  std::unique_ptr<QPdfWriter> Job;
  std::unique_ptr<QPainter> Painter;
  std::unique_ptr<TCanvasDevice> Device;
  int Document = -1;   // the open job's PDF, in memory
  String Destination;  // the printer the open job goes to ("" for a PDF file)
  // The printer name the print service was last asked about, and the paper it gave for it
  // (invalid when it gave none).
  std::optional<String> AskedFor;
  QPageSize AskedPage;

  // The printer a job for Name goes to, from a new answer of the print service (ChoosePrinter).
  // Name and the paper found are kept for the page metrics, also when it raises EPrinter.
  TChosenPrinter Choose(const String& Name) {
    AskedFor = Name;
    AskedPage = QPageSize();
    const TChosenPrinter chosen = ChoosePrinter(AskPrinters(), Name);
    AskedPage = chosen.Page;
    return chosen;
  }

  void Close() {
    SetCanvasDevice(&Canvas, nullptr);
    Device.reset();
    Painter.reset();
    Job.reset();
    if (Document >= 0) ::close(Document);
    Document = -1;
    Destination.clear();
  }
};

TPrinter::TPrinter() : d(std::make_unique<Impl>()) {}

TPrinter::~TPrinter() { d->Close(); }

void TPrinter::SetPrinterName(const String& Value) { FPrinterName = Value; }
void TPrinter::SetOutputFileName(const String& Value) { FOutputFileName = Value; }

bool TPrinter::Printing() const { return d->Painter != nullptr; }

void TPrinter::BeginDoc() {
  if (Printing()) throw EPrinter("A print job is already open");
  QPageSize page;
  String destination;
  if (!FOutputFileName.empty()) {
    // The folder must take a new file now, not only when the job ends.
    QTemporaryFile probe(QStr(ExtractFilePath(FOutputFileName)) + ".print-XXXXXX.pdf");
    if (!probe.open()) throw EPrinter("Cannot write the file \"" + FOutputFileName + "\"");
  } else {
    const TChosenPrinter chosen = d->Choose(FPrinterName);
    page = chosen.Page;
    destination = chosen.Name;
  }
  const int document = ::memfd_create("kestal-print-job", MFD_CLOEXEC);
  if (document < 0) throw EPrinter("The print job cannot be started: out of memory");
  d->Document = document;
  d->Destination = destination;
  auto job = NewPdfWriter(QStringLiteral("/proc/self/fd/") + QString::number(document), page);
  job->setTitle(QStr(FTitle));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(job.get())) {
    d->Close();
    throw EPrinter("The print job cannot be started");
  }
  d->Job = std::move(job);
  d->Painter = std::move(painter);
  const int dpi = d->Job->resolution();
  d->Device = NewPainterDevice(d->Painter.get(), dpi, dpi);
  // A fresh job starts with the canvas's initial pen, brush and font.
  TPen pen;
  TBrush brush;
  TFont font;
  d->Canvas.Pen()->Assign(&pen);
  d->Canvas.Brush()->Assign(&brush);
  d->Canvas.Font()->Assign(&font);
  d->Canvas.MoveTo(0, 0);
  SetCanvasDevice(&d->Canvas, d->Device.get());
}

void TPrinter::NewPage() {
  if (!Printing()) throw EPrinter("Printing is not in progress");
  if (!d->Job->newPage()) throw EPrinter("The printer cannot start a new page");
}

void TPrinter::EndDoc() {
  if (!Printing()) throw EPrinter("Printing is not in progress");
  try {
    const String failed = FOutputFileName.empty()
                              ? "The print job could not be finished"
                              : "Cannot write the file \"" + FOutputFileName + "\"";
    String bytes;
    if (!d->Painter->end() || !ReadWhole(d->Document, bytes) || !CompletePdf(bytes))
      throw EPrinter(failed);
    if (!FOutputFileName.empty()) {
      if (!WriteFileReplacing(FOutputFileName, bytes)) throw EPrinter(failed);
    } else {
      SubmitJob(d->Destination, FTitle, d->Document);
    }
  } catch (...) {
    d->Close();
    throw;
  }
  d->Close();
}

void TPrinter::Abort() {
  if (!Printing()) return;
  d->Painter->end();
  d->Close();
}

TCanvas* TPrinter::Canvas() {
  if (!Printing()) throw EPrinter("Printing is not in progress");
  return &d->Canvas;
}

namespace {
struct TPageGeometry {
  int Dpi;
  QRect Printable, Paper;  // device units
};
TPageGeometry Geometry(const QPdfWriter& p) {
  const int dpi = p.resolution();
  return {dpi, p.pageLayout().paintRectPixels(dpi), p.pageLayout().fullRectPixels(dpi)};
}
// The destination's page as a job would have it: the open job, the chosen printer's paper as
// the print service last said (asked here only when it was not asked for this printer yet),
// or a PDF page when printing to a file or when there is no printer.
TPageGeometry DestinationGeometry(TPrinter::Impl& d, const String& Name, const String& File) {
  if (d.Job) return Geometry(*d.Job);
  if (!File.empty()) return Geometry(*NewPdfWriter(QString(), QPageSize()));
  if (d.AskedFor != Name) {
    try {
      d.Choose(Name);
    } catch (const EPrinter&) {}
  }
  return Geometry(*NewPdfWriter(QString(), d.AskedPage));
}
}  // namespace

int TPrinter::PixelsPerInchX() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Dpi;
}
int TPrinter::PixelsPerInchY() const { return PixelsPerInchX(); }
int TPrinter::PageWidth() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Printable.width();
}
int TPrinter::PageHeight() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Printable.height();
}
int TPrinter::PhysicalWidth() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Paper.width();
}
int TPrinter::PhysicalHeight() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Paper.height();
}
int TPrinter::PhysicalOffsetX() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Printable.left();
}
int TPrinter::PhysicalOffsetY() const {
  return DestinationGeometry(*d, FPrinterName, FOutputFileName).Printable.top();
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

std::vector<String> AvailablePrinterNames() { return AskPrinters().Names; }

void SetPrintServiceTimeoutForTesting(int Ms) {
  ServiceTimeout.store(Ms > 0 ? Ms : kServiceTimeoutMs);
}
