#pragma once
// Which proxy a transfer went through, as the transfer library said when it chose it. The
// library alone decides the way to a host (its proxy variables, no_proxy, international
// names, credentials): nothing here decides it again. With its debug text on, the library
// states the proxy it took from the environment in one line ("Uses proxy env variable
// https_proxy == 'http://user:pw@host:3128'"); a transfer without that line went without a
// proxy from the environment. (It states the no_proxy list it read in the same words; that
// line names no proxy.)

#include "System.h"

struct TProxyChoice {
  String Variable;  // the environment variable the library took it from; empty: no proxy
  String Address;   // "host[:port]" as the variable writes it, scheme and credentials left out
  bool Secure = false;  // an HTTPS proxy ("https://"): the connection to it is a TLS one
  bool Used() const { return !Variable.empty(); }
};

// Reads one piece of the library's debug text (Size bytes, not terminated): true, with the
// proxy in Out, when it is the library's statement of a proxy taken from the environment.
bool ReadProxyStatement(const char* Text, size_t Size, TProxyChoice& Out);

// "the proxy host:port (set in https_proxy)", for messages.
String ProxyName(const TProxyChoice& Proxy);
