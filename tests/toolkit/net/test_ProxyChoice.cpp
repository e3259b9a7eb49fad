// The way to the internet is libcurl's: the start-up probe goes where a download goes, through
// the proxy the environment names (credentials, no_proxy, international names and SOCKS as
// libcurl takes them), and a failure on the way names the proxy and what it said. Proxies and
// servers are on loopback only; every name the tests use is found without asking anyone
// (libcurl takes "localhost" and names below it as the loopback addresses), or only the proxy
// is asked for it.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidcheck/gtest.h>
#include <sys/socket.h>
#include <zlib.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CurlLibrary.h"
#include "FTPClient.h"
#include "HTTPClient.h"
#include "InternetProbe.h"
#include "NetErrors.h"
#include "PrintService.h"
#include "ProxyChoice.h"
#include "TestServers.h"
#include "TestSupport.h"

using nettest::ClosedPort;
using nettest::TTestServer;

namespace {

const std::vector<std::string> kVariables = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
    "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the proxy variables for its lifetime (unset where not given), then puts back what the
// process had.
class TProxyEnvironment {
public:
  explicit TProxyEnvironment(const std::map<std::string, std::string>& Values) {
    for (const std::string& v : kVariables) {
      if (const char* old = std::getenv(v.c_str())) FSaved[v] = old;
      const auto it = Values.find(v);
      if (it != Values.end())
        ::setenv(v.c_str(), it->second.c_str(), 1);
      else
        ::unsetenv(v.c_str());
    }
  }
  ~TProxyEnvironment() {
    for (const std::string& v : kVariables) {
      const auto it = FSaved.find(v);
      if (it != FSaved.end())
        ::setenv(v.c_str(), it->second.c_str(), 1);
      else
        ::unsetenv(v.c_str());
    }
  }
  TProxyEnvironment(const TProxyEnvironment&) = delete;
  TProxyEnvironment& operator=(const TProxyEnvironment&) = delete;

private:
  std::map<std::string, std::string> FSaved;
};

// The password of the proxy that wants one, and as a proxy's address carries it (escaped).
const std::string kUser = "user";
const std::string kPassword = "p@ss:w/rd";
const std::string kEscapedPassword = "p%40ss%3Aw%2Frd";

// A proxy and the log of what it was asked.
struct TProxy {
  TProxy(const std::filesystem::path& Dir, const std::string& Name,
         std::vector<std::string> Options)
      : Log((Dir / (Name + ".log")).string()) {
    Options.insert(Options.begin(), Log);
    Server = std::make_unique<TTestServer>("gateway_proxy.py", Options);
  }
  int Port() const { return Server->Port(); }
  // The lines logged from line From on.
  std::vector<std::string> Since(size_t From) const {
    std::ifstream in(Log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() > From ? std::vector<std::string>(lines.begin() + static_cast<long>(From),
                                                          lines.end())
                               : std::vector<std::string>();
  }
  size_t Count() const {
    std::ifstream in(Log);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  std::string Log;
  std::unique_ptr<TTestServer> Server;
};

// For the whole program (starting Python takes a moment): a TLS server, a port only the
// proxies reach (they take it for the server's), a proxy that goes anywhere (HTTP and SOCKS5),
// one that wants a password, one that refuses everything, and a port where no proxy is.
class Servers {
public:
  static Servers& Get() {
    static Servers servers;
    return servers;
  }
  printtest::TPrivateFolder Dir{"kestal-proxy-"};
  std::unique_ptr<TTestServer> Target;
  int Hidden = 0;  // nothing listens here; the proxies take it for the target's port
  std::unique_ptr<TProxy> Open, Password, Refusing;
  int Down = 0;

private:
  Servers() {
    Target = std::make_unique<TTestServer>(
        "http_server.py", std::vector<std::string>{"--tls", Dir.Path().string()});
    Hidden = ClosedPort();
    const std::string map = std::to_string(Hidden) + "=" + std::to_string(Target->Port());
    Open = std::make_unique<TProxy>(Dir.Path(), "open", std::vector<std::string>{"--map", map});
    Password = std::make_unique<TProxy>(
        Dir.Path(), "password",
        std::vector<std::string>{"--map", map, "--password", kUser + ":" + kPassword});
    Refusing = std::make_unique<TProxy>(Dir.Path(), "refusing",
                                        std::vector<std::string>{"--refuse", "403"});
    Down = ClosedPort();
  }
};

// What a plain libcurl download did: its result, the proxy's answer to the tunnel, the first
// address it connected to (the proxy or the server), and whether a reply came from the server.
struct TDownload {
  CURLcode Result = CURLE_OK;
  long Tunnel = 0;
  int FirstPort = 0;
};

curl_socket_t NoteFirstPort(void* User, curlsocktype, curl_sockaddr* Address) {
  auto* d = static_cast<TDownload*>(User);
  if (d->FirstPort == 0) {
    const sockaddr* a = &Address->addr;
    d->FirstPort = ntohs(a->sa_family == AF_INET6
                             ? reinterpret_cast<const sockaddr_in6*>(a)->sin6_port
                             : reinterpret_cast<const sockaddr_in*>(a)->sin_port);
  }
  return ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

size_t Discard(char*, size_t Size, size_t Count, void*) { return Size * Count; }

// A GET of URL by libcurl with nothing set but what a download cannot do without (the test
// server's certificate is its own).
TDownload Download(const std::string& URL) {
  using netdetail::Curl;
  TDownload d;
  CURL* c = Curl().easy_init();
  Curl().easy_setopt(c, CURLOPT_URL, URL.c_str());
  Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  Curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
  Curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  Curl().easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, NoteFirstPort);
  Curl().easy_setopt(c, CURLOPT_OPENSOCKETDATA, &d);
  d.Result = Curl().easy_perform(c);
  Curl().easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &d.Tunnel);
  Curl().easy_cleanup(c);
  return d;
}

// How the probe must end where the download went as D did.
TProbeEnd EndOf(const TDownload& D, bool ThroughProxy) {
  if (D.Result == CURLE_OK) return TProbeEnd::Connected;
  if (D.Tunnel == 407) return TProbeEnd::ProxyWantsPassword;
  if (D.Tunnel >= 300 || D.Result == CURLE_PROXY) return TProbeEnd::ProxyRefused;
  if (D.Result == CURLE_COULDNT_CONNECT)
    return ThroughProxy ? TProbeEnd::ProxyUnreachable : TProbeEnd::Unreachable;
  return TProbeEnd::Failed;
}

// What each proxy was asked during Call.
template <class F>
std::vector<std::vector<std::string>> Asked(F&& Call) {
  Servers& s = Servers::Get();
  const std::vector<const TProxy*> proxies = {s.Open.get(), s.Password.get(), s.Refusing.get()};
  std::vector<size_t> from;
  for (const TProxy* p : proxies) from.push_back(p->Count());
  Call();
  std::vector<std::vector<std::string>> asked;
  for (size_t i = 0; i < proxies.size(); ++i) asked.push_back(proxies[i]->Since(from[i]));
  return asked;
}

// The character set of the C library's conversions is UTF-8 while the object lives, as in the
// program, which takes the user's (libcurl reads an international name in it).
class TUtf8Locale {
public:
  TUtf8Locale() : FOld(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~TUtf8Locale() { std::setlocale(LC_CTYPE, FOld.c_str()); }
  TUtf8Locale(const TUtf8Locale&) = delete;
  TUtf8Locale& operator=(const TUtf8Locale&) = delete;

private:
  std::string FOld;
};

std::string Joined(const std::vector<std::string>& Parts, const std::string& Between) {
  std::string s;
  for (size_t i = 0; i < Parts.size(); ++i) s += (i ? Between : "") + Parts[i];
  return s;
}

}  // namespace

// Generated environments: the proxy variables of an https address and of others, in either
// case, unset, empty, or naming a proxy that tunnels (HTTP or SOCKS), one that wants a password
// (with the right one, escaped, a wrong one, or none), one that refuses, or one that is down;
// no_proxy lists with blanks, stars, dots, prefixes, IPv6 and names in other scripts; the
// target a name, an address or a name in other letters, on the server's port or on one only the
// proxies reach. The probe must end as a libcurl download in the same environment ends, having
// asked the proxies what the download asked them, and name the proxy the download connected to.
RC_GTEST_PROP(ProxyProbe, TheProbeGoesTheWayTheDownloadsGo, ()) {
  Servers& s = Servers::Get();
  const std::string open = "127.0.0.1:" + std::to_string(s.Open->Port());
  const std::string password = "127.0.0.1:" + std::to_string(s.Password->Port());
  const std::map<int, std::string> proxyPorts = {{s.Open->Port(), "open"},
                                                 {s.Password->Port(), "password"},
                                                 {s.Refusing->Port(), "refusing"},
                                                 {s.Down, "down"}};
  const auto proxyValue = [&] {
    switch (*rc::gen::inRange(0, 11)) {
      case 0: return std::string();
      case 1: return "http://" + open;
      case 2: return open;
      case 3: return "HTTP://someone:x@" + open;
      case 4: return "socks5h://" + open;
      case 5: return "socks5://" + open;
      case 6: return "http://" + kUser + ":" + kEscapedPassword + "@" + password;
      case 7: return kUser + ":" + kEscapedPassword + "@" + password;
      case 8: return *rc::gen::element<std::string>("http://user:wrong@", "http://", "") + password;
      case 9: return "http://127.0.0.1:" + std::to_string(s.Refusing->Port());
      default: return "http://127.0.0.1:" + std::to_string(s.Down);
    }
  };
  std::map<std::string, std::string> env;
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy",
                        "HTTP_PROXY", "ftp_proxy"})
    if (*rc::gen::inRange(0, 3) != 0) env[v] = proxyValue();

