/*
 * Tests drive TFTPClient against a local test server that is started from a script with a
 * temporary root folder and a command log. They then check both the downloaded bytes and the
 * commands the server logged. Each FTPClientTest builds the server tree before the server starts,
 * points the client at it, and reads the log back line by line. The tests cover passive and active
 * retrieval, relative folder changes, failures that must leave an existing local file untouched,
 * rate, time and size limits, server refusals and calls made without a connection. A trickling
 * greeter and a silent server show which connect limit ends a stalled handshake, and the last test
 * sets properties by name.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "FTPClient.h"
#include "NetConfig.h"
#include "TestSupport.h"
#include "TestServers.h"

namespace fs = std::filesystem;
using nettest::ClosedPort;
using nettest::MillisecondsOf;
using nettest::TTestServer;
using testsupport::ReadFileBytes;

namespace {

// The file the server offers as rad.txt. Its CR LF line ends let the tests check that a download
// keeps every byte, with no line-end conversion.
const std::string kList = "Solar flux list\r\n 245 MHz   12   -1\r\n";

// An FTP server on 127.0.0.1 whose greeting comes one byte every 0.2 s, for as long as the
// client listens.
class TTricklingGreeter {
public:
  // Binding to port 0 on loopback lets the kernel choose a free port, which getsockname then reads
  // back. Any failed step throws before the serving thread exists, and the thread starts only once
  // FPort is set.
  TTricklingGreeter() {
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(FListener, 4) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no listening socket for the test server");
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  // FStop must be set before join. Serve checks it at least every 20 ms, so the thread ends soon,
  // and the listener is closed only after the thread has stopped using it.
  ~TTricklingGreeter() {
    FStop = true;
    FThread.join();
    ::close(FListener);
  }
  int Port() const { return FPort; }

private:
  // The listener is polled in 20 ms steps so that FStop is seen even when no client comes. The
  // 30-byte greeting arrives at one byte per 0.2 s, so it takes 6 s: a client with a 1 s
  // connection limit sees bytes arriving but no complete reply line in time.
  void Serve() {
    const std::string greeting = "220 Welcome to a slow server\r\n";
    while (!FStop) {
      pollfd p{FListener, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const int client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // The modulo wraps i back to the start, so the trickle lasts as long as the client stays. A
      // failed send, for example after the client hangs up, ends this client and the loop returns
      // to accepting.
      for (std::size_t i = 0; !FStop; i = (i + 1) % greeting.size()) {
        if (::send(client, &greeting[i], 1, MSG_NOSIGNAL) != 1) break;
        // Ten 20 ms waits make the 0.2 s gap while still checking FStop every 20 ms, so shutdown
        // waits at most about one step here.
        for (int wait = 0; wait < 10 && !FStop; ++wait) ::poll(nullptr, 0, 20);
      }
      ::close(client);
    }
  }
  int FListener = -1;
  int FPort = 0;
  // The destructor writes this on the test thread while Serve reads it on its own thread, which is
  // why it is atomic.
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// A server whose root holds /pub/lists/radio/rad.txt; the test works in a folder of its own.
class FTPClientTest : public ::testing::Test {
protected:
  // Members are initialised in declaration order. Work's folder therefore exists before Root and
  // Log are formed, and Prepare runs inside Server's initialiser, so the tree is on disk before
  // the script starts with the root and log paths.
  FTPClientTest()
      : Root(Work.path() / "server"),
        Log(Work.path() / "commands.log"),
        Server(Prepare(Root), {Root.string(), Log.string()}) {
    Client.Host = "127.0.0.1";
    Client.Port = Server.Port();
    Client.Username = "anonymous";
    // The spaces let the first test check that the password is sent exactly as given, which
    // produces two spaces after PASS.
    Client.Password = " observer@home ";
    Client.ConnectTimeout = 5000;
    Client.ReadTimeout = 5000;
  }

  // Binary mode keeps the CR LF of kList. The tests expect broken.txt to be broken off partway
  // through and trickle.txt to arrive slowly. The returned script name becomes Server's first
  // constructor argument.
  static std::string Prepare(const fs::path& Root) {
    fs::create_directories(Root / "pub/lists/radio");
    std::ofstream(Root / "pub/lists/radio/rad.txt", std::ios::binary) << kList;
    std::ofstream(Root / "pub/lists/radio/broken.txt", std::ios::binary)
        << std::string(200000, 'x');
    std::ofstream(Root / "pub/lists/radio/trickle.txt", std::ios::binary)
        << std::string(100000, 'x');
    return "ftp_server.py";
  }

  // The log is read afresh on each call, one command per line. A missing log gives an empty list,
  // so once the log has been removed every Sent check is false until the server writes again.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    std::ifstream in(Log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  bool Sent(const std::string& Command) const {
    for (const auto& c : Commands())
      if (c == Command) return true;
    return false;
  }
  // rfind at position 0 matches only at the start, which makes it a prefix test. It is used for
  // EPRT and PORT, whose arguments carry an address and port that change from run to run.
  bool SentStartingWith(const std::string& Prefix) const {
    for (const auto& c : Commands())
      if (c.rfind(Prefix, 0) == 0) return true;
    return false;
  }
  // Files in the working folder other than the server's tree and its log.
  std::vector<std::string> LocalFiles() const {
    std::vector<std::string> out;
    // Lets the tests prove that a failed download leaves no partial or temporary file next to the
    // target. The iteration order is unspecified, so results are compared only where a single file
    // is expected.
    for (const auto& e : fs::directory_iterator(Work.path())) {
      const std::string n = e.path().filename().string();
      if (n != "server" && n != "commands.log") out.push_back(n);
    }
    return out;
  }

  // Declared first, so it is built first and destroyed last: the server tree and the log live
  // inside it.
  testsupport::TempDir Work;
  fs::path Root;
  fs::path Log;
  TTestServer Server;
  TFTPClient Client{nullptr};
};

}  // namespace

// Each pass first writes a stale file longer than kList. A result equal to kList therefore shows
// that the old text was replaced entirely, with no tail of it left over.
TEST_F(FTPClientTest, DownloadsTheListReplacingTheOldFile) {
  // The log is removed at the end of each pass, so the active pass's checks see only its own
  // commands.
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    Work.write("SunFlowNoaa.txt",
               "yesterday's list, longer than today's and never to be seen again");
    Client.Connect();
    EXPECT_TRUE(Client.Connected());
    Client.ChangeDir("/pub/lists/radio");
    Client.Passive = passive;
    Client.Get("rad.txt", "SunFlowNoaa.txt", true, false);
    Client.Disconnect();
    EXPECT_FALSE(Client.Connected());

    EXPECT_EQ(Work.read("SunFlowNoaa.txt"), kList);  // byte for byte, CR LF kept
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"SunFlowNoaa.txt"});
    EXPECT_TRUE(Sent("USER anonymous"));
    EXPECT_TRUE(Sent("PASS  observer@home "));
    EXPECT_TRUE(Sent("CWD /pub/lists/radio"));
    EXPECT_EQ(Sent("PASV"), passive);
    // Active mode may announce its data port with either EPRT or PORT, and either one counts.
    EXPECT_EQ(SentStartingWith("EPRT ") || SentStartingWith("PORT "), !passive);
    EXPECT_TRUE(Sent("RETR rad.txt"));
    EXPECT_TRUE(Sent("QUIT"));
    fs::remove(Log);
  }
}

// Relative ChangeDir calls append to the tracked folder. Starting from the empty folder, "pub" and
// then "lists/radio" give "pub/lists/radio", with no leading slash.
TEST_F(FTPClientTest, RelativeFoldersAddUp) {
  Client.Connect();
  Client.ChangeDir("pub");
  Client.ChangeDir("lists/radio");
  EXPECT_EQ(Client.CurrentDir(), "pub/lists/radio");
  Client.Get("rad.txt", "copy.txt");
  EXPECT_EQ(Work.read("copy.txt"), kList);
}

// The server refuses RETR for missing.txt, and the client raises this as EFTPError. The target
// must stay as it was with no leftover file, and the same connection then serves rad.txt.
TEST_F(FTPClientTest, FailedDownloadKeepsTheOldFile) {
  const std::string old = "the list that is still good";
  Work.write("SunFlowNoaa.txt", old);
  Client.Connect();
  Client.ChangeDir("/pub/lists/radio");
  EXPECT_THROW(Client.Get("missing.txt", "SunFlowNoaa.txt", true), EFTPError);
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), old);
  EXPECT_EQ(LocalFiles(), std::vector<std::string>{"SunFlowNoaa.txt"});
  // The connection is still good for the next command.
  Client.Get("rad.txt", "SunFlowNoaa.txt", true);
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), kList);
}

TEST_F(FTPClientTest, TransferBrokenOffKeepsTheOldFile) {
  const std::string old = "the list that is still good";
  Work.write("SunFlowNoaa.txt", old);
  Client.Connect();
  Client.ChangeDir("/pub/lists/radio");
  // Part of the file arrived before the line dropped: a socket failure, and no trace of it.
  EXPECT_THROW(Client.Get("broken.txt", "SunFlowNoaa.txt", true), ESocketError);
  // The RETR was sent, so the failure happened during the transfer and not before it.
  EXPECT_TRUE(Sent("RETR broken.txt"));
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), old);
  EXPECT_EQ(LocalFiles(), std::vector<std::string>{"SunFlowNoaa.txt"});
}

// A file that comes one byte every 0.05 s, or that is larger than allowed: the transfer is
// stopped, said why, and the old file stays as it was.
TEST_F(FTPClientTest, SlowOrOversizedFilesKeepTheOldFile) {
  const std::string old = "the list that is still good";
  // MaxBytes 0 means no cap, so the two trickle cases fail on time as ESocketError. Only the
  // capped case fails, as EReplyTooLarge, and its 1000 bytes fall far short of broken.txt's
  // 200000.
  const struct {
    const char* Name;
    const char* Source;
    int MinimumRate;
    int TransferTimeout;
    Int64 MaxBytes;
    const char* Reason;
  } cases[] = {
      {"below the minimum rate", "trickle.txt", 1000, 600000, 0,
       "the server is too slow: ftp://127.0.0.1"},
      {"past the total time limit", "trickle.txt", 1, 1500, 0, "did not finish within 1.5 s"},
      {"larger than allowed", "broken.txt", 1, 600000, 1000, "is larger than 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Work.write("SunFlowNoaa.txt", old);
    // A byte every 0.05 s is 20 bytes a second. That is below a minimum of 1000, yet frequent
    // enough not to reach the 1 s read timeout. A minimum of 1 is met, which leaves the 1.5 s
    // total limit to end the transfer.
    Client.ReadTimeout = 1000;
    Client.MinimumRate = c.MinimumRate;
    Client.TransferTimeout = c.TransferTimeout;
    Client.MaxBytes = c.MaxBytes;
    // Saving to a file and reading into memory must both stop for the same reason. Each pass
    // connects afresh and disconnects afterwards.
    for (bool toMemory : {false, true}) {
      Client.Connect();
      Client.ChangeDir("/pub/lists/radio");
      try {
        if (toMemory)
          Client.Get(c.Source);
        else
          Client.Get(c.Source, "SunFlowNoaa.txt", true);
        ADD_FAILURE() << "no exception";
      } catch (const ENetError& e) {
        EXPECT_NE(e.Message.find(c.Reason), std::string::npos) << e.Message;
        // Whether a cap is set decides which one of the two exception types must match.
        EXPECT_EQ(c.MaxBytes != 0, dynamic_cast<const EReplyTooLarge*>(&e) != nullptr);
        EXPECT_EQ(c.MaxBytes == 0, dynamic_cast<const ESocketError*>(&e) != nullptr);
      }
      Client.Disconnect();
    }
    EXPECT_EQ(Work.read("SunFlowNoaa.txt"), old);
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"SunFlowNoaa.txt"});
  }
  // Within the limits the file arrives into memory byte for byte.
  Client.MaxBytes = static_cast<Int64>(kList.size());
  Client.Connect();
  Client.ChangeDir("/pub/lists/radio");
  EXPECT_EQ(Client.Get("rad.txt"), kList);
}

// With overwrite false, the existing file stops Get before any RETR is sent. A request to resume
// is then refused as an FTP error, here for a local file that does not exist.
TEST_F(FTPClientTest, NoOverwriteLeavesAnExistingFileAlone) {
  Work.write("SunFlowNoaa.txt", "mine");
  Client.Connect();
  Client.ChangeDir("/pub/lists/radio");
  EXPECT_THROW(Client.Get("rad.txt", "SunFlowNoaa.txt", false), EFCreateError);
  EXPECT_EQ(Work.read("SunFlowNoaa.txt"), "mine");
  EXPECT_FALSE(Sent("RETR rad.txt"));
  EXPECT_THROW(Client.Get("rad.txt", "other.txt", true, /*Resume=*/true), EFTPError);
}

