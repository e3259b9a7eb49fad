#pragma once
// Which proxy a request goes through: the one the transfer library takes from the environment,
// by its rules, so that the start-up probe goes the way the downloads go and a failure can name
// the proxy that failed.
//
// For a URL of scheme S (lower case) the proxy is the first of these variables that is set:
// "S_proxy", then (for S other than http, whose upper-case form a web server's environment can
// set) "S_PROXY", then "all_proxy" and "ALL_PROXY". A variable that is set but empty stops the
// search: no proxy. The URL's host is excluded by "no_proxy" (else "NO_PROXY"): a list separated
// by commas or blanks of "*" (every host), host names (a name matches itself and every name
// below it; a leading dot is no part of the name; letter case does not count) and IP addresses
// (an IPv4 or IPv6 address with an optional "/bits" prefix length).
// The proxy's text is "[scheme://][user[:password]@]host[:port][/...]"; without a scheme it is
// an HTTP proxy, without a port it is on 1080 (443 for an "https://" proxy).

#include "System.h"

enum class TProxyKind { None, Http, Https, Socks };

struct TProxyChoice {
  TProxyKind Kind = TProxyKind::None;
  String Variable;  // the environment variable it came from
  String Text;      // the variable's value as it stands, for messages (credentials left out)
  String Host;      // without the brackets of an IPv6 address
  String Port;      // decimal
};

// The proxy for URL ("scheme://host[:port]/..."): Kind None for a direct connection (no proxy
// set, the host excluded, or a URL without a scheme).
TProxyChoice ProxyFor(const String& URL);

// "the proxy host:port (set in https_proxy)", for messages.
String ProxyName(const TProxyChoice& Proxy);