  const std::vector<std::string> tokens = {
      "*",         "localhost",   ".localhost",    "probe.localhost", "PROBE.LOCALHOST",
      "127.0.0.1", "127.0.0.0/8", "127.0.0.1/0",   "::1",             "[::1]",
      "::1/128",   "example.org", "10.0.0.0/8",    "xn--bcher-kva.localhost",
      "b\xc3\xbc" "cher.localhost", ".",            "localhost.",      ""};
  for (const char* v : {"no_proxy", "NO_PROXY"}) {
    if (*rc::gen::inRange(0, 3) != 0) continue;
    const auto picked = *rc::gen::container<std::vector<std::string>>(
        *rc::gen::inRange<size_t>(1, 4), rc::gen::elementOf(tokens));
    env[v] = Joined(picked, *rc::gen::element<std::string>(",", ", ", " ", " , ", "\t"));
  }

  const std::string host = *rc::gen::element<std::string>(
      "127.0.0.1", "localhost", "probe.localhost", "Probe.LocalHost",
      "b\xc3\xbc" "cher.localhost", "[::1]");
  const int port = *rc::gen::element(s.Target->Port(), s.Hidden);
  const std::string url = "https://" + host + ":" + std::to_string(port) + "/";

  TProxyEnvironment scoped(env);
  const TUtf8Locale utf8;
  TProbeResult probe;
  const auto probeAsked = Asked([&] { probe = ProbeConnection(url, 3000); });
  TDownload download;
  const auto downloadAsked = Asked([&] { download = Download(url); });

