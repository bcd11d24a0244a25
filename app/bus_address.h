// The accessibility bus that the X display announces, taken only in the one
// form that at-spi2-core's bus launcher announces it: a local socket of this
// user's that answers. Standard C++ and POSIX only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bus_address {

// A local stream socket of D-Bus: a file's path or a name in Linux's
// abstract namespace, and the server's guid if the address names one.
struct LocalSocket {
    enum class Kind { kPath, kAbstract };
    Kind kind;
    std::string name;  // unescaped; never empty, never holds a NUL
    std::string guid;  // 32 hex digits, or empty
    friend bool operator==(const LocalSocket&, const LocalSocket&) = default;
};

// Reads one D-Bus address as libdbus reads it (its %-escapes included) and
// keeps it only if it is "unix:path=" an absolute path or "unix:abstract="
// a name, short enough for a socket address, with at most a "guid=" beside:
// no list of addresses, no other transport, no other key, no key twice.
std::optional<LocalSocket> ParseLocalSocket(std::string_view address);

// The socket as a D-Bus address, every byte but letters, digits and "-_/."
// escaped: what is handed on is what was checked.
std::string Format(const LocalSocket& socket);

// Whether the server of the socket runs as this process's user (the socket
// file's owner, then the peer's credentials) and answers the first step of
// D-Bus's authentication within `patience`.
bool AnswersAsThisUser(const LocalSocket& socket, std::chrono::milliseconds patience);

}  // namespace bus_address