// A refused CWD leaves CurrentDir at its initial empty value. A second client with wrong
// credentials gets EFTPError and is left disconnected, and the same object then connects with the
// right password.
TEST_F(FTPClientTest, RefusalsByTheServerAreFTPErrors) {
  Client.Connect();
  EXPECT_THROW(Client.ChangeDir("/pub/no/such/folder"), EFTPError);
  EXPECT_EQ(Client.CurrentDir(), "");

  TFTPClient other(nullptr);
  other.Host = "127.0.0.1";
  other.Port = Server.Port();
  other.Username = "observer";
  other.Password = "wrong";
  EXPECT_THROW(other.Connect(), EFTPError);
  EXPECT_FALSE(other.Connected());
  other.Password = "right";
  other.Connect();
  EXPECT_TRUE(other.Connected());
}

// Without Connect, both calls throw EFTPError, and Get creates no local file first.
TEST_F(FTPClientTest, CommandsNeedAConnection) {
  EXPECT_THROW(Client.ChangeDir("/pub"), EFTPError);
  EXPECT_THROW(Client.Get("rad.txt", "x.txt"), EFTPError);
  EXPECT_TRUE(LocalFiles().empty());
}

TEST(FTPClientFailures, RefusedConnectionIsASocketError) {
  testsupport::TempDir dir;
  TFTPClient client(nullptr);
  client.Host = "127.0.0.1";
  client.Port = ClosedPort();
  // The port from ClosedPort is expected to refuse the connection. That must surface as an
  // ESocketError with a non-empty message and leave the client disconnected.
  try {
    client.Connect();
    ADD_FAILURE() << "no exception";
  } catch (const ESocketError& e) {
    EXPECT_FALSE(e.Message.empty());
  }
  EXPECT_FALSE(client.Connected());
}

