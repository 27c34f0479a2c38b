/*
 * Plain blocking sockets carry everything here, so the calling thread waits and a server that runs
 * on that same thread could not answer meanwhile. LoopbackHttp turns a THttpRequest into text,
 * sends it, reads until the server closes or the patience ends, and splits the reply into a
 * THttpAnswer. Failures come back as values, a Status or port of 0 or false, not as exceptions.
 * The two port helpers fit around starting a server: one finds a port to give it, the other tells
 * when it accepts connections.
 */
#pragma once
// A bare HTTP/1.1 exchange with a server on 127.0.0.1, for tests that set up
// or look behind the code under test (making a collection, waiting for a
// server to answer): one request per connection, every wait bounded. Not a
// client for anything but loopback test servers.
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

struct THttpAnswer {
    // Stays 0 when connecting or sending fails, or when the reply does not start with "HTTP/" or
    // has no complete head.
    int Status = 0; // 0: no answer
    // The status line and the headers, without the blank line that ends them.
    std::string Head;
    // The bytes after the head as received by the deadline, with no transfer coding undone.
    std::string Body;
};

struct THttpRequest {
    std::string Method = "GET";
    std::string Path = "/";
    std::string Body;
    // Written as given, after the Host, Connection and Content-Length lines that LoopbackHttp adds
    // itself.
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string User; // Basic authentication when not empty
    std::string Password;
};

// Leaves User and Password empty; set them on the result for a request with authentication.
inline THttpRequest HttpRequest(std::string AMethod, std::string APath, std::string ABody = {},
                                std::vector<std::pair<std::string, std::string>> AHeaders = {})
{
    THttpRequest request;
    request.Method = std::move(AMethod);
    request.Path = std::move(APath);
    request.Body = std::move(ABody);
    request.Headers = std::move(AHeaders);
    return request;
}

// Takes three bytes at a time as 24 bits and writes them as four digits of six bits, with '=' for
// digits that have no byte behind them. "Ma" gives 0x4D6100, so the digits 19, 22 and 4 and one
// '=': "TWE=".
inline std::string Base64(const std::string& AText)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    for (std::size_t i = 0; i < AText.size(); i += 3) {
        // The cast keeps bytes above 127 from becoming negative and setting the higher bits.
        unsigned value = static_cast<unsigned char>(AText[i]) << 16;
        if (i + 1 < AText.size()) value |= static_cast<unsigned char>(AText[i + 1]) << 8;
        if (i + 2 < AText.size()) value |= static_cast<unsigned char>(AText[i + 2]);
        result += kDigits[(value >> 18) & 63];
        result += kDigits[(value >> 12) & 63];
        result += i + 1 < AText.size() ? kDigits[(value >> 6) & 63] : '=';
        result += i + 2 < AText.size() ? kDigits[value & 63] : '=';
    }
    return result;
}

// A port of 127.0.0.1 that was free a moment ago.
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // The port in address is still 0, which lets the system choose one; getsockname then reads the
    // choice back. The result is 0 if a step fails.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// True when something listens on APort of 127.0.0.1.
inline bool LoopbackListening(int APort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(APort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The probe is a real connection closed without a request, so the server sees a client that
    // comes and goes.
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
}

inline THttpAnswer LoopbackHttp(int APort, const THttpRequest& ARequest,
                                std::chrono::milliseconds APatience = std::chrono::seconds(30))
{
    THttpAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(APort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // "Connection: close" is what lets the read loop take the end of the stream as the end of the
    // reply; on a connection kept open it would wait out the patience.
    std::string text = ARequest.Method + " " + ARequest.Path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                       std::to_string(APort) + "\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(ARequest.Body.size()) + "\r\n";
    for (const auto& [name, value] : ARequest.Headers) text += name + ": " + value + "\r\n";
    if (!ARequest.User.empty()) text += "Authorization: Basic " + Base64(ARequest.User + ":" + ARequest.Password) + "\r\n";
    text += "\r\n" + ARequest.Body;
    std::string reply;
    // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE that
    // ends the test. A partial send counts as failure and leaves the reply empty.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        const auto deadline = std::chrono::steady_clock::now() + APatience;
        pollfd entry{fd, POLLIN, 0};
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // At least 1 ms: the deadline may pass after the loop's check, and a negative timeout
            // would make poll wait without limit.
            if (::poll(&entry, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) break;
            char buffer[8192];
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 means the server closed, a negative count an error; either way what has arrived is
            // still parsed below.
            if (count <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/", 0) != 0 || headEnd == std::string::npos) return answer;
    // The number after the first space: in "HTTP/1.1 201 Created" that space is at 8, and atoi
    // reads from 9 up to the next space, giving 201.
    answer.Status = std::atoi(reply.c_str() + reply.find(' ') + 1);
    answer.Head = reply.substr(0, headEnd);
    answer.Body = reply.substr(headEnd + 4);
    return answer;
}