  std::ostringstream context;
  for (const auto& [k, v] : env) context << k << "=" << v << "\n";
  context << url << ": download result " << download.Result << ", tunnel " << download.Tunnel
          << ", first port " << download.FirstPort << "; probe "
          << static_cast<int>(probe.End) << " " << ProbeFailureReason(probe);
  RC_LOG() << context.str();
  RC_TAG(static_cast<int>(probe.End));

  RC_ASSERT(probeAsked == downloadAsked);
  const auto proxy = proxyPorts.find(download.FirstPort);
  const bool throughProxy = proxy != proxyPorts.end();
  RC_ASSERT(probe.End == EndOf(download, throughProxy));
  RC_ASSERT(probe.Proxy.Used() == throughProxy);
  if (throughProxy) {
    // The proxy named is the one the download connected to, named as its variable has it.
    const std::string named = probe.Proxy.Address;
    RC_ASSERT(named.substr(named.rfind(':') + 1) == std::to_string(download.FirstPort));
    RC_ASSERT(env.count(probe.Proxy.Variable) == 1);
    RC_ASSERT(env[probe.Proxy.Variable].find(named) != std::string::npos);
    RC_ASSERT(ProbeFailureReason(probe).find(kEscapedPassword) == std::string::npos);
  }
}

// A failure on the way names what failed: the proxy that cannot be reached, refuses (with its
// status line) or wants a password, the time-out through it; a status the proxy relays is the
// server's.
TEST(ProxyMessages, AFailureOnTheWayNamesWhatFailed) {
  Servers& s = Servers::Get();
  const std::string downProxy = "127.0.0.1:" + std::to_string(s.Down);
  const std::string refusing = "127.0.0.1:" + std::to_string(s.Refusing->Port());
  const std::string password = "127.0.0.1:" + std::to_string(s.Password->Port());
  const std::string open = "127.0.0.1:" + std::to_string(s.Open->Port());
  const std::string secure = "https://127.0.0.1:" + std::to_string(s.Target->Port()) + "/text/5";
  TTestServer plain("http_server.py");
  const std::string plainPage = plain.Url("http", "/status/404");
  struct TCase {
    const char* What;
    std::map<std::string, std::string> Env;
    std::string URL;
    std::string Message;  // the whole message, or its start when it ends in "..."
  };
  const TCase cases[] = {
      {"a proxy that is down", {{"http_proxy", downProxy}}, "http://data.localhost/list.txt",
       "Cannot reach the proxy " + downProxy + " (set in http_proxy): ..."},
      {"a tunnel refused", {{"https_proxy", "http://" + refusing}}, secure,
       "the proxy " + refusing + " (set in https_proxy) refused the connection to 127.0.0.1:" +
           std::to_string(s.Target->Port()) + ": HTTP/1.1 403 Forbidden"},
      {"a tunnel that wants a password", {{"HTTPS_PROXY", password}}, secure,
       "the proxy " + password + " (set in HTTPS_PROXY) wants a password for 127.0.0.1:" +
           std::to_string(s.Target->Port()) + ": HTTP/1.1 407 Proxy Authentication Required"},
      {"the proxy's own refusal of a page", {{"http_proxy", refusing}}, plainPage,
       "the proxy " + refusing + " (set in http_proxy) refused the request for " + plainPage +
           ": HTTP/1.1 403 Forbidden"},
      {"a page the proxy wants a password for", {{"http_proxy", "http://" + password}}, plainPage,
       "the proxy " + password + " (set in http_proxy) wants a password for " + plainPage +
           ": HTTP/1.1 407 Proxy Authentication Required"},
      {"the server's status relayed", {{"http_proxy", open}}, plainPage,
       "HTTP/1.0 404 Not Found"},
      {"the server's status through SOCKS", {{"http_proxy", "socks5h://" + open}}, plainPage,
       "HTTP/1.0 404 Not Found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TProxyEnvironment env(c.Env);
    THTTPClient client(nullptr);
    TSSLIOHandler tls(nullptr);
    tls.CAFile = (s.Dir.Path() / "cert.pem").string();
    client.IOHandler = &tls;
    try {
      client.Get(c.URL);
      ADD_FAILURE() << "no error";
    } catch (const ENetError& e) {
      if (c.Message.size() > 3 && c.Message.ends_with("..."))
        EXPECT_EQ(e.Message.substr(0, c.Message.size() - 3), c.Message.substr(0, c.Message.size() - 3));
      else
        EXPECT_EQ(e.Message, c.Message);
    }
  }
  {
    // With the password the same tunnel carries the download.
    TProxyEnvironment env({{"https_proxy", kUser + ":" + kEscapedPassword + "@" + password}});
    THTTPClient client(nullptr);
    TSSLIOHandler tls(nullptr);
    tls.CAFile = (s.Dir.Path() / "cert.pem").string();
    client.IOHandler = &tls;
    EXPECT_EQ(client.Get(secure), "01234");
  }
}

TEST(ProxyMessages, ATimeOutThroughAProxyNamesIt) {
  TTestServer silent("silent_server.py");
  const std::string proxy = "127.0.0.1:" + std::to_string(silent.Port());
  TProxyEnvironment env({{"https_proxy", proxy}});
  THTTPClient client(nullptr);
  client.ConnectTimeout = 300;
  client.TransferTimeout = 300;
  try {
    client.Get("https://data.localhost/list.txt");
    ADD_FAILURE() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_NE(e.Message.find("(through the proxy " + proxy + " (set in https_proxy))"),
              std::string::npos)
        << e.Message;
  }
}

// An FTP download through an HTTP proxy: the proxy fetches the file, and what the FTP server
// said is told as the server's; the proxy's own refusal as the proxy's.
TEST(ProxyMessages, AnFtpFileThroughAProxy) {
  Servers& s = Servers::Get();
  testsupport::TempDir root;
  root.write("rad.txt", "solar flux\n");
  TTestServer ftpServer("ftp_server.py", {root.path().string(), (root.path() / "ftp.log").string()});
  const std::string refusing = "127.0.0.1:" + std::to_string(s.Refusing->Port());
  const auto fetch = [&](const std::string& Proxy, const std::string& File) -> std::string {
    TProxyEnvironment env({{"ftp_proxy", Proxy}});
    TFTPClient ftp(nullptr);
    ftp.Host = "127.0.0.1";
    ftp.Port = ftpServer.Port();
    try {
      ftp.Connect();
      return "got: " + ftp.Get(File);
    } catch (const ENetError& e) {
      return e.Message;
    }
  };
  const std::string where = "ftp://127.0.0.1:" + std::to_string(ftpServer.Port()) + "/";
  const std::string open = "127.0.0.1:" + std::to_string(s.Open->Port());
  EXPECT_EQ(fetch("http://" + open, "rad.txt"), "got: solar flux\n");
  EXPECT_EQ(fetch("http://" + open, "missing.txt"),
            "The file does not exist: " + where + "missing.txt (through the proxy " + open +
                " (set in ftp_proxy))");
  EXPECT_EQ(fetch("http://" + refusing, "rad.txt"),
            "the proxy " + refusing + " (set in ftp_proxy) refused the request for " + where +
                ": HTTP/1.1 403 Forbidden");
  EXPECT_FALSE(std::filesystem::exists(root.path() / "missing.txt"));
}

// The start-up line's reason: what failed, named.
TEST(ProxyProbe, TheReasonNamesWhatFailed) {
  Servers& s = Servers::Get();
  const std::string target = "https://127.0.0.1:" + std::to_string(s.Hidden) + "/";
  const std::string password = "127.0.0.1:" + std::to_string(s.Password->Port());
  const std::string refusing = "127.0.0.1:" + std::to_string(s.Refusing->Port());
  const std::string down = "127.0.0.1:" + std::to_string(s.Down);
  const std::string hidden = "127.0.0.1:" + std::to_string(s.Hidden);
  struct TCase {
    std::map<std::string, std::string> Env;
    std::string Reason;
  };
  const TCase cases[] = {
      {{{"https_proxy", "http://user:wrong@" + password}},
       "the proxy " + password + " (set in https_proxy) wants a password"},
      {{{"all_proxy", refusing}}, "the proxy " + refusing + " (set in all_proxy) refused: 403 Forbidden"},
      {{{"HTTPS_PROXY", down}}, "the proxy " + down + " (set in HTTPS_PROXY) cannot be reached"},
      {{}, hidden + " cannot be reached"},
      {{{"https_proxy", kUser + ":" + kEscapedPassword + "@" + password}}, ""},
  };
  for (const TCase& c : cases) {
    TProxyEnvironment env(c.Env);
    EXPECT_EQ(ProbeFailureReason(ProbeConnection(target, 3000)), c.Reason);
  }
  // An http address goes to the proxy itself, as a download's request does: no tunnel.
  TProxyEnvironment env({{"http_proxy", "http://127.0.0.1:" + std::to_string(s.Open->Port())}});
  const auto asked = Asked([&] {
    EXPECT_EQ(ProbeConnection("http://" + hidden + "/", 3000).End, TProbeEnd::Connected);
  });
  EXPECT_TRUE(asked[0].empty()) << asked[0].front();
}

TEST(ReplyMessages, ARedirectToAnAddressOfAnotherKindIsToldInOurWords) {
  TTestServer server("http_server.py");
  TProxyEnvironment noProxy({});
  THTTPClient client(nullptr);
  for (const std::string target : {"file:///etc/passwd", "ftp://127.0.0.1/pub/x", "weird://x/"}) {
    const std::string from = server.Url("http", "/goto?" + target);
    try {
      client.Get(from);
      ADD_FAILURE() << "no error for " << target;
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Message, "Redirect refused: " + from + " sends the request on to " + target +
                               ", an address of a kind the program does not fetch (only http "
                               "and https)");
    }
  }
}

TEST(ReplyMessages, AGiantHeaderLineIsToldAndACompressedBodyArrivesAsItWas) {
  testsupport::TempDir dir;
  const std::string text = "PSRJ J0002+6216\nPSRJ J0006+1834\n";
  // The body gzip-compressed, sent with Content-Encoding although nobody asked for it.
  std::string packed(256, '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  dir.write("packed", packed);
  dir.write("routes.json",
            "{\"/packed\": [{\"body\": \"packed\", \"headers\": {\"Content-Encoding\": \"gzip\"}}],"
            " \"/giant\": [{\"headers\": {\"X-Giant\": \"" + std::string(200 * 1024, 'x') +
                "\"}}]}");
  TTestServer server("canned_server.py", {dir.path().string()});
  TProxyEnvironment noProxy({});
  THTTPClient client(nullptr);
  EXPECT_EQ(client.Get(server.Url("http", "/packed")), text);
  try {
    client.Get(server.Url("http", "/giant"));
    ADD_FAILURE() << "no error";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Message, "the reply of 127.0.0.1:" + std::to_string(server.Port()) +
                             " holds a line longer than 100 KB");
  }
}
