// The web proxy that the station's own configuration names for a plain-HTTP
// URL: on POSIX the http_proxy and no_proxy environment variables, as the
// common HTTP clients read them; on Windows the current user's Internet
// settings (an automatic configuration script, or a proxy server with its list
// of exceptions; not the automatic detection), read through WinHTTP.
//
// The forms of those settings are read by the functions below the first; they
// are the same on every system, so that both systems' forms can be tried
// anywhere. Every text is the agent's Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace korvane::platform {

// The proxy that the station's own configuration names for the plain-HTTP
// URL `url` ("http://host[:port]/path"): "host:port" (or what the
// configuration writes, a scheme such as "http://" taken away, a trailing "/"
// too), or empty for a direct connection. Never raises; waits at most
// `timeoutMs` (a Windows automatic configuration script may have to be
// fetched). On Windows, a script that cannot be fetched or run in time
// leaves the proxy server of the settings, if one is set, as on the system's
// own clients.
std::string SystemProxyFor(const std::string& url, int timeoutMs);

// The address of a proxy as a setting writes it: blanks around it, a scheme
// ("http://") before it and anything from the "/" after its host (a trailing
// "/") taken away. "http://proxy:3128/" gives "proxy:3128".
std::string ProxyAddress(std::string_view value);

// True when the value of a no_proxy variable excludes the host of `url`:
// entries separated by ",", blanks around them ignored; "*" excludes every
// host; an entry excludes the host it names and every name ending with "."
// and the entry (a leading "." of the entry is ignored), letter case aside;
// the port of an entry (":8080") is ignored; an IP address is excluded by
// the same address only, compared as text, an IPv6 one with or without its
// brackets.
bool NoProxyExcludes(std::string_view noProxy, std::string_view url);

// True when a Windows list of proxy exceptions excludes the host of `url`:
// entries separated by ";" or blanks, each a host name or address in which
// "*" stands for any run of characters, letter case aside, matched against the
// host alone or the host and its port ("host:80"; a scheme "http://" before the
// entry is ignored); "<local>" excludes the host names without a "." (not an IP
// address). The loopback host (localhost, 127.x.x.x, ::1) is excluded too,
// as the system's own clients do, unless the list holds "<-loopback>".
bool BypassListExcludes(std::string_view bypass, std::string_view url);

// The proxy of a Windows proxy list for plain HTTP: the list is a single
// "host:port", or entries per scheme ("http=host:port;https=host:port"), or
// several of either, separated by ";" or blanks. An "http=" entry is taken
// when there is one, else the first entry for every scheme (without "=");
// none (only other schemes' entries, or an empty list) means a direct
// connection. The result is read by ProxyAddress.
std::string HttpProxyFromList(std::string_view list);

// What a proxy server set by hand gives for `url`: HttpProxyFromList(list),
// unless BypassListExcludes(bypass, url).
std::string ManualProxyFor(std::string_view list, std::string_view bypass, std::string_view url);

}  // namespace korvane::platform
