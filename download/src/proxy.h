#pragma once
#include <curl/curl.h>

#include <functional>
#include <string>

namespace dravlin {

// How one run reaches its server: decided once for the task's address and set on every request,
// so that libcurl never reads the environment again for a host a redirect leads to.
struct ProxyChoice {
    bool fromSystem = false;  // the system's setting decided, not the environment
    // The proxy in curl's form ("http://host:port"), or "" for direct.
    std::string address;
};

// The host and port of an address, as a proxy's bypass list is matched against them.
struct AddressParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets for IPv6
    int port = 0;        // the scheme's default when the address names none
};
bool SplitAddress(const std::string &url, AddressParts &parts);

// The proxy that a WinHTTP proxy list ("host:port", "http=a:1;https=b:2", "http://a:1 b:2") gives
// for a scheme, in curl's form with its port spelt out ("http://a:80"), or "" for none. An entry for
// the scheme wins over one for every scheme; the first of several wins.
std::string ProxyForScheme(const std::string &proxyList, const std::string &scheme);

// Whether a WinHTTP bypass list ("<local>;*.corp.example;10.*;https://host:8443") names the address.
// <local> names every host without a dot. Entries are separated by ';', ',' or white space.
bool Bypassed(const std::string &bypassList, const AddressParts &address);

// The system's proxy for url from its proxy list and bypass list: "" for direct.
std::string ChooseProxy(const std::string &url, const std::string &proxyList, const std::string &bypassList);

// The environment's proxy for a scheme, read as libcurl reads it: <scheme>_proxy, then
// <SCHEME>_PROXY (not for http), then all_proxy and ALL_PROXY; "" if none is set. read returns ""
// for an unset variable.
std::string EnvironmentProxy(const std::string &scheme, const std::function<std::string(const char *)> &read);

// Whether a no_proxy list ("localhost,.corp.example, 10.0.0.1", "*" for all) names host, as curl
// reads it: an entry names itself and every name below it; a leading dot changes nothing.
bool NoProxyNames(const std::string &noProxy, const std::string &host);

// Whether a proxy address carries credentials ("http://user:secret@host:port").
bool HasCredentials(const std::string &proxy);

// Decides for the task's address at the start of a run. May block while the system resolves a
// configuration script or detects one on the network.
ProxyChoice ResolveProxy(const std::string &url);

// Sets the proxy and its authentication on a request.
void ApplyProxy(CURL *easy, const ProxyChoice &choice);

#ifdef _WIN32
// The system's proxy for url as WinHTTP resolves it (the user's settings, else the machine's):
// "" for direct. Defined in proxy_windows.cpp.
std::string SystemProxy(const std::string &url);
#endif

}  // namespace dravlin
