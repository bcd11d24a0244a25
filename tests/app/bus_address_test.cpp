/*
 * Checks the reading, writing and probing of D-Bus addresses that name a local Unix socket. A
 * table drives ParseLocalSocket, where nullopt stands for a refusal, and Format is held against
 * fixed text and then against ParseLocalSocket in a round trip. AnswersAsThisUser runs against
 * real sockets: a Server listens from its construction on, serve() starts a thread for one
 * connection, and the probe then acts as its client. Both received() and the destructor join that
 * thread, so they return only after a client has come and hung up. The last test forks instead,
 * because a thread cannot stand in for a peer with another user id.
 */
#include "bus_address.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

namespace bus_address {

// Stands outside the unnamed namespace, beside the type, so that googletest finds it by
// argument-dependent lookup and a failed comparison shows the address instead of raw bytes.
void PrintTo(const LocalSocket& socket, std::ostream* os) { *os << Format(socket); }

namespace {

using namespace std::string_view_literals;
using Kind = LocalSocket::Kind;

// 32 hex digits, the same ones as in the address literals below; the guid_short and guid_long rows
// have 31 and 33.
constexpr char kGuid[] = "6844bd78a44e98aa30d969d26b3a65fe";

struct Reading {
    const char* label;
    // Only a view: the text must live as long as the registered parameters, so an address built at
    // run time needs a named constant and cannot be a temporary.
    std::string_view address;
    // The expected result; nullopt means that the address must be refused.
    std::optional<LocalSocket> socket;
};

// Names the row by its label in the test listing; some addresses hold a NUL or bytes that are not
// ASCII.
void PrintTo(const Reading& reading, std::ostream* os) { *os << reading.label; }

class ParseLocalSocketReading : public testing::TestWithParam<Reading> {};

// Compares whole optionals, so one assertion covers a refusal as well as the kind, the decoded
// name and the guid.
TEST_P(ParseLocalSocketReading, KeepsOnlyALocalSocket) {
    const Reading& r = GetParam();
    EXPECT_EQ(ParseLocalSocket(r.address), r.socket);
}

// 1 + 98 = 99 bytes, the longest path accepted; kPathTooLong has 100. An abstract name may have
// 98, one less, which makes 99 again with the NUL byte that precedes it in the socket address. The
// constants build on each other, so they must stay in this order: within a file, initialisation
// follows the order of definition.
const std::string kLongestPath = "/" + std::string(98, 'p');
const std::string kLongestAbstract(98, 'a');
const std::string kPathTooLong = kLongestPath + "p";
const std::string kAbstractTooLong = kLongestAbstract + "a";
// These four exist as named strings because Reading::address does not own its text.
const std::string kAtLongestPath = "unix:path=" + kLongestPath;
const std::string kAtPathTooLong = "unix:path=" + kPathTooLong;
const std::string kAtLongestAbstract = "unix:abstract=" + kLongestAbstract;
const std::string kAtAbstractTooLong = "unix:abstract=" + kAbstractTooLong;

// The labels become parts of the test names, so each must be unique and hold only letters, digits
// and underscores. The raw_nul row needs its sv suffix: without it the view would end at the NUL,
// leaving the good address unix:path=/a.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ParseLocalSocketReading,
    testing::Values(
        // What at-spi-bus-launcher announces, with and without a runtime directory.
        Reading{"launcher_path", "unix:path=/run/user/1000/at-spi/bus_0,guid=6844bd78a44e98aa30d969d26b3a65fe",
                LocalSocket{Kind::kPath, "/run/user/1000/at-spi/bus_0", kGuid}},
        Reading{"launcher_abstract", "unix:abstract=/tmp/dbus-fXh3ZQ6y2u,guid=6844bd78a44e98aa30d969d26b3a65fe",
                LocalSocket{Kind::kAbstract, "/tmp/dbus-fXh3ZQ6y2u", kGuid}},
        Reading{"no_guid", "unix:path=/run/user/1000/bus", LocalSocket{Kind::kPath, "/run/user/1000/bus", ""}},
        Reading{"guid_first", "unix:guid=6844BD78A44E98AA30D969D26B3A65FE,abstract=bus",
                LocalSocket{Kind::kAbstract, "bus", "6844BD78A44E98AA30D969D26B3A65FE"}},
        Reading{"escapes_decoded", "unix:path=/tmp/a%20b%2cc%3Bd%2fe", LocalSocket{Kind::kPath, "/tmp/a b,c;d/e", ""}},
        Reading{"escaped_high_byte", "unix:abstract=%c3%a9", LocalSocket{Kind::kAbstract, "\xc3\xa9", ""}},
        Reading{"backslash_and_star_stand", "unix:path=/a\\b*c", LocalSocket{Kind::kPath, "/a\\b*c", ""}},
        Reading{"longest_path", kAtLongestPath, LocalSocket{Kind::kPath, kLongestPath, ""}},
        Reading{"longest_abstract", kAtLongestAbstract, LocalSocket{Kind::kAbstract, kLongestAbstract, ""}},

        // Other transports: each runs a program, starts a bus or reaches the network.
        Reading{"unixexec", "unixexec:path=/usr/bin/touch,argv1=/tmp/PWNED", std::nullopt},
        Reading{"autolaunch", "autolaunch:", std::nullopt},
        Reading{"autolaunch_scope", "autolaunch:scope=*user", std::nullopt},
        Reading{"tcp", "tcp:host=localhost,port=4000", std::nullopt},
        Reading{"nonce_tcp", "nonce-tcp:host=localhost,port=4000,noncefile=/tmp/n", std::nullopt},
        Reading{"launchd", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", std::nullopt},
        Reading{"systemd", "systemd:", std::nullopt},
        Reading{"disabled", "disabled:", std::nullopt},
        Reading{"transport_upper_case", "UNIX:path=/a", std::nullopt},
        Reading{"leading_blank", " unix:path=/a", std::nullopt},
        Reading{"no_transport", "path=/a", std::nullopt},
        Reading{"empty", "", std::nullopt},
        // Several addresses: libdbus would try the next when one fails.
        Reading{"list", "unix:path=/a;unixexec:path=/bin/sh", std::nullopt},
        Reading{"list_of_two_sockets", "unix:path=/a;unix:path=/b", std::nullopt},
        Reading{"trailing_semicolon", "unix:path=/a;", std::nullopt},
        // Keys of a server's address, or none that a client reads.
        Reading{"tmpdir", "unix:tmpdir=/tmp", std::nullopt},
        Reading{"dir", "unix:dir=/tmp", std::nullopt},
        Reading{"runtime", "unix:runtime=yes", std::nullopt},
        Reading{"other_key", "unix:path=/a,argv1=x", std::nullopt},
        Reading{"no_socket", "unix:guid=6844bd78a44e98aa30d969d26b3a65fe", std::nullopt},
        Reading{"no_keys", "unix:", std::nullopt},
        Reading{"key_twice", "unix:path=/a,path=/b", std::nullopt},
        Reading{"path_and_abstract", "unix:path=/a,abstract=b", std::nullopt},
        Reading{"guid_twice", "unix:path=/a,guid=6844bd78a44e98aa30d969d26b3a65fe,guid=6844bd78a44e98aa30d969d26b3a65fe",
                std::nullopt},
        Reading{"key_without_value", "unix:path", std::nullopt},
        Reading{"empty_path", "unix:path=", std::nullopt},
        Reading{"empty_guid", "unix:path=/a,guid=", std::nullopt},
        Reading{"trailing_comma", "unix:path=/a,", std::nullopt},
        Reading{"leading_comma", "unix:,path=/a", std::nullopt},
        Reading{"relative_path", "unix:path=bus", std::nullopt},
        Reading{"path_too_long", kAtPathTooLong, std::nullopt},
        Reading{"abstract_too_long", kAtAbstractTooLong, std::nullopt},
        // Bytes that libdbus wants escaped, and broken escapes.
        Reading{"blank", "unix:path=/a b", std::nullopt},
        Reading{"equals_in_value", "unix:path=/a=b", std::nullopt},
        Reading{"colon_in_value", "unix:path=/a:b", std::nullopt},
        Reading{"raw_high_byte", "unix:path=/\xc3\xa9", std::nullopt},
        Reading{"raw_nul", "unix:path=/a\0b"sv, std::nullopt},
        Reading{"escaped_nul", "unix:path=/a%00b", std::nullopt},
        Reading{"lone_percent", "unix:path=/a%", std::nullopt},
        Reading{"half_escape", "unix:path=/a%2", std::nullopt},
        Reading{"escape_not_hex", "unix:path=/a%zz", std::nullopt},
        Reading{"guid_short", "unix:path=/a,guid=6844bd78a44e98aa30d969d26b3a65f", std::nullopt},
        Reading{"guid_long", "unix:path=/a,guid=6844bd78a44e98aa30d969d26b3a65fe0", std::nullopt},
        Reading{"guid_not_hex", "unix:path=/a,guid=6844bd78a44e98aa30d969d26b3a65fg", std::nullopt}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.label); });

TEST(Format, EscapesAllButThePlainBytes) {
    // Escapes come out in lower-case hex, and the percent sign is itself escaped, as %25, or
    // reading back would take it for the start of an escape.
    EXPECT_EQ(Format({Kind::kPath, "/tmp/a b,c;d=e%f:g", kGuid}),
              "unix:path=/tmp/a%20b%2cc%3bd%3de%25f%3ag,guid=6844bd78a44e98aa30d969d26b3a65fe");
    // An empty guid leaves out the whole guid key, since the parser refuses a key with an empty
    // value.
    EXPECT_EQ(Format({Kind::kAbstract, "/tmp/dbus-Ab_9.x", ""}), "unix:abstract=/tmp/dbus-Ab_9.x");
}

TEST(Format, ReadsBackAsTheSameSocketForAnyName) {
    // The fixed seed makes a failure repeat with the same standard library.
    std::mt19937 random(20270103);
    // Starts at 1 because a NUL is refused even when escaped.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<std::size_t> length(1, kLongestAbstract.size());
    for (int n = 0; n < 2000; ++n) {
        const Kind kind = n % 2 ? Kind::kAbstract : Kind::kPath;
        // A path starts with its slash; either fits in the shorter limit.
        std::string name(kind == Kind::kPath ? 1 : 0, '/');
        for (std::size_t i = length(random); i > 0; --i) name.push_back(static_cast<char>(byte(random)));
        // A path drawn with length 98 has 99 bytes with its slash and is cut to 98. The limit is
        // on decoded bytes: 98 bytes that all need escaping take 294 characters in the address and
        // must still read back.
        name.resize(std::min(name.size(), kLongestAbstract.size()));
        // With n % 2 for the kind and n % 3 for the guid, every six rounds cover both kinds with
        // and without a guid.
        const LocalSocket socket{kind, name, n % 3 ? kGuid : ""};
        const std::string address = Format(socket);
        ASSERT_EQ(ParseLocalSocket(address), socket) << address;
    }
}

// A server on a socket of the test's, in an abstract name or at a path in a
// directory of its own that goes with it.
class Server {
public:
    // Once this returns the socket is bound and listening, so a client can connect even before
    // serve(). Failures abort because googletest's fatal assertions cannot be used in a
    // constructor.
    explicit Server(Kind kind) {
        socket_.kind = kind;
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) std::abort();
        if (kind == Kind::kPath) {
            // A socket's path must fit sun_path, and the address check takes
            // at most 99 bytes: a deep TMPDIR (a package build's) gives way
            // to /tmp.
            std::filesystem::path base = std::filesystem::temp_directory_path();
            // The suffix has 19 bytes, so a base of 80 still fits (80 + 19 = 99) and one of 81
            // gives way.
            if (base.native().size() + std::string_view("/ccv-bus-XXXXXX/bus").size() > 99) base = "/tmp";
            std::string directory = (base / "ccv-bus-XXXXXX").string();
            // mkdtemp writes the chosen letters over the X's in place, hence the mutable string.
            if (!::mkdtemp(directory.data())) std::abort();
            directory_ = directory;
            socket_.name = directory + "/bus";
        } else {
            // Abstract names have no directory to keep them apart: the process id separates test
            // programs that run at once, the counter the servers within one.
            socket_.name = "ccv-bus-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count_);
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name begins after a NUL in sun_path[0], which the zeroed address already
        // holds.
        const std::size_t offset = kind == Kind::kAbstract ? 1 : 0;
        // The >= keeps a byte free for the NUL that ends a path.
        if (offset + socket_.name.size() >= sizeof address.sun_path) std::abort();
        std::memcpy(address.sun_path + offset, socket_.name.data(), socket_.name.size());
        // Every byte within the length belongs to an abstract name, trailing NULs too, so passing
        // sizeof address would bind another name. With sun_path at offset 2, a path of 23 bytes
        // gives 2 + 0 + 23 + 1 = 26, and an abstract name of 17 gives 2 + 1 + 17 = 20.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket_.name.size() +
                                                   (kind == Kind::kPath ? 1 : 0));
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4) != 0) {
            std::abort();
        }
    }
    // The thread keeps `this` and the destructor closes the descriptor, so a server must stay the
    // one object it was built as.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() {
        // Joined before the listener is closed, because the thread may still use it. After serve()
        // this waits until some client has connected, so a test that calls serve() must also make
        // a connection.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        // Takes the socket file along with whatever a test has put beside it.
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    const LocalSocket& socket() const { return socket_; }
    const std::string& directory() const { return directory_; }
    int listener() const { return listener_; }

    // Takes one connection, reads what the client sends up to the line's end
    // and answers it with `answer` (nothing if nullopt), then waits for the
    // client to hang up; an empty answer hangs up at once.
    void serve(std::optional<std::string> answer) {
        // The answer is captured by copy, as the thread outlives this call. Assigning to a thread
        // that is still joinable ends the program, so serve() may not be called again before
        // received() has joined the first.
        thread_ = std::thread([this, answer] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            char buffer[256];
            // Searches all that has arrived, so a line end split between two reads is still found.
            while (received_.find("\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                received_.append(buffer, static_cast<std::size_t>(got));
            }
            if (answer && answer->empty()) {
                ::close(client);
                return;
            }
            // MSG_NOSIGNAL, because a client that has already given up would otherwise raise
            // SIGPIPE and kill the test program.
            if (answer) ::send(client, answer->data(), answer->size(), MSG_NOSIGNAL);
            // Holds the connection open until the client closes it, so that a missing or wrong
            // answer is not mistaken for a hang-up.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        });
    }

    // What the client sent; once the client is done with it.
    const std::string& received() {
        // The join also makes the thread's writes to received_ visible here. It works once per
        // serve(): joining a second time throws.
        thread_.join();
        return received_;
    }

private:
    static inline std::atomic<int> count_{0};
    LocalSocket socket_{};
    std::string directory_;
    int listener_ = -1;
    std::thread thread_;
    std::string received_;
};

// Silent servers cost about this much time per case, while good ones must answer within it, even
// on a loaded machine.
constexpr std::chrono::milliseconds kPatience{300};

TEST(AnswersAsThisUser, ServerOfOursThatAnswersOk) {
    for (const Kind kind : {Kind::kPath, Kind::kAbstract}) {
        SCOPED_TRACE(kind == Kind::kPath ? "path" : "abstract");
        Server server(kind);
        server.serve(std::string("OK ") + kGuid + "\r\n");
        EXPECT_TRUE(AnswersAsThisUser(server.socket(), kPatience));
        // libdbus's first words, with this user's id in hex-coded decimal.
        std::string uid_hex;
        // The ASCII code of a decimal digit d is 0x3d, so user 1000 becomes 31303030.
        for (const char digit : std::to_string(::geteuid())) {
            uid_hex += '3';
            uid_hex += digit;
        }
        // The leading NUL is added as a string of its own, since a literal converted to
        // std::string would end there.
        EXPECT_EQ(server.received(), std::string(1, '\0') + "AUTH EXTERNAL " + uid_hex + "\r\n");
    }
}

TEST(AnswersAsThisUser, NoAnswerOrTheWrongOneIsNoBus) {
    // Unlike nullopt, which keeps the connection open in silence, the empty answer closes it. The
    // last case begins like an OK but never completes a line.
    const struct {
        const char* label;
        std::optional<std::string> answer;
    } cases[] = {
        {"never answers", std::nullopt},
        {"rejects", "REJECTED EXTERNAL DBUS_COOKIE_SHA1\r\n"},
        {"answers garbage", "HTTP/1.1 400 Bad Request\r\n"},
        {"hangs up", ""},
        {"talks without end of line", std::string(600, 'O')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case, as serve() takes a single connection.
        Server server(Kind::kAbstract);
        server.serve(c.answer);
        EXPECT_FALSE(AnswersAsThisUser(server.socket(), kPatience));
    }
}

TEST(AnswersAsThisUser, ServerThatNeverAcceptsIsNoBusOnceThePatienceIsOver) {
    // The kernel takes the connection into the backlog: connect and the
    // peer's credentials succeed, and only the wait for an answer can end it.
    Server server(Kind::kAbstract);
    // serve() is not called, so the destructor has no thread to wait for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AnswersAsThisUser(server.socket(), kPatience));
    // Far more than the patience, far less than never: a bound, not a timing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(AnswersAsThisUser, NoServerIsNoBus) {
    EXPECT_FALSE(AnswersAsThisUser({Kind::kAbstract, "ccv-bus-test-nobody-listens", ""}, kPatience));
    EXPECT_FALSE(AnswersAsThisUser({Kind::kPath, "/nonexistent/ccv/bus", ""}, kPatience));
}

TEST(AnswersAsThisUser, NameThatNoSocketAddressHoldsIsNoBus) {
    // Names that ParseLocalSocket never gives, too long for sun_path: refused,
    // not copied past its end.
    std::string long_path(200, 'p');
    // Keeps the path absolute, so that its length is the only thing wrong with it.
    long_path.front() = '/';
    EXPECT_FALSE(AnswersAsThisUser({Kind::kPath, long_path, ""}, kPatience));
    EXPECT_FALSE(AnswersAsThisUser({Kind::kAbstract, std::string(200, 'a'), ""}, kPatience));
}

TEST(AnswersAsThisUser, PathThatIsNoSocketFileIsNoBus) {
    // A link to a good socket: its owner is the link's target's, not the
    // file's that the address names.
    Server server(Kind::kPath);
    // This serves one connection only. Had either probe below connected through the link, that
    // connection would be used up and the final check would get no answer, so its success also
    // shows that they were refused before reaching the server.
    server.serve(std::string("OK ") + kGuid + "\r\n");
    const std::string link = server.directory() + "/link";
    ASSERT_EQ(::symlink(server.socket().name.c_str(), link.c_str()), 0);
    EXPECT_FALSE(AnswersAsThisUser({Kind::kPath, link, ""}, kPatience));
    // A plain file created by this user: the owner is right and only the file type is wrong.
    const std::string file = server.directory() + "/file";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    EXPECT_FALSE(AnswersAsThisUser({Kind::kPath, file, ""}, kPatience));
    // Let the server's wait end.
    EXPECT_TRUE(AnswersAsThisUser(server.socket(), kPatience));
}

TEST(AnswersAsThisUser, ServerOfAnotherUserIsNoBusThoughItAnswers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a server as the user nobody";
    // Built before the fork, so that both processes use the parent's id and hence the same name.
    const std::string name = "ccv-bus-test-nobody-" + std::to_string(::getpid());
    // Tells the parent when the child listens. Without it the probe could come too early and
    // return false for want of a server, and the test would pass without checking the user.
    int ready_pipe[2];
    ASSERT_EQ(::pipe(ready_pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0) {
            ::_exit(3);
        }
        const char ready = 1;
        if (::write(ready_pipe[1], &ready, 1) != 1) ::_exit(4);
        // Answers as a bus would, so that only the peer's user tells it apart.
        const int client = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        if (::recv(client, buffer, sizeof buffer, 0) > 0) {
            const std::string answer = std::string("OK ") + kGuid + "\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        // Stays connected until the client hangs up. The child leaves through _exit in every case,
        // so it never runs the parent's remaining tests or exit handlers.
        while (::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready_pipe[1]);
    char ready = 0;
    // The parent has closed its own write end, so if the child dies early this read returns 0 at
    // once instead of blocking.
    const bool listens = ::read(ready_pipe[0], &ready, 1) == 1;
    ::close(ready_pipe[0]);
    if (!listens) {
        ::waitpid(child, nullptr, 0);
        FAIL() << "the server as nobody did not start";
    }
    // EXPECT rather than ASSERT, so that a failure still goes on to kill and reap the child, which
    // may be waiting in accept or recv.
    EXPECT_FALSE(AnswersAsThisUser({Kind::kAbstract, name, ""}, kPatience));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace bus_address
