#pragma once
// Private to the network clients: one libcurl easy handle with the settings every request
// shares (time limits, size cap, TLS floor and certificate checks, no signals), and the
// translation of libcurl's failures into the toolkit's exceptions. Not for use outside this
// folder.

#include <exception>

#include "CurlLibrary.h"
#include "NetErrors.h"
#include "ProxyChoice.h"

namespace netdetail {

// Minimum TLS version a client accepts; nothing below 1.2 is offered at all.
enum class TTLSFloor { TLS1_2, TLS1_3 };

// What one request may take. A time of zero or less counts as 1 ms: every request is bounded.
struct TTransferLimits {
  // Connection phase: TCP, TLS handshake, FTP greeting and login.
  int ConnectMs = 0;
  // After that the request is abandoned when less than MinimumRate bytes a second arrive for
  // ReadMs (whole seconds, rounded up), silence included.
  int ReadMs = 0;
  int MinimumRate = 1;
  // The whole request, however fast the data come.
  int TotalMs = 0;
  // The most body bytes a request may bring; 0: any number.
  Int64 MaxBytes = 0;
};

// The limits a client's fields give (ConnectTimeout, ReadTimeout, MinimumRate,
// TransferTimeout, MaxBytes).
template <class TClient>
TTransferLimits LimitsOf(const TClient& Client) {
  return {Client.ConnectTimeout, Client.ReadTimeout, Client.MinimumRate, Client.TransferTimeout,
          Client.MaxBytes};
}

// The handle is made by the first Handle() (which loads libcurl when no session did yet), so
// a client that never transfers anything costs nothing.
class TCurlSession {
public:
  TCurlSession() = default;
  ~TCurlSession();
  TCurlSession(const TCurlSession&) = delete;
  TCurlSession& operator=(const TCurlSession&) = delete;

  // Raises ENetError when libcurl cannot be loaded, EOutOfMemory when it gives no handle.
  CURL* Handle() {
    if (!FCurl) Init();
    return FCurl;
  }
  // Drops the handle and its open connections (an FTP server gets its QUIT); the next request
  // starts afresh.
  void Close();

  void SetLimits(const TTransferLimits& Limits);
  // Certificates are always verified, against the system's store and, when given, the CA
  // certificates in CAFile.
  void SetTLS(TTLSFloor Floor, const String& CAFile);

  // Runs the request set up on the handle. A failure raises the matching exception; an
  // exception a callback stored with Keep() is raised in its place. Through a proxy the
  // message names it: a proxy that cannot be found or reached, the proxy's own refusal with
  // its status line (a tunnel refused, a password asked for), and a time-out; a status the
  // proxy relays from the server (its reply carries "Via") is the server's.
  void Perform();
  // Runs the request and returns libcurl's result without raising (a kept exception is
  // dropped): for a caller that tells the outcome itself.
  CURLcode Run();
  // libcurl's words for the last request's Result (empty for CURLE_OK).
  String ErrorText(CURLcode Result) const;

  // What the last request learnt on its way, from libcurl: the proxy it took from the
  // environment (none when it went directly), the proxy's answer to the request for a tunnel
  // (its status line; empty when none was asked for), and the status line of the last reply
  // and whether a proxy relayed it (the reply carries "Via").
  const TProxyChoice& Proxy() const { return FProxy; }
  CURLcode LastResult() const { return FLastResult; }
  const String& TunnelStatusLine() const { return FTunnelStatusLine; }
  const String& StatusLine() const { return FStatusLine; }
  bool Relayed() const { return FRelayed; }
  // The last request went to an HTTP proxy itself (an http or ftp address through it, not a
  // tunnel or SOCKS): its reply is the proxy's, its own or relayed from the server.
  bool AskedProxy() const { return FAskedProxy; }

  // For callbacks, which must not throw through libcurl: keeps the exception and tells
  // libcurl to stop by the callback's return value.
  void Keep(std::exception_ptr E) {
    if (!FPending) FPending = E;
  }

  // For the write callbacks, before they take Count more body bytes: false once the body
  // would pass MaxBytes, with EReplyTooLarge kept, so that the callback stops the transfer.
  bool Admit(size_t Count);

private:
  void Init();
  String TimeoutMessage(const String& Detail, const String& Where) const;
  [[noreturn]] void ThrowFailure(CURLcode Result);
  static int OnDebug(CURL* Handle, curl_infotype Type, char* Data, size_t Size, void* Self);
  void Note(curl_infotype Type, const char* Data, size_t Size);
  CURL* FCurl = nullptr;
  char FErrorText[CURL_ERROR_SIZE] = {};
  std::exception_ptr FPending;
  TTransferLimits FLimits;
  Int64 FBodyBytes = 0;  // of the current request
  String FDefaultCAFile;
  TProxyChoice FProxy;
  String FTunnelStatusLine, FStatusLine;
  bool FAskingForTunnel = false, FAskedProxy = false, FRelayed = false;
  CURLcode FLastResult = CURLE_OK;
};

// A limit in milliseconds as seconds, exactly: "15 s", "1.5 s", "0.25 s".
String SecondsText(int Ms);

// Percent-encodes a path segment (everything but unreserved characters).
String EscapeSegment(const String& S);
// "host" or "[v6]" as a URL authority needs it.
String UrlHost(const String& Host);

}  // namespace netdetail
