#pragma once
// The start-up check "is the network there?".

#include "ProxyChoice.h"
#include "System.h"

// Makes the connection a download of URL would make, and closes it again: no TLS handshake,
// no request to the server, nothing of the server's looked at. The transfer library makes it,
// with the very settings the downloads have, so the probe goes where a download goes: through
// the proxy the environment names for URL (with the credentials the proxy's address carries),
// unless no_proxy excludes the host; an international host name in its international form.
// Through an HTTP proxy an https address is reached by the proxy's tunnel, which the probe
// asks for as a download does; an http address is reached by the proxy itself (a download
// then hands its request to the proxy). True when the connection came up within TimeoutMs;
// false otherwise, never an exception, never longer than the timeout plus a little, name
// lookup included. The timeout is capped at 5 s (zero or less means 5 s) so that start-up
// cannot stall.
//
// URL is "http://" or "https://" (either case) followed by a host name, an IPv4 address or an
// IPv6 address in brackets, and optionally ":port" (1 to 65535; else 80 for http, 443 for
// https); a path, query or fragment after it is ignored. A host name may hold letters of any
// script (UTF-8). Any other scheme, an empty or malformed host or port, and user information
// ("user@host") give false without a lookup.
bool InternetCheckConnection(const String& URL, int TimeoutMs = 5000);

// How a probe ended: what it found, or which limit ended its wait, as the HTTP and FTP clients
// name the limit that ended a request.
enum class TProbeEnd {
  Connected,           // the connection came up
  NotAnAddress,        // the URL is none the probe takes; nothing was looked up
  NotFound,            // the name lookup gave no address
  Unreachable,         // every address refused the connection or the system gave up on it
  LookupTimedOut,      // the probe's time limit ended the wait for the name lookup
  ConnectTimedOut,     // the probe's time limit ended the wait for the connection
  ProxyNotFound,       // the proxy's name gave no address
  ProxyUnreachable,    // the proxy refused the connection or the system gave up on it
  ProxyRefused,        // the proxy refused the way to the host (ProxyAnswer says how)
  ProxyWantsPassword,  // the proxy asked for credentials, or refused those given (407)
  Failed               // another failure on the way (Detail says which)
};
struct TProbeResult {
  TProbeEnd End = TProbeEnd::NotAnAddress;
  int LimitMs = 0;     // the time limit the probe kept: the one asked for, within 1 ms ... 5 s
  String Host;         // "host:port" of the URL ("[v6]:port"); empty for NotAnAddress
  TProxyChoice Proxy;  // the proxy the probe went through; none when it went directly
  String ProxyAnswer;  // the proxy's refusal: its status line, or the transfer library's words
  String Detail;       // the transfer library's words for a failure
};
// InternetCheckConnection, telling how the probe ended (Connected where it gives true).
TProbeResult ProbeConnection(const String& URL, int TimeoutMs = 5000);

// Why a probe failed, in a few words for one line ("the proxy proxy.lan:3128 (set in
// https_proxy) wants a password"); empty for a probe that connected.
String ProbeFailureReason(const TProbeResult& Result);

// The same for the configured probe address and timeout.
bool InternetCheckConnection();
TProbeResult ProbeConnection();
