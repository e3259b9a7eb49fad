#include "InternetProbe.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>

#include "CurlSession.h"
#include "NetConfig.h"

namespace {

struct TProbeTarget {
  String Host;  // without the brackets of an IPv6 address
  String Port;  // decimal, 1 to 65535
};

// Letters of other scripts (UTF-8, looked up in their international form) as well as ASCII.
bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsIPv6Char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

bool ParseTarget(const String& URL, TProbeTarget& T) {
  const size_t sep = URL.find("://");
  if (sep == String::npos) return false;
  String scheme = URL.substr(0, sep);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "http")
    T.Port = "80";
  else if (scheme == "https")
    T.Port = "443";
  else
    return false;

  const size_t start = sep + 3;
  const size_t end = URL.find_first_of("/?#", start);
  const String authority = URL.substr(start, end == String::npos ? String::npos : end - start);
  // The probe sends no credentials; an address that carries them is a mistake, and
  // "name@host" is also the classic way to make one host look like another.
  if (authority.find('@') != String::npos) return false;

  String portText;
  bool hasPort = false;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == String::npos) return false;
    T.Host = authority.substr(1, close - 1);
    if (T.Host.empty() || !std::all_of(T.Host.begin(), T.Host.end(), IsIPv6Char)) return false;
    const String rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    T.Host = authority.substr(0, colon);
    if (colon != String::npos) {
      hasPort = true;
      portText = authority.substr(colon + 1);
    }
    if (T.Host.empty() || !std::all_of(T.Host.begin(), T.Host.end(), IsHostNameChar)) return false;
  }
  if (hasPort) {
    if (portText.empty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    const int port = std::stoi(portText);
    if (port < 1 || port > 65535) return false;
    T.Port = std::to_string(port);
  }
  return true;
}

// The state of one probe, for libcurl's callbacks.
struct TProbe {
  netdetail::TCurlSession* Session = nullptr;
  int ConnectAttempts = 0;      // sockets libcurl opened for a connection
  bool ProxyTlsPassed = false;  // an HTTPS proxy's own handshake was let through
  bool ReachedHost = false;     // the connection came up to where TLS would begin
};

// libcurl opens a socket for each connection it tries; the probe only counts them, to tell a
// wait for the name lookup from one for the connection.
curl_socket_t OnOpenSocket(void* User, curlsocktype, curl_sockaddr* Address) {
  static_cast<TProbe*>(User)->ConnectAttempts++;
  return ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

// libcurl sets up TLS once the connection to the host is made (through the proxy's tunnel):
// the probe has what it came for and stops there, before anything is sent. An HTTPS proxy's
// own handshake comes first and goes ahead.
CURLcode OnTlsSetUp(CURL*, void*, void* User) {
  auto* probe = static_cast<TProbe*>(User);
  const TProxyChoice& proxy = probe->Session->Proxy();
  if (proxy.Used() && proxy.Secure && !probe->ProxyTlsPassed) {
    probe->ProxyTlsPassed = true;
    return CURLE_OK;
  }
  probe->ReachedHost = true;
  return CURLE_ABORTED_BY_CALLBACK;
}

// How the transfer that ended with Result went.
void Classify(CURLcode Result, const TProbe& Probe, CURL* Handle, TProbeResult& R) {
  using netdetail::GetInfo;
  if (Result == CURLE_OK || (Result == CURLE_ABORTED_BY_CALLBACK && Probe.ReachedHost)) {
    R.End = TProbeEnd::Connected;
    return;
  }
  long tunnel = 0;
  GetInfo(Handle, CURLINFO_HTTP_CONNECTCODE, &tunnel);
  if (tunnel >= 300) {
    R.ProxyAnswer = Probe.Session->TunnelStatusLine();
    if (R.ProxyAnswer.empty()) R.ProxyAnswer = "status " + std::to_string(tunnel);
    R.End = tunnel == 407 ? TProbeEnd::ProxyWantsPassword : TProbeEnd::ProxyRefused;
    return;
  }
  const bool proxy = R.Proxy.Used();
  switch (Result) {
    case CURLE_COULDNT_RESOLVE_PROXY: R.End = TProbeEnd::ProxyNotFound; return;
    case CURLE_COULDNT_RESOLVE_HOST: R.End = TProbeEnd::NotFound; return;
    case CURLE_COULDNT_CONNECT:
      R.End = proxy ? TProbeEnd::ProxyUnreachable : TProbeEnd::Unreachable;
      return;
    case CURLE_PROXY:
      R.ProxyAnswer = R.Detail;
      R.End = TProbeEnd::ProxyRefused;
      return;
    case CURLE_OPERATION_TIMEDOUT:
      R.End = Probe.ConnectAttempts == 0 ? TProbeEnd::LookupTimedOut : TProbeEnd::ConnectTimedOut;
      return;
    default: R.End = TProbeEnd::Failed; return;
  }
}

}  // namespace

