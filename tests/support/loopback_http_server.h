#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace cineshelf::test {

// One request as the loopback server received it.
struct HttpRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::string path;                            // target up to "?"
    std::string query;                           // after "?", still encoded
    std::map<std::string, std::string> headers;  // names in lower case
};

// What the loopback server answers, and how slowly. Built with Reply() and the setters below:
// Reply("{}").Status(404), Reply(bytes).StallAfter(1000, kForever).
struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json;charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;  // extra header lines
    bool sendLength = true;  // false: no Content-Length; the body ends when the connection closes
    std::chrono::milliseconds delayBeforeReply{0};  // silence before the status line
    std::size_t stallAfter = std::string::npos;     // body bytes sent before `stall`
    std::chrono::milliseconds stall{0};             // silence in the middle of the body
    std::size_t pieceSize = 0;                      // body sent in pieces of this size (0: whole)
    std::chrono::milliseconds pieceDelay{0};        // pause between pieces

    HttpReply Status(int value) const {
        auto copy = *this;
        copy.status = value;
        return copy;
    }
    HttpReply Type(std::string value) const {
        auto copy = *this;
        copy.contentType = std::move(value);
        return copy;
    }
    HttpReply Header(std::string name, std::string value) const {
        auto copy = *this;
        copy.headers.emplace_back(std::move(name), std::move(value));
        return copy;
    }
    HttpReply NoLength() const {
        auto copy = *this;
        copy.sendLength = false;
        return copy;
    }
    HttpReply DelayReply(std::chrono::milliseconds value) const {
        auto copy = *this;
        copy.delayBeforeReply = value;
        return copy;
    }
    HttpReply StallAfter(std::size_t bytes, std::chrono::milliseconds duration) const {
        auto copy = *this;
        copy.stallAfter = bytes;
        copy.stall = duration;
        return copy;
    }
    HttpReply Pieces(std::size_t size, std::chrono::milliseconds delay) const {
        auto copy = *this;
        copy.pieceSize = size;
        copy.pieceDelay = delay;
        return copy;
    }
};

inline HttpReply Reply(std::string body, int status = 200) {
    HttpReply reply;
    reply.body = std::move(body);
    reply.status = status;
    return reply;
}

// Silence long enough to outlast any test; cut short when the server goes away.
inline constexpr std::chrono::milliseconds kForever{std::chrono::hours(1)};

// A small HTTP/1.1 server on 127.0.0.1 with a port of the system's choosing, serving canned
// replies per path. Every connection gets its own thread and is closed after one reply.
// Unknown paths get 404. Destroying the server cuts every pending silence short.
class LoopbackHttpServer {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) {
            connection.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool listening() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Url(std::string_view pathAndQuery) const {
        return base() + std::string(pathAndQuery);
    }

    // The same reply to every request for `path` (shared, not copied: bodies may be large).
    void Route(const std::string& path, HttpReply reply) {
        auto shared = std::make_shared<const HttpReply>(std::move(reply));
        std::lock_guard lock(mutex_);
        routes_[path] = [shared](const HttpRequest&) { return shared; };
    }
    // A reply made for each request.
    void Route(const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        routes_[path] = [handler = std::move(handler)](const HttpRequest& request) {
            return std::make_shared<const HttpReply>(handler(request));
        };
    }

    // Every request so far, in the order they arrived.
    std::vector<HttpRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Waits until `count` requests have arrived; false when that takes longer than `limit`.
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
    }

    // Connections whose client went away before the whole reply was sent.
    int AbandonedReplies() const { return abandoned_.load(); }

  private:
    void AcceptLoop() {
        while (!Stopping()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] {
                Serve(client);
                ::close(client);
            });
        }
    }

    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Sleeps for `duration` unless the server is going away first; false then.
    bool Pause(std::chrono::milliseconds duration) {
        if (duration.count() <= 0) {
            return !Stopping();
        }
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, duration, [this] { return stopping_; });
    }

    static bool SendAll(int client, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    static std::string Reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 204:
                return "No Content";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 401:
                return "Unauthorized";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            case 503:
                return "Service Unavailable";
            default:
                return "Status";
        }
    }

    // Reads one request head; false when the client sends none or the server stops.
    bool ReadRequest(int client, HttpRequest& request) {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (Stopping() || head.size() > 65536) {
                return false;
            }
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        head.resize(head.find("\r\n\r\n"));
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const auto space1 = first.find(' ');
        const auto space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.target = first.substr(space1 + 1, space2 - space1 - 1);
        const auto question = request.target.find('?');
        request.path = request.target.substr(0, question);
        request.query = question == std::string::npos ? "" : request.target.substr(question + 1);
        while (lineEnd != std::string::npos) {
            const auto start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd - start);
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const auto valueStart = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        return true;
    }

    void Serve(int client) {
        HttpRequest request;
        if (!ReadRequest(client, request)) {
            return;
        }
        SharedHandler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            const auto found = routes_.find(request.path);
            if (found != routes_.end()) {
                handler = found->second;
            }
        }
        wake_.notify_all();
        std::shared_ptr<const HttpReply> shared;
        if (handler) {
            shared = handler(request);
        } else {
            shared = std::make_shared<const HttpReply>(Reply("no route", 404).Type("text/plain"));
        }
        const HttpReply& reply = *shared;
        if (!Pause(reply.delayBeforeReply)) {
            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                           "\r\nConnection: close\r\n";
        if (!reply.contentType.empty()) {
            head += "Content-Type: " + reply.contentType + "\r\n";
        }
        if (reply.sendLength) {
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "\r\n";
        if (!SendAll(client, head)) {
            ++abandoned_;
            return;
        }

        std::string_view body = reply.body;
        std::size_t sent = 0;
        bool stalled = false;
        while (sent < body.size()) {
            if (!stalled && sent >= reply.stallAfter) {
                stalled = true;
                if (!Pause(reply.stall)) {
                    return;
                }
            }
            std::size_t piece = body.size() - sent;
            if (reply.pieceSize > 0) {
                piece = std::min(piece, reply.pieceSize);
            }
            if (!stalled && reply.stallAfter != std::string::npos) {
                piece = std::min(piece, reply.stallAfter - sent);
            }
            if (!SendAll(client, body.substr(sent, piece))) {
                ++abandoned_;
                return;
            }
            sent += piece;
            if (sent < body.size() && !Pause(reply.pieceDelay)) {
                return;
            }
        }
        if (!stalled && reply.stallAfter != std::string::npos && !Pause(reply.stall)) {
            return;
        }
        ::shutdown(client, SHUT_WR);
        // Let the client read the end before the socket goes.
        char drain[256];
        pollfd waiting{client, POLLIN, 0};
        if (::poll(&waiting, 1, 1000) > 0) {
            (void)::recv(client, drain, sizeof drain, 0);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    using SharedHandler = std::function<std::shared_ptr<const HttpReply>(const HttpRequest&)>;
    std::map<std::string, SharedHandler> routes_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::atomic<int> abandoned_{0};
};

// A loopback port on which nothing listens: bound once by us, then released.
inline std::uint16_t ClosedLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace cineshelf::test
