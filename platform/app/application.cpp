/*
 * Supplies an engine's application services: opening links, network reachability, pause reports
 * and a few checked settings. OpenURL sends an address through UrlRefusal, which gives a reason or
 * nothing, and in launch mode starts a child process that stays in children_ until ReapChildren
 * collects it. Reachability comes from an override or from a briefly cached scan of the network
 * interfaces. Setters log a bad value and carry on instead of failing. The static initialiser at
 * the end installs the factory that builds an Application and ties its pause listener to the
 * engine.
 */
#include "platform/app/application.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// POSIX leaves this declaration to the program. Launch passes it on so the handler runs with the
// same environment as this process.
extern char** environ;

namespace hl {

namespace {

// Folds ASCII letters only, so comparisons do not vary with the locale as std::tolower would.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters an address may carry unescaped.
bool IsUrlChar(char c) {
  if (IsAlnum(c)) return true;
  // Brackets pass here because IPv6 hosts need them; UrlRefusal turns them away elsewhere. Double
  // quotes, backslashes and angle brackets are not in the set and so are refused.
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// For log lines: the address as one printable line, cut to a readable length.
std::string Shown(std::string_view url) {
  constexpr size_t kShown = 120;
  std::string out;
  for (size_t i = 0; i < url.size() && i < kShown; ++i) {
    // Read as unsigned so that bytes from 0x80 up compare as large values and get escaped, even
    // where char is signed.
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c >= 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (url.size() > kShown) out += "...";
  return out;
}

// Gives the reason a web address's host and port are refused, or nothing when they pass. An empty
// port at the end means none was given, since a colon with nothing after it has already returned.
std::optional<std::string> HostRefusal(std::string_view authority) {
  if (authority.find('@') != std::string_view::npos)
    return "it names a user before the host";  // "https://bank.com@evil.example" tricks
  std::string_view host = authority, port;
  // A bracketed IPv6 address is handled first because its own colons would be taken for the port
  // separator: [a::b]:80 splits into host a::b and port 80.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return "its IP address is not closed with ']'";
    host = authority.substr(1, close - 1);
    if (host.empty()) return "it has no host";
    for (char c : host)
      if (!IsHex(c) && c != ':' && c != '.') return "its IP address is not valid";
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return "its host is not valid";
      port = rest.substr(1);
      if (port.empty()) return "its port is empty";
    }
  } else {
    // Splits at the first colon; a second one lands in the port, where the digit check refuses it.
    size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return "its port is empty";
    }
    if (host.empty()) return "it has no host";
    for (char c : host)
      if (!IsAlnum(c) && c != '-' && c != '.') return "its host is not valid";
    if (host.front() == '.' || host.front() == '-') return "its host is not valid";
  }
  if (!port.empty()) {
    // Five digits hold the value to 99999 at most, so the sum below cannot overflow before the
    // range check.
    if (port.size() > 5) return "its port is not valid";
    int value = 0;
    for (char c : port) {
      if (!IsDigit(c)) return "its port is not valid";
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return "its port is not valid";
  }
  return std::nullopt;
}

// Some mail clients honour any header a mailto query names ("attach=" a local file, say): only
// the recipients, the subject and the body may be given.
std::optional<std::string> MailQueryRefusal(std::string_view rest) {
  size_t q = rest.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = rest.substr(q + 1);
  // The fragment is cut off so that its text is not read as field names. Without a '#', find gives
  // npos and substr keeps the whole query.
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view field = query.substr(0, amp);
    // A field without '=' is all name. An empty field between two ampersands has an empty name and
    // is refused, while a single trailing ampersand just ends the loop.
    std::string_view name = field.substr(0, field.find('='));
    bool allowed = false;
    for (std::string_view ok : {"to", "cc", "bcc", "subject", "body"})
      allowed = allowed || EqualsNoCase(name, ok);
    if (!allowed) {
      // Escapes in a field name could spell any header; only the plain names are known.
      return fmt::format(
          "its mail query names the field \"{}\" (only to, cc, bcc, subject and body are allowed)",
          name.substr(0, 40));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool HasPrefix(const char* name, std::string_view prefix) {
  // substr stops at the end of a short name, so a name shorter than the prefix compares unequal.
  return std::string_view(name).substr(0, prefix.size()) == prefix;
}

// Link-local and unspecified addresses exist without any route to the internet.
bool IsRoutable(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    // In host byte order the first octet is the top byte on every machine, which the shifts below
    // rely on.
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    return a != 0 && (a >> 16) != 0xA9FE && (a >> 24) != 127;  // 169.254/16, 127/8
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_LINKLOCAL(&a)) return false;
    return true;
  }
  // getifaddrs can also list link-level entries, which carry no IP address and do not count.
  return false;
}

}  // namespace

const char* ToString(NetworkReachability r) {
  using R = NetworkReachability;
  switch (r) {
    case R::NotReachable:
      return "NotReachable";
    case R::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case R::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  // Reached only if r holds a value outside the enumerators.
  return "NotReachable";
}

// Accepts the names ToString gives, in either case, so its output parses back to the same value,
// and then a few short forms. Other text gives nothing rather than a default.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text) {
  using R = NetworkReachability;
  for (R r : {R::NotReachable, R::ReachableViaCarrierDataNetwork, R::ReachableViaLocalAreaNetwork})
    if (EqualsNoCase(text, ToString(r))) return r;
  if (EqualsNoCase(text, "none") || EqualsNoCase(text, "down")) return R::NotReachable;
  if (EqualsNoCase(text, "carrier")) return R::ReachableViaCarrierDataNetwork;
  if (EqualsNoCase(text, "lan") || EqualsNoCase(text, "up")) return R::ReachableViaLocalAreaNetwork;
  return std::nullopt;
}

// Every character is checked before the address is split, so the later steps and their messages
// deal with printable ASCII only.
std::optional<std::string> UrlRefusal(std::string_view url) {
  if (url.empty()) return "it is empty";
  if (url.size() > kMaxUrlLength) return fmt::format("it is longer than {} characters", kMaxUrlLength);
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7f) return "it contains a control character";
    if (c == ' ') return "it contains a space";
    if (c >= 0x80) return "it contains a non-ASCII character (percent-encode it)";
    if (!IsUrlChar(static_cast<char>(c)))
      return fmt::format("it contains the character '{}'", static_cast<char>(c));
    // The length test comes first to keep the two look-ahead reads in range: in a 10-character
    // address a '%' at index 8 has one character after it, and 8 + 2 >= 10 refuses it.
    if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
      return "it has a '%' that does not start a two-digit hex escape";
  }
  size_t colon = url.find(':');
  // Without a colon the scheme is made empty, and the return that follows comes before colon + 1
  // could wrap round to 0.
  std::string_view scheme = url.substr(0, colon == std::string_view::npos ? 0 : colon);
  if (scheme.empty()) return "it has no scheme";
  std::string_view rest = url.substr(colon + 1);
  if (EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https")) {
    if (rest.substr(0, 2) != "//") return "it has no '//' after the scheme";
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (auto why = HostRefusal(authority)) return why;
    // Only the part after the host is kept, so the bracket check at the end does not trip over an
    // IPv6 host.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  } else if (EqualsNoCase(scheme, "mailto")) {
    if (rest.empty()) return "it has no address after \"mailto:\"";
    if (auto why = MailQueryRefusal(rest)) return why;
  } else {
    return fmt::format("the scheme \"{}\" is not allowed", scheme);
  }
  if (rest.find_first_of("[]") != std::string_view::npos) return "it has '[' or ']' outside an IP address";
  return std::nullopt;
}

