#pragma once
// The start-up check "is the network there?".

#include "System.h"

// Opens a TCP connection to URL's host and port and closes it again: no TLS handshake, no
// request, nothing sent. Where the environment names a proxy for URL (ProxyChoice.h: the
// proxy the downloads take), the probe goes that way instead: it connects to the proxy and,
// with an HTTP proxy, asks it for a tunnel to URL's host and port (a CONNECT request, closed
// once answered), and counts the answer 2xx as connected; nothing else is sent.
// True when the connection came up within TimeoutMs; false otherwise,
// never an exception, never longer than the timeout plus a little, name lookup included. The
// timeout is capped at 5 s (zero or less means 5 s) so that start-up cannot stall.
//
// URL is "http://" or "https://" (either case) followed by a host name, an IPv4 address or an
// IPv6 address in brackets, and optionally ":port" (1 to 65535; else 80 for http, 443 for
// https); a path, query or fragment after it is ignored. A host name may hold letters of any
// script (UTF-8), looked up in their international (IDNA) form. Any other scheme, an empty or
// malformed host or port, and user information ("user@host") give false without a lookup.
bool InternetCheckConnection(const String& URL, int TimeoutMs = 5000);

// How a probe ended: what it found, or which limit ended its wait, as the HTTP and FTP clients
// name the limit that ended a request.
enum class TProbeEnd {
  Connected,       // the connection came up
  NotAnAddress,    // the URL is none the probe takes; nothing was looked up
  NotFound,        // the name lookup gave no address
  Unreachable,     // every address refused the connection or the system gave up on it
  LookupTimedOut,  // the probe's time limit ended the wait for the name lookup
  ConnectTimedOut  // the probe's time limit ended the wait for the connection
};
struct TProbeResult {
  TProbeEnd End = TProbeEnd::NotAnAddress;
  int LimitMs = 0;  // the time limit the probe kept: the one asked for, within 1 ms ... 5 s
};
// InternetCheckConnection, telling how the probe ended (Connected where it gives true).
TProbeResult ProbeConnection(const String& URL, int TimeoutMs = 5000);

// The same for the configured probe address and timeout.
bool InternetCheckConnection();
