/*
 * Turns the transfer library's one-line debug statement of an environment proxy into a
 * TProxyChoice, and formats that choice for messages; AddressOf reduces the proxy's text to
 * "host[:port]" so that no credentials reach a message.
 */
#include "ProxyChoice.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr const char kStatement[] = "Uses proxy env variable ";
constexpr const char kEquals[] = " == '";

// "host[:port]" of a proxy's text "[scheme://][user[:password]@]host[:port][/...]": what a
// message may show of it (credentials never).
String AddressOf(const String& Value) {
  size_t from = Value.find("://");
  from = from == String::npos ? 0 : from + 3;
  const size_t end = Value.find_first_of("/?#", from);
  String authority = Value.substr(from, end == String::npos ? String::npos : end - from);
  // rfind keeps only what follows the last '@', so "u:p@x@h:3128" gives "h:3128".
  if (const size_t at = authority.rfind('@'); at != String::npos) authority.erase(0, at + 1);
  // "host:" (an empty port) is shown as "host".
  if (!authority.empty() && authority.back() == ':') authority.pop_back();
  return authority;
}

}  // namespace

bool ReadProxyStatement(const char* Text, size_t Size, TProxyChoice& Out) {
  const size_t prefix = sizeof kStatement - 1;
  if (Text == nullptr || Size < prefix || std::memcmp(Text, kStatement, prefix) != 0) return false;
  String line(Text + prefix, Size - prefix);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t equals = line.find(kEquals);
  if (equals == String::npos || equals == 0 || line.back() != '\'') return false;
  // The same words state the exclusion list it read (no_proxy), which names no proxy.
  const String variable = line.substr(0, equals);
  if (strcasecmp(variable.c_str(), "no_proxy") == 0) return false;
  Out.Variable = variable;
  const size_t from = equals + sizeof kEquals - 1;
  const String value = line.substr(from, line.size() - 1 - from);
  Out.Address = AddressOf(value);
  Out.Secure = value.size() >= 8 && strncasecmp(value.c_str(), "https://", 8) == 0;
  return true;
}

String ProxyName(const TProxyChoice& Proxy) {
  return "the proxy " + Proxy.Address + " (set in " + Proxy.Variable + ")";
}