Application::Application() {
#if defined(__ANDROID__) || (defined(__APPLE__) && TARGET_OS_IPHONE)
  mobile_ = true;
#else
  mobile_ = false;
#endif
}

// Collects handlers that have finished. One still running is not waited for, so it cannot hold up
// shutdown.
Application::~Application() { ReapChildren(); }

void Application::setTargetFrameRate(int fps) {
  if (fps == -1 || fps > 0) {
    targetFrameRate_ = fps;
    return;
  }
  LogWarningf("Target frame rate {} is not allowed; use -1 (platform default) or a positive rate", fps);
  // A bad rate falls back to the default, whereas setSleepTimeout and setIdentifier keep the
  // earlier value.
  targetFrameRate_ = -1;
}

NetworkReachability Application::internetReachability() const {
  if (override_) return *override_;
  auto now = std::chrono::steady_clock::now();
  // A scan serves calls for under a second: one made at 10.0 s still answers at 10.9 s and is
  // repeated at 11.0 s. The steady clock keeps this right when the wall clock is changed.
  if (!probed_ || now - probedAt_ >= std::chrono::seconds(1)) {
    probed_ = ProbeReachability();
    probedAt_ = now;
  }
  return *probed_;
}

NetworkReachability Application::ProbeReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool lan = false, carrier = false;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, which IsRoutable would dereference.
    if (!i->ifa_addr || !i->ifa_name) continue;
    unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    if (!IsRoutable(i->ifa_addr)) continue;
    // Only these name prefixes count as a carrier link; an interface with another name, a VPN
    // tunnel for instance, counts as local network.
    if (HasPrefix(i->ifa_name, "wwan") || HasPrefix(i->ifa_name, "rmnet") || HasPrefix(i->ifa_name, "ccmni"))
      carrier = true;
    else
      lan = true;
  }
  freeifaddrs(list);
  // With both kinds up, the local network wins.
  if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
  if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
  return NetworkReachability::NotReachable;
}

