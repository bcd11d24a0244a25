#include "bus_address.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace bus_address {
namespace {

// libdbus refuses longer socket names (_DBUS_MAX_SUN_PATH_LENGTH); an
// abstract name takes one byte more, the leading NUL.
constexpr std::size_t kMaxPath = 99;
constexpr std::size_t kMaxAbstractName = kMaxPath - 1;
constexpr std::size_t kGuidDigits = 32;

constexpr bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The bytes that never need escaping: letters, digits and "-_/.".
constexpr bool IsPlain(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '/' || c == '.';
}

// Those that libdbus also takes as they stand.
constexpr bool MayStandUnescaped(char c) { return IsPlain(c) || c == '\\' || c == '*'; }

// A value with its %-escapes decoded; nullopt for a byte that should have
// been escaped, a broken escape, or a NUL.
std::optional<std::string> Unescape(std::string_view value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (MayStandUnescaped(value[i])) {
            bytes += value[i];
        } else if (value[i] == '%' && i + 2 < value.size() && IsHexDigit(value[i + 1]) && IsHexDigit(value[i + 2])) {
            const char byte = static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            if (byte == '\0') return std::nullopt;
            bytes += byte;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

bool IsGuid(std::string_view guid) {
    if (guid.size() != kGuidDigits) return false;
    for (const char c : guid) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Each byte as two hex digits, as D-Bus's authentication writes data.
std::string HexOf(std::string_view bytes) {
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0xf];
    }
    return hex;
}

std::string Escape(std::string_view bytes) {
    std::string escaped;
    for (const char c : bytes) {
        if (IsPlain(c)) {
            escaped += c;
        } else {
            escaped += '%' + HexOf(std::string_view(&c, 1));
        }
    }
    return escaped;
}

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The socket's address as libdbus connects to it: an abstract name without
// a terminating NUL, a path with one.
socklen_t AddressOf(const LocalSocket& socket, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (socket.kind == LocalSocket::Kind::kAbstract) {
        std::memcpy(address.sun_path + 1, socket.name.data(), socket.name.size());
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socket.name.size());
    }
    std::memcpy(address.sun_path, socket.name.data(), socket.name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.name.size() + 1);
}

}  // namespace

std::optional<LocalSocket> ParseLocalSocket(std::string_view address) {
    constexpr std::string_view kTransport = "unix:";
    if (!address.starts_with(kTransport)) return std::nullopt;
    std::string_view pairs = address.substr(kTransport.size());
    std::optional<LocalSocket> socket;
    std::optional<std::string> guid;
    // An empty pair, as after a trailing comma, is no pair: it fails below.
    while (true) {
        const std::size_t comma = pairs.find(',');
        const std::string_view pair = pairs.substr(0, comma);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = pair.substr(0, equals);
        std::optional<std::string> value = Unescape(pair.substr(equals + 1));
        if (!value || value->empty()) return std::nullopt;
        if (key == "path" || key == "abstract") {
            if (socket) return std::nullopt;
            socket = LocalSocket{key == "path" ? LocalSocket::Kind::kPath : LocalSocket::Kind::kAbstract,
                                 std::move(*value), {}};
        } else if (key == "guid") {
            if (guid || !IsGuid(*value)) return std::nullopt;
            guid = std::move(value);
        } else {
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        pairs = pairs.substr(comma + 1);
    }
    if (!socket) return std::nullopt;
    if (socket->kind == LocalSocket::Kind::kPath) {
        if (!socket->name.starts_with('/') || socket->name.size() > kMaxPath) return std::nullopt;
    } else if (socket->name.size() > kMaxAbstractName) {
        return std::nullopt;
    }
    if (guid) socket->guid = std::move(*guid);
    return socket;
}

std::string Format(const LocalSocket& socket) {
    std::string address = socket.kind == LocalSocket::Kind::kPath ? "unix:path=" : "unix:abstract=";
    address += Escape(socket.name);
    if (!socket.guid.empty()) address += ",guid=" + socket.guid;
    return address;
}

bool AnswersAsThisUser(const LocalSocket& socket, std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    const uid_t me = ::geteuid();
    // Only what ParseLocalSocket keeps fits the socket address.
    const std::size_t longest = socket.kind == LocalSocket::Kind::kPath ? kMaxPath : kMaxAbstractName;
    if (socket.name.empty() || socket.name.size() > longest || socket.name.find('\0') != std::string::npos) {
        return false;
    }
    if (socket.kind == LocalSocket::Kind::kPath) {
        // The socket file itself, not a link to one, and ours.
        struct stat file {};
        if (::lstat(socket.name.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode) || file.st_uid != me) return false;
    }
    const Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) return false;
    sockaddr_un address{};
    const socklen_t length = AddressOf(socket, address);
    // A local connect never waits: it is made, or refused (EAGAIN when the
    // server's backlog is full, which is no prompt answer either).
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return false;
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != me) {
        return false;
    }

    // Qt connects on the main thread and waits for the server without end:
    // a server that is ours but never answers would keep the window from
    // showing, so it must answer AUTH EXTERNAL, as libdbus first asks,
    // before the deadline.
    const std::string request = std::string(1, '\0') + "AUTH EXTERNAL " + HexOf(std::to_string(me)) + "\r\n";
    if (::send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::string answer;
    while (answer.find("\r\n") == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{connection.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        char buffer[128];
        const ssize_t got = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        answer.append(buffer, static_cast<std::size_t>(got));
        // An answer line of D-Bus is short; a server that talks on is not one.
        if (answer.size() > 512) return false;
    }
    return answer.starts_with("OK ");
}

}  // namespace bus_address
