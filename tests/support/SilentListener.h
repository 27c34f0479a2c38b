#pragma once
// A black-holed server: a socket on 127.0.0.1 that takes connections (the
// kernel completes them) and never reads or answers, so a client waits until
// its own timeout. Closed at the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

class TSilentListener {
public:
    TSilentListener() : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FFd, 16) != 0 || ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no silent listener on 127.0.0.1");
        FPort = ntohs(address.sin_port);
    }
    ~TSilentListener() { ::close(FFd); }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;

    int Port() const { return FPort; }

private:
    int FFd;
    int FPort = 0;
};