// True means the address passed the checks and, in launch mode, that the handler process started,
// not that it managed to show the page. Only such addresses enter openedUrls_; outside launch mode
// they are recorded without starting anything.
bool Application::OpenURL(std::string_view url) {
  if (auto why = UrlRefusal(url)) {
    LogWarningf("OpenURL refused \"{}\": {}", Shown(url), *why);
    return false;
  }
  std::string address(url);
  if (openMode_ == OpenMode::Launch && !Launch(address)) return false;
  openedUrls_.push_back(std::move(address));
  return true;
}

bool Application::Launch(const std::string& url) {
  // Clears out handlers that ended since the last call, so they do not pile up as zombie
  // processes.
  ReapChildren();
  // The address goes to the handler as a single argv element and no shell ever parses it.
  std::string program = "xdg-open";
  // argv takes pointers to writable characters, hence the local copies.
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so the message is made from rc and not from
  // errno.
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    LogWarningf("OpenURL could not start xdg-open for \"{}\": {}", Shown(url), std::strerror(rc));
    return false;
  }
  children_.push_back({pid, url});
  return true;
}

void Application::ReapChildren() {
  // Non-blocking: a handler that is still running is left to be reaped on a later call.
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    pid_t r = waitpid(children_[i].pid, &status, WNOHANG);
    // Still running, or interrupted by a signal: keep the entry. Other errors, such as the child
    // having been collected already, fall through and drop it, as asking again would not help.
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++i;
      continue;
    }
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
      LogWarningf("OpenURL: xdg-open exited with status {} for \"{}\"", WEXITSTATUS(status),
                  Shown(children_[i].url));
    // Erasing moves the next entry into slot i, so i stays where it is.
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void Application::setIdentifier(std::string id) {
  bool ok = !id.empty();
  for (char c : id)
    if (!IsAlnum(c) && c != '.' && c != '_' && c != '-') ok = false;
  if (!ok) {
    LogWarningf("Application identifier \"{}\" refused: use letters, digits, '.', '_' and '-'", Shown(id));
    return;
  }
  identifier_ = std::move(id);
}

void Application::setSleepTimeout(int seconds) {
  if (seconds == kNeverSleep || seconds == kSystemSetting || seconds > 0) {
    sleepTimeout_ = seconds;
    return;
  }
  LogWarningf("Sleep time-out {} is not allowed; use seconds above 0, -1 (never) or -2 (system)", seconds);
}

void Application::NotifyPause(bool paused) {
  if (paused == paused_) return;
  // Set before the listener runs, so a listener that reports the same state again returns at once
  // instead of recursing.
  paused_ = paused;
  // A copy, so a listener may replace itself or report again while it runs.
  if (auto listener = pauseListener_) listener(paused);
}

namespace {
// Every engine gets its application services from here (core does not include app/).
const bool kServiceInstalled = [] {
  Engine::Services().application = [](Engine& engine) {
    auto app = std::make_shared<Application>();
    app->setIdentifier(engine.options().identifier);
    // The listener keeps a reference to the engine, so the engine must outlive any pause report
    // made through this Application.
    app->setPauseListener([&engine](bool paused) { engine.NotifyPause(paused); });
    return app;
  };
  return true;
}();
}  // namespace

}  // namespace hl