// A server that never finishes its greeting: connection limit, and the message says the limit
// and whether the server said anything at all. The read limit is many times longer, so the
// message shows which limit ended the wait; a wait that never ends is left to the test
// runner's timeout.
TEST(FTPClientFailures, SilentServerTimesOut) {
  TTestServer silent("silent_server.py");
  TTricklingGreeter trickling;
  // The # in each Reason is replaced by the server's address, because ports are known only at run
  // time.
  const struct {
    const char* Name;
    int Port;
    const char* Reason;  // after "ftp://127.0.0.1:port/"
  } cases[] = {
      {"never greets", silent.Port(), "Read timed out: no answer from # within 1 s"},
      {"greeting trickles in", trickling.Port(),
       "the server is too slow: # answered but did not complete the connection within 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFTPClient client(nullptr);
    client.Host = "127.0.0.1";
    client.Port = c.Port;
    client.ConnectTimeout = 1000;
    client.ReadTimeout = 60000;
    std::string message;
    // If Connect returned without raising ESocketError, message would stay empty and the equality
    // check would fail.
    const long long ms = MillisecondsOf([&] {
      try {
        client.Connect();
      } catch (const ESocketError& e) {
        message = e.Message;
      }
    });
    std::string expected = c.Reason;
    expected.replace(expected.find('#'), 1, "ftp://127.0.0.1:" + std::to_string(c.Port) + "/");
    EXPECT_EQ(message, expected);
    // The 900 ms floor leaves timing slack below the 1000 ms limit and still shows that the client
    // waited out the connection limit instead of failing early.
    EXPECT_GE(ms, 900) << "the connection limit was waited";
  }
}

// Properties are set by name from typed values: text, an integer, and the identifier False for a
// boolean. An unknown name returns false, and ConnectTimeout, which is never set, keeps the
// NetConfig default.
TEST(FTPClientDescription, TakesItsProperties) {
  TFTPClient client(nullptr);
  TPropValue s;
  s.kind = TPropValue::Kind::String;
  TPropValue i;
  i.kind = TPropValue::Kind::Integer;
  TPropValue b;
  b.kind = TPropValue::Kind::Ident;
  b.s = "False";
  s.s = "ftp.example.org";
  EXPECT_TRUE(client.SetDescribedProperty("Host", s));
  i.i = 2121;
  EXPECT_TRUE(client.SetDescribedProperty("Port", i));
  s.s = "someone";
  EXPECT_TRUE(client.SetDescribedProperty("Username", s));
  s.s = "secret";
  EXPECT_TRUE(client.SetDescribedProperty("Password", s));
  EXPECT_TRUE(client.SetDescribedProperty("Passive", b));
  EXPECT_FALSE(client.SetDescribedProperty("TransferMode", b));
  EXPECT_EQ(client.Host, "ftp.example.org");
  EXPECT_EQ(client.Port, 2121);
  EXPECT_EQ(client.Username, "someone");
  EXPECT_EQ(client.Password, "secret");
  EXPECT_FALSE(client.Passive);
  EXPECT_EQ(client.ConnectTimeout, NetConfig().ConnectTimeoutMs);
}
