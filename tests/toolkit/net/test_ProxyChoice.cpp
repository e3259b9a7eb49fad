// The proxy a request goes through, as the environment names it: the start-up probe goes the
// way the downloads go, and a failure on the way names the proxy.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FTPClient.h"
#include "HTTPClient.h"
#include "InternetProbe.h"
#include "NetErrors.h"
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

// One proxy that tunnels, one that refuses everything, and a listening target for the whole
// program: starting Python takes a moment.
class ProxyServers {
public:
  static ProxyServers& Get() {
    static ProxyServers servers;
    return servers;
  }
  std::string LogPath() const { return (FDir / "proxy.log").string(); }
  std::string RefusedLogPath() const { return (FDir / "refused.log").string(); }
  int Proxy() const { return FProxy->Port(); }
  int Refusing() const { return FRefusing->Port(); }
  int Target() const { return FTarget->Port(); }

private:
  ProxyServers()
      : FDir(std::filesystem::temp_directory_path() /
             ("kestal-proxy-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FDir);
    FProxy = std::make_unique<TTestServer>("proxy_server.py", std::vector<std::string>{LogPath()});
    FRefusing = std::make_unique<TTestServer>(
        "proxy_server.py", std::vector<std::string>{RefusedLogPath(), "--refuse", "403"});
    FTarget = std::make_unique<TTestServer>("silent_server.py");
  }
  ~ProxyServers() {
    FProxy.reset();
    FRefusing.reset();
    FTarget.reset();
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  std::filesystem::path FDir;
  std::unique_ptr<TTestServer> FProxy, FRefusing, FTarget;
};

}  // namespace

// Generated environments: any of the proxy variables set (to a proxy that tunnels, to a port
// nothing listens on, or empty), in either case and with or without a scheme and credentials,
// beside exclusion lists that do or do not name the target; the target an address or a name
// only the proxy knows (in Latin or other letters), listening or not. The probe connects exactly
// where the path the environment sets up (the transfer library's documented order of variables
// and exclusions, worked out here from what was generated) reaches a listening target.
RC_GTEST_PROP(ProxyProbe, TheProbeGoesTheWayTheDownloadsGo, ()) {
  ProxyServers& servers = ProxyServers::Get();
  const int closed = ClosedPort();
  enum TValue { Unset, Empty, Up, Down };
  // The variables a probe of an https:// address reads, in their order, and two it must not.
  const std::vector<std::string> consulted = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                              "ALL_PROXY"};
  const std::vector<std::string> ignored = {"http_proxy", "HTTP_PROXY", "ftp_proxy"};
  std::map<std::string, std::string> env;
  std::optional<TValue> chosen;  // the first consulted variable that is set
  for (const std::string& v : consulted) {
    const auto value = *rc::gen::element(Unset, Unset, Empty, Up, Down);
    if (value == Unset) continue;
    const std::string form =
        *rc::gen::element<std::string>("http://", "", "http://user:secret@", "HTTP://");
    const int port = value == Up ? servers.Proxy() : closed;
    env[v] = value == Empty ? "" : form + "127.0.0.1:" + std::to_string(port);
    if (!chosen) chosen = value;
  }
  for (const std::string& v : ignored)
    if (*rc::gen::arbitrary<bool>()) env[v] = "http://127.0.0.1:" + std::to_string(closed);

  const auto host = *rc::gen::element<std::string>("127.0.0.1", "probe.kestal-test",
                                                   "b\xc3\xbc\xc3\xa7her.kestal-test");
  const bool isAddress = host == "127.0.0.1";
  // Exclusion lists: whether each excludes the address, and the names.
  struct TExclusion {
    const char* text;
    bool address, names;
  };
  const std::vector<TExclusion> exclusions = {
      {"", false, false},          {"*", true, true},
      {"127.0.0.1", true, false},  {"127.0.0.0/8", true, false},
      {"10.0.0.0/8, example.org", false, false}, {".kestal-test", false, true},
      {"KESTAL-TEST", false, true}, {"test", false, false},
      {"example.org,kestal-test", false, true}, {"other-kestal-test", false, false}};
  const TExclusion exclusion = *rc::gen::elementOf(exclusions);
  if (*exclusion.text) env[*rc::gen::element<std::string>("no_proxy", "NO_PROXY")] = exclusion.text;
  const bool excluded = isAddress ? exclusion.address : exclusion.names;
  const bool listening = *rc::gen::arbitrary<bool>();
  const int port = listening ? servers.Target() : closed;

  const bool throughProxy = chosen && *chosen != Empty && !excluded;
  // Through the proxy: it must be up (it then reaches the target by any name). Directly: only
  // the address is found.
  const bool reaches = listening && (throughProxy ? *chosen == Up : isAddress);
  TProxyEnvironment scoped(env);
  const TProbeResult r = ProbeConnection("https://" + host + ":" + std::to_string(port) + "/", 3000);
  RC_ASSERT((r.End == TProbeEnd::Connected) == reaches);
}

TEST(ProxyMessages, AFailureOnTheWayNamesTheProxy) {
  ProxyServers& servers = ProxyServers::Get();
  const std::string closed = std::to_string(ClosedPort());
  testsupport::TempDir dir;
  {
    // A proxy nothing listens on.
    TProxyEnvironment env({{"http_proxy", "127.0.0.1:" + closed}});
    THTTPClient client(nullptr);
    try {
      client.Get("http://data.kestal-test/list.txt");
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message.find("Cannot reach the proxy 127.0.0.1:" + closed + " (set in http_proxy)"),
                std::string::npos)
          << e.Message;
    }
  }
  {
    // A proxy that answers an FTP download (a GET of the ftp:// address) with 403: the error is
    // the proxy's refusal, not a file of its HTML page.
    TProxyEnvironment env({{"ftp_proxy", "http://127.0.0.1:" + std::to_string(servers.Refusing())}});
    TFTPClient ftp(nullptr);
    ftp.Host = "ftp.kestal-test";
    try {
      ftp.Connect();
      ftp.Get("rad.txt", (dir.path() / "rad.txt").string(), true, false);
      ADD_FAILURE() << "no error";
    } catch (const EFTPError& e) {
      EXPECT_NE(e.Message.find("the proxy 127.0.0.1:" + std::to_string(servers.Refusing()) +
                               " (set in ftp_proxy) refused the request"),
                std::string::npos)
          << e.Message;
      EXPECT_NE(e.Message.find("403"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "rad.txt"));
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
