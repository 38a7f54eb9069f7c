#include <gtest/gtest.h>

#include <map>
#include <string>

#include "proxy.h"

using dravlin::ChooseProxy;
using dravlin::EnvironmentProxy;
using dravlin::HasCredentials;
using dravlin::ProxyForScheme;

TEST(SystemProxyList, GivesTheSchemesProxyInCurlsFormWithWinHttpsDefaultPort) {
    EXPECT_EQ("http://proxy.corp:8080", ProxyForScheme("proxy.corp:8080", "https"));
    EXPECT_EQ("http://b:2", ProxyForScheme("http=a:1;https=b:2", "https"));
    EXPECT_EQ("http://a:1", ProxyForScheme("http=a:1;https=b:2", "http"));
    EXPECT_EQ("http://B:2", ProxyForScheme("HTTP=a:1 HTTPS=B:2", "https"));
    EXPECT_EQ("", ProxyForScheme("http=a:1", "https"));
    // An entry for the scheme wins wherever it stands; an entry curl cannot use is passed over.
    EXPECT_EQ("http://s:3", ProxyForScheme("c:3128;socks=k:1080;https=s:3", "https"));
    EXPECT_EQ("http://c:3128", ProxyForScheme("socks=k:1080 ftp://f:21 c:3128", "https"));
    EXPECT_EQ("http://a:80", ProxyForScheme("a", "http"));  // curl alone would try 1080
    EXPECT_EQ("https://sec.corp:443", ProxyForScheme("https://sec.corp/", "http"));
    EXPECT_EQ("http://[fd00::1]:3128", ProxyForScheme("[fd00::1]:3128", "https"));
    EXPECT_EQ("", ProxyForScheme("a:port", "http"));
    EXPECT_EQ("", ProxyForScheme(" ; ", "http"));
}

TEST(SystemProxyList, BypassListSendsNamedHostsDirect) {
    const std::string via = "http://p:1";
    auto choose = [](const char *url, const char *bypass) { return ChooseProxy(url, "p:1", bypass); };
    // <local>: a host without a dot, whatever credentials or port the address carries.
    EXPECT_EQ("", choose("https://intranet/x.img", "<local>"));
    EXPECT_EQ("", choose("https://u:p@intranet:8443/x.img", "<local>"));
    EXPECT_EQ(via, choose("https://cdn.example.com/x.img", "<local>"));
    EXPECT_EQ(via, choose("https://intranet/x.img", "<-loopback>"));
    // Wildcards, without case, against the whole host.
    EXPECT_EQ("", choose("https://FILES.Corp.Example/x", "*.corp.example"));
    EXPECT_EQ(via, choose("https://corp.example/x", "*.corp.example"));
    EXPECT_EQ(via, choose("https://files.corp.example.net/x", "*.corp.example"));
    EXPECT_EQ("", choose("http://10.1.2.3/x", "10.*"));
    EXPECT_EQ(via, choose("http://110.1.2.3/x", "10.*"));
    // An entry's scheme and port must match too; the address's port defaults to its scheme's.
    EXPECT_EQ("", choose("https://mirror.corp:8443/x", "https://mirror.corp:8443"));
    EXPECT_EQ(via, choose("http://mirror.corp:8443/x", "https://mirror.corp:8443"));
    EXPECT_EQ(via, choose("https://mirror.corp/x", "mirror.corp:8443"));
    EXPECT_EQ("", choose("https://mirror.corp/x", "mirror.corp:443"));
    // Entries separated by ';', ',' and white space alike.
    EXPECT_EQ("", choose("https://c.d/x", "a.b, <local> ;c.d"));
    EXPECT_EQ("", choose("https://[::1]:8443/x", "[::1]"));
    EXPECT_EQ(via, choose("https://[::2]:8443/x", "[::1]"));
    EXPECT_EQ("", choose("not an address", ""));
}

TEST(EnvironmentProxy, ReadAsCurlReadsIt) {
    std::map<std::string, std::string> variables;
    auto read = [&](const char *name) {
        auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    };
    EXPECT_EQ("", EnvironmentProxy("https", read));
    variables = {{"HTTPS_PROXY", "upper:1"}, {"all_proxy", "all:1"}};
    EXPECT_EQ("upper:1", EnvironmentProxy("https", read));
    variables["https_proxy"] = "lower:1";
    EXPECT_EQ("lower:1", EnvironmentProxy("https", read));
    // HTTP_PROXY in capitals is never read, so all_proxy decides for http.
    variables = {{"HTTP_PROXY", "cgi:1"}, {"ALL_PROXY", "all:2"}};
    EXPECT_EQ("all:2", EnvironmentProxy("http", read));
    variables["http_proxy"] = "plain:1";
    EXPECT_EQ("plain:1", EnvironmentProxy("http", read));
    EXPECT_EQ("all:2", EnvironmentProxy("https", read));

    EXPECT_TRUE(HasCredentials("http://user:secret@proxy:3128"));
    EXPECT_TRUE(HasCredentials("user@proxy:3128"));
    EXPECT_FALSE(HasCredentials("http://proxy:3128/at@path"));
    EXPECT_FALSE(HasCredentials("proxy:3128"));
}
