/*
 * Serves canned HTTP responses on a kernel-chosen loopback port. An acceptor thread accepts each
 * connection and starts a worker thread for it, and the worker reads the request head, logs it,
 * looks up its route and answers as that route's Delivery says. The routes, request log, open
 * sockets and worker list are all guarded by one mutex, so tests may change routes while requests
 * are in flight. Destruction stops the acceptor first, then shuts down the sockets still open so
 * blocked workers return, then joins the workers.
 */
#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests: serves byte strings by
// path, keeps a log of the requests, and can misbehave on purpose (send a
// body short and close, stop answering half way, or send a body of no
// announced length, so that only the client can stop it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/EnvGuard.h"

namespace testsupport {

// One logged request: the method and path from the request line, and the User-Agent value, empty
// when the header is absent.
struct THttpRequest {
    std::string method;
    std::string path;
    std::string userAgent;
};

class LoopbackHttpServer {
public:
    // What the server does with a path's body.
    enum class Delivery {
        Whole,             // the whole body
        ShortThenClose,    // announces the whole length, sends sentBytes, closes
        ShortThenSilence,  // announces the whole length, sends sentBytes, then nothing
        Trickle,           // one byte every half second
        WithoutLength,     // the whole body with no length announced, then closes
    };

    // The zeroed address leaves the port at 0, so bind picks a free port, and getsockname reads it
    // back for url(). noProxy_ is declared first, so it is set before the acceptor thread starts.
    LoopbackHttpServer() : noProxy_("no_proxy", "127.0.0.1,localhost") {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A throw here comes before the acceptor starts, so no joinable thread is left, and the
        // EnvGuard member still restores no_proxy.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback address");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackHttpServer() {
        // Setting stopping_ before shutting down the listener makes the failing accept4 end the
        // loop instead of retrying.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            // Shutting down sockets still open wakes workers blocked in recv or send, such as
            // ShortThenSilence's wait, so the joins below can end.
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        // The acceptor is already joined, so workers_ no longer grows during this loop.
        for (std::thread& worker : workers_) worker.join();
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Replaces any earlier route for the path. sentBytes matters only for the two Short
    // deliveries, and an empty contentType leaves out the Content-Type header.
    void serve(const std::string& path, const std::string& body, Delivery delivery = Delivery::Whole,
               std::size_t sentBytes = 0, const std::string& contentType = "") {
        std::lock_guard lock(mutex_);
        routes_[path] = {body, delivery, sentBytes, contentType};
    }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        routes_.erase(path);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy taken under the lock, so the caller can iterate it while workers keep
    // logging.
    std::vector<THttpRequest> requests() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    bool wasRequested(const std::string& path) const {
        for (const THttpRequest& request : requests())
            if (request.path == path) return true;
        return false;
    }

private:
    struct Route {
        std::string body;
        Delivery delivery;
        std::size_t sentBytes;
        std::string contentType;
    };

    void acceptLoop() {
        while (!stopping_) {
            // Any accept4 failure other than one caused by the shutdown is retried.
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (stopping_) return;
                continue;
            }
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            workers_.emplace_back([this, fd] { answer(fd); });
        }
    }

    // Expects name in lower case and compares it with each key lowercased. Searching always from
    // just after a CRLF skips the request line. Only leading spaces are trimmed: "User-Agent:
    // x/1\r\n" gives "x/1". Returns "" when no line matches.
    static std::string headerValue(const std::string& head, const std::string& name) {
        std::size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            const std::size_t colon = head.find(':', at);
            const std::size_t end = head.find("\r\n", at);
            // A colon past the line end belongs to a later line, so this line has no key.
            if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
            std::string key = head.substr(at, colon - at);
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (key == name) {
                std::size_t start = colon + 1;
                while (start < end && head[start] == ' ') ++start;
                return head.substr(start, end - start);
            }
        }
        return "";
    }

    static void sendAll(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed client into an error return instead of
            // SIGPIPE. Any failure ends the send silently.
            const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return;
            done += std::size_t(sent);
        }
    }

    void answer(int fd) {
        std::string head;
        char buffer[4096];
        // Reads only up to the blank line and ignores any request body. A client that closes first
        // is neither logged nor answered.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return finish(fd);
            head.append(buffer, std::size_t(got));
        }
        const std::size_t firstBlank = head.find(' ');
        const std::size_t secondBlank = head.find(' ', firstBlank + 1);
        // "GET /a HTTP/1.0" gives method "GET" and path "/a".
        THttpRequest request{head.substr(0, firstBlank), head.substr(firstBlank + 1, secondBlank - firstBlank - 1),
                             headerValue(head, "user-agent")};
        std::optional<Route> route;
        {
            std::lock_guard lock(mutex_);
            log_.push_back(request);
            // The route is copied, so the lock is not held while sending, and a later serve or
            // remove does not change this answer.
            if (auto found = routes_.find(request.path); found != routes_.end()) route = found->second;
        }
        if (!route) {
            // As web servers do: an error page, larger than a signature.
            const std::string page =
                "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
                "<p>The requested URL was not found on this server.</p></body></html>\n";
            sendAll(fd, "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
            return finish(fd);
        }
        const std::string type = route->contentType.empty() ? "" : "Content-Type: " + route->contentType + "\r\n";
        // With no length, the client can tell the end of the body only when the connection closes.
        const std::string length = route->delivery == Delivery::WithoutLength
                                       ? ""
                                       : "Content-Length: " + std::to_string(route->body.size()) + "\r\n";
        sendAll(fd, "HTTP/1.0 200 OK\r\n" + type + length + "Connection: close\r\n\r\n");
        if (route->delivery == Delivery::Trickle) {
            // A 4-byte body takes about 2 seconds. The loop ends early on a failed send or once
            // the server is stopping.
            for (std::size_t i = 0; i < route->body.size() && !stopping_; ++i) {
                if (::send(fd, route->body.data() + i, 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        } else if (route->delivery == Delivery::Whole || route->delivery == Delivery::WithoutLength) {
            sendAll(fd, route->body);
        } else {
            // substr clamps, so a sentBytes past the body's size sends the whole body.
            sendAll(fd, route->body.substr(0, route->sentBytes));
            if (route->delivery == Delivery::ShortThenSilence) {
                // Holds the connection open until the client gives up or the
                // server stops.
                while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
            }
        }
        finish(fd);
    }

    void finish(int fd) {
        std::lock_guard lock(mutex_);
        // The number leaves open_ before close under the lock, so the destructor never shuts down
        // a descriptor number that has been closed and perhaps reused.
        std::erase(open_, fd);
        ::close(fd);
    }

    // A proxy from the environment must not stand between the programs
    // under test and this server.
    EnvGuard noProxy_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    // mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<THttpRequest> log_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
};

}  // namespace testsupport
