#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "NetConfig.h"
#include "SunFluxDownload.h"
#include "TestServers.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using nettest::ClosedPort;
using nettest::MillisecondsOf;
using nettest::TTestServer;

namespace {

const fs::path kRealList =
    testsupport::TestDataDir() / "noaa_rstn" / "rad_txt_layout_assembled_2025-02-20_21.txt";

// The list with its data lines (28-36) laid out in 12-character columns and the first
// observatory's left out.
std::string WideColumns(const std::string& List) {
  std::istringstream in(List);
  std::string out;
  int no = 0;
  for (std::string line; std::getline(in, line);) {
    if (++no >= 28 && no <= 36) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      std::string n(90, ' ');
      n.replace(6 - w[0].size(), w[0].size(), w[0]);
      for (size_t k = 2; k < w.size(); ++k) n.replace(18 + 12 * (k - 2) - w[k].size(), w[k].size(), w[k]);
      line = n;
    }
    out += line + "\n";
  }
  return out;
}

// A loopback server holding /pub/lists/radio/rad.txt, and the configuration pointed at it.
class SunFluxDownloadTest : public ::testing::Test {
public:
  void Serve(const std::string& RadTxt, const std::string& Breaking = "broken.txt",
             const std::string& Trickling = "trickle.txt") {
    const fs::path root = Work.path() / "server";
    fs::create_directories(root / "pub/lists/radio");
    std::ofstream(root / "pub/lists/radio/rad.txt", std::ios::binary) << RadTxt;
    Server = std::make_unique<TTestServer>(
        "ftp_server.py",
        std::vector<std::string>{root.string(), (Work.path() / "commands.log").string(), Breaking,
                                 Trickling});
    PointAt(Server->Port());
  }
  void PointAt(int Port) {
    NetConfig().FtpHost = "127.0.0.1";
    NetConfig().FtpPort = Port;
  }
  void TearDown() override { NetConfig() = NetConfigFromEnvironment(); }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    std::ifstream in(Work.path() / "commands.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  testsupport::TempDir Work;
  std::unique_ptr<TTestServer> Server;
  TFTPClient Client{nullptr};
};

}  // namespace

TEST_F(SunFluxDownloadTest, FetchesTheListAnonymously) {
  Serve(testsupport::ReadFileBytes(kRealList));
  Work.write("SunFlowNoaa.txt", "an older list");
  EXPECT_EQ(DownloadSunFluxList(Client), "");
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), testsupport::ReadFileBytes(kRealList));
  EXPECT_FALSE(Client.Connected());
  const std::vector<std::string> expected = {"USER anonymous",       "PASS  obs@kestal.org ",
                                             "CWD /pub/lists/radio", "PASV",
                                             "RETR rad.txt",         "QUIT"};
  std::vector<std::string> seen;
  for (const auto& c : Commands())
    if (std::find(expected.begin(), expected.end(), c) != expected.end()) seen.push_back(c);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(SunFluxListAddress(), "127.0.0.1/pub/lists/radio/rad.txt");
}

// Whatever arrives must read as a whole list before it replaces the one on file: a transfer
// the server calls complete may still be cut short, empty, an error page or junk.
TEST_F(SunFluxDownloadTest, AFailedTransferKeepsTheOlderList) {
  const std::string real = testsupport::ReadFileBytes(kRealList);
  std::string junk;
  while (junk.size() < 5000) junk += "#$%&!*@^~ <> ?? {} 0x1F 9z 8y 7x -- ++ ==\r\n";
  junk.resize(5000);
  struct Case {
    const char* what;
    std::function<void(SunFluxDownloadTest&)> arrange;
    std::string reason;  // part of what is reported; empty: anything
  };
  const auto serve = [](const std::string& RadTxt) {
    return [RadTxt](SunFluxDownloadTest& t) { t.Serve(RadTxt); };
  };
  const Case cases[] = {
      {"no server", [](SunFluxDownloadTest& t) { t.PointAt(ClosedPort()); }, ""},
      {"broken off", [](SunFluxDownloadTest& t) { t.Serve(std::string(300000, 'x'), "rad.txt"); },
       ""},
      {"no such file",
       [](SunFluxDownloadTest& t) {
         t.Serve("");
         fs::remove(t.Work.path() / "server/pub/lists/radio/rad.txt");
       },
       ""},
      // The rate limit (1 s) ends the wait, not the total one (two minutes).
      {"one byte a moment",
       [&real](SunFluxDownloadTest& t) { t.Serve(real, "broken.txt", "rad.txt"); },
       "sent less than 1000 bytes a second for 1 s"},
      {"larger than 1 MB", serve(std::string(kSunFluxMaxBytes + 1, 'x')), "larger than 1 MB"},
      {"cut at 968 bytes", serve(real.substr(0, 968)),
       "It ends after line 21, within the rows of 2025 Feb 20"},
      {"cut in the last line", serve(real.substr(0, real.size() - 20)), "the list was cut"},
      {"empty", serve(""), "It has no column header line"},
      {"an error page", serve("<html><body><h1>503 Service Unavailable</h1></body></html>\r\n"),
       "It has no column header line"},
      {"junk", serve(junk), "It has no column header line"},
      // The real list with 12-character columns, Learmonth's left out: refused by its line.
      {"columns that do not line up", serve(WideColumns(real)),
       "Line 31: the columns do not line up: '127' crosses"},
  };
  Client.ReadTimeout = 1000;
  Client.MinimumRate = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Server.reset();
    fs::remove_all(Work.path() / "server");
    c.arrange(*this);
    Work.write("SunFlowNoaa.txt", "an older list");
    const String reason = DownloadSunFluxList(Client);
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(Work.read("SunFlowNoaa.txt"), "an older list");
    EXPECT_FALSE(Client.Connected());
    for (const auto& e : fs::directory_iterator(Work.path()))
      EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
  }
}

// A server that accepts and never answers: the configured timeout ends the wait, as the
// message says (the other limits are the configuration's, many times longer); a wait that
// never ends is left to the test runner's timeout.
TEST_F(SunFluxDownloadTest, ASilentServerTimesOut) {
  Server = std::make_unique<TTestServer>("silent_server.py");
  PointAt(Server->Port());
  TFTPClient client(nullptr);
  client.ConnectTimeout = 1000;
  Work.write("SunFlowNoaa.txt", "an older list");
  String reason;
  const long long ms = MillisecondsOf([&] { reason = DownloadSunFluxList(client); });
  EXPECT_NE(reason.find("no answer from ftp://127.0.0.1:" + std::to_string(Server->Port()) +
                        "/ within 1 s"),
            std::string::npos)
      << reason;
  EXPECT_GE(ms, 900) << "the connection limit was waited";
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), "an older list");
}