TProbeResult ProbeConnection(const String& URL, int TimeoutMs) {
  if (TimeoutMs <= 0 || TimeoutMs > 5000) TimeoutMs = 5000;
  TProbeResult result;
  result.LimitMs = TimeoutMs;
  try {
    TProbeTarget target;
    if (!ParseTarget(URL, target)) return result;
    result.Host = netdetail::UrlHost(target.Host) + ":" + target.Port;
    using netdetail::SetOption;
    netdetail::TCurlSession session;
    CURL* c = session.Handle();
    TProbe probe;
    probe.Session = &session;
    SetOption(c, CURLOPT_URL, URL.c_str());
    SetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(c, CURLOPT_CONNECT_ONLY, 1L);
    SetOption(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    SetOption(c, CURLOPT_OPENSOCKETDATA, &probe);
    session.SetLimits({TimeoutMs, TimeoutMs, 1, TimeoutMs, 0});
    session.SetTLS(netdetail::TTLSFloor::TLS1_2, NetConfig().CAFile);
    if (SetOption(c, CURLOPT_SSL_CTX_FUNCTION, OnTlsSetUp) == CURLE_OK) {
      SetOption(c, CURLOPT_SSL_CTX_DATA, &probe);
    } else {
      // A TLS library that takes no such callback: the handshake is made, and the server's
      // certificate is not looked at.
      SetOption(c, CURLOPT_SSL_VERIFYPEER, 0L);
      SetOption(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    const CURLcode rc = session.Run();
    result.Proxy = session.Proxy();
    result.Detail = session.ErrorText(rc);
    Classify(rc, probe, c, result);
  } catch (...) {
    // No libcurl, no memory: nothing could be tried.
    result.End = TProbeEnd::Failed;
  }
  return result;
}

String ProbeFailureReason(const TProbeResult& R) {
  const String proxy = R.Proxy.Used() ? ProxyName(R.Proxy) : String();
  switch (R.End) {
    case TProbeEnd::Connected: return String();
    case TProbeEnd::NotAnAddress: return "the probe address is no http or https address";
    case TProbeEnd::NotFound: return "the name of " + R.Host + " was not found";
    case TProbeEnd::Unreachable: return R.Host + " cannot be reached";
    case TProbeEnd::LookupTimedOut:
      return "no address for " + R.Host + " within " + netdetail::SecondsText(R.LimitMs);
    case TProbeEnd::ConnectTimedOut:
      return (proxy.empty() ? R.Host : proxy) + " did not answer within " + netdetail::SecondsText(R.LimitMs);
    case TProbeEnd::ProxyNotFound: return "the name of " + proxy + " was not found";
    case TProbeEnd::ProxyUnreachable: return proxy + " cannot be reached";
    case TProbeEnd::ProxyRefused: {
      // "HTTP/1.1 403 Forbidden" told as "403 Forbidden".
      const String& answer = R.ProxyAnswer;
      const size_t space = answer.rfind("HTTP/", 0) == 0 ? answer.find(' ') : String::npos;
      return proxy + " refused: " + (space == String::npos ? answer : answer.substr(space + 1));
    }
    case TProbeEnd::ProxyWantsPassword: return proxy + " wants a password";
    case TProbeEnd::Failed: break;
  }
  return R.Detail.empty() ? String("the network library failed") : R.Detail + (proxy.empty() ? String() : " (through " + proxy + ")");
}

bool InternetCheckConnection(const String& URL, int TimeoutMs) {
  return ProbeConnection(URL, TimeoutMs).End == TProbeEnd::Connected;
}

bool InternetCheckConnection() { return ProbeConnection().End == TProbeEnd::Connected; }

TProbeResult ProbeConnection() {
  return ProbeConnection(NetConfig().ProbeURL, NetConfig().ProbeTimeoutMs);
}
