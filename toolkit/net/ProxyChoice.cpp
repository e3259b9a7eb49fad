#include "ProxyChoice.h"

#include "SysUtils.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The host of "scheme://[user@]host[:port]/...", without the brackets of an IPv6 address and
// without a trailing dot.
String HostOfUrl(const String& URL, size_t From) {
  const size_t end = URL.find_first_of("/?#", From);
  String authority = URL.substr(From, end == String::npos ? String::npos : end - From);
  if (const size_t at = authority.rfind('@'); at != String::npos) authority.erase(0, at + 1);
  String host;
  if (!authority.empty() && authority.front() == '[')
    host = authority.substr(1, authority.find(']') - 1);
  else
    host = authority.substr(0, authority.find(':'));
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

// An address of either family as its bytes (4 or 16), or none.
bool AddressBytes(const String& Text, unsigned char (&Bytes)[16], int& Length) {
  if (inet_pton(AF_INET, Text.c_str(), Bytes) == 1) {
    Length = 4;
    return true;
  }
  if (inet_pton(AF_INET6, Text.c_str(), Bytes) == 1) {
    Length = 16;
    return true;
  }
  return false;
}

// Whether the address Host lies in Token ("address" or "address/bits").
bool AddressMatches(const String& Host, const String& Token) {
  unsigned char host[16], net[16];
  int hostLength = 0, netLength = 0;
  if (!AddressBytes(Host, host, hostLength)) return false;
  const size_t slash = Token.find('/');
  String address = Token.substr(0, slash);
  if (!address.empty() && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  if (!AddressBytes(address, net, netLength) || netLength != hostLength) return false;
  int bits = hostLength * 8;
  if (slash != String::npos) {
    const String count = Token.substr(slash + 1);
    if (count.empty() || count.size() > 3 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    bits = std::stoi(count);
    if (bits > hostLength * 8) return false;
  }
  for (int i = 0; i < bits; ++i) {
    const int mask = 0x80 >> (i % 8);
    if ((host[i / 8] & mask) != (net[i / 8] & mask)) return false;
  }
  return true;
}

bool Excluded(const String& Host) {
  const char* list = std::getenv("no_proxy");
  if (!list || !*list) list = std::getenv("NO_PROXY");
  if (!list || !*list || Host.empty()) return false;
  const String all = list;
  const String host = LowerCase(Host);
  unsigned char bytes[16];
  int length = 0;
  const bool isAddress = AddressBytes(host, bytes, length);
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find_first_of(", \t", at);
    String token = all.substr(at, end == String::npos ? String::npos : end - at);
    at = end == String::npos ? all.size() : end + 1;
    if (token.empty()) continue;
    if (token == "*") return true;
    if (isAddress) {
      if (AddressMatches(host, token)) return true;
      continue;
    }
    token = LowerCase(token);
    if (token.front() == '.') token.erase(0, 1);
    if (!token.empty() && token.back() == '.') token.pop_back();
    if (token.empty()) continue;
    if (token == host) return true;
    if (token.size() < host.size() && host.compare(host.size() - token.size(), token.size(), token) == 0 &&
        host[host.size() - token.size() - 1] == '.')
      return true;
  }
  return false;
}

// The variable that names the proxy for Scheme: the first one set, or none.
const char* ProxyVariable(const String& Scheme, String& Name) {
  Name = Scheme + "_proxy";
  if (const char* v = std::getenv(Name.c_str())) return v;
  if (Scheme != "http") {
    Name = UpperCase(Scheme) + "_PROXY";
    if (const char* v = std::getenv(Name.c_str())) return v;
  }
  for (const char* n : {"all_proxy", "ALL_PROXY"}) {
    Name = n;
    if (const char* v = std::getenv(n)) return v;
  }
  Name.clear();
  return nullptr;
}

}  // namespace

TProxyChoice ProxyFor(const String& URL) {
  TProxyChoice choice;
  const size_t sep = URL.find("://");
  if (sep == String::npos) return choice;
  const String scheme = LowerCase(URL.substr(0, sep));
  String variable;
  const char* value = ProxyVariable(scheme, variable);
  if (!value || !*value || Excluded(HostOfUrl(URL, sep + 3))) return choice;

  String text = value;
  String kind = "http";
  String rest = text;
  if (const size_t s = text.find("://"); s != String::npos) {
    kind = LowerCase(text.substr(0, s));
    rest = text.substr(s + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != String::npos) {
    rest.erase(0, at + 1);
    text = kind + "://" + rest;  // the credentials stay out of every message
  }
  if (kind.rfind("socks", 0) == 0)
    choice.Kind = TProxyKind::Socks;
  else if (kind == "https")
    choice.Kind = TProxyKind::Https;
  else
    choice.Kind = TProxyKind::Http;
  String port;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    choice.Host = rest.substr(1, close == String::npos ? String::npos : close - 1);
    if (close != String::npos && close + 1 < rest.size() && rest[close + 1] == ':')
      port = rest.substr(close + 2);
  } else {
    const size_t colon = rest.find(':');
    choice.Host = rest.substr(0, colon);
    if (colon != String::npos) port = rest.substr(colon + 1);
  }
  if (port.empty()) port = choice.Kind == TProxyKind::Https ? "443" : "1080";
  choice.Port = port;
  choice.Variable = variable;
  choice.Text = text;
  return choice;
}

String ProxyName(const TProxyChoice& Proxy) {
  const String host = Proxy.Host.find(':') != String::npos ? "[" + Proxy.Host + "]" : Proxy.Host;
  return "the proxy " + host + ":" + Proxy.Port + " (set in " + Proxy.Variable + ")";
}
