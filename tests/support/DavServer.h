#pragma once
// A real CalDAV server for one test, on a free port of 127.0.0.1, with its
// storage and configuration in the test's folder: Radicale (without
// authentication, or with one htpasswd user) or Xandikos (which has none).
// Both are Debian's, run by Debian's Python (/usr/bin/python3, which has
// Debian's modules whatever python is first on PATH). The constructor returns
// once the server answers; the end stops it.
#include "Command.h"
#include "Files.h"
#include "LoopbackHttp.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

inline constexpr const char* kDebianPython = "/usr/bin/python3";

enum class TDavServerKind { Radicale, Xandikos };

inline const char* DavServerName(TDavServerKind AKind)
{
    return AKind == TDavServerKind::Radicale ? "Radicale" : "Xandikos";
}

// True when the server's Debian package is installed.
inline bool DavServerInstalled(TDavServerKind AKind)
{
    return std::filesystem::exists(AKind == TDavServerKind::Radicale ? "/usr/lib/python3/dist-packages/radicale"
                                                                     : "/usr/lib/python3/dist-packages/xandikos");
}

// The user a server asks for; an empty User: no authentication.
struct TDavAccount {
    std::string User;
    std::string Password;
};

struct TDavServerOptions {
    TDavAccount Account;
    // HTTPS with a self-signed certificate made for the test (Radicale
    // only), which no client may accept: for the certificate's words.
    bool SelfSignedTls = false;
};

class TDavServer {
public:
    TDavServer(TDavServerKind AKind, const std::filesystem::path& ADir, TDavServerOptions AOptions = {})
        : FKind(AKind), FDir(ADir / DavServerName(AKind)), FAccount(std::move(AOptions.Account)),
          FTls(AOptions.SelfSignedTls)
    {
        if (FKind == TDavServerKind::Xandikos && (!FAccount.User.empty() || FTls))
            throw std::invalid_argument("Xandikos has neither authentication nor TLS of its own");
        std::filesystem::create_directories(FDir);
        if (FTls) MakeCertificate();
        // A port taken between the look-up and the server's start is tried again.
        for (int attempt = 0; attempt < 5 && !FProcess; ++attempt) Start();
        if (!FProcess) throw std::runtime_error(std::string(DavServerName(FKind)) + " did not start: " + FLastOutput);
        if (FKind == TDavServerKind::Radicale && FAccount.User.empty() && !FTls)
            Request(HttpRequest("MKCOL", Home())); // an anonymous user has no principal made for it
    }
    ~TDavServer() = default;
    TDavServer(const TDavServer&) = delete;
    TDavServer& operator=(const TDavServer&) = delete;

    TDavServerKind Kind() const { return FKind; }
    int Port() const { return FPort; }
    const TDavAccount& Account() const { return FAccount; }
    std::string BaseUrl() const { return (FTls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(FPort); }
    // Where the user's collections are made: the principal's calendar home.
    std::string Home() const
    {
        if (FKind == TDavServerKind::Xandikos) return "/user/calendars/";
        return "/" + (FAccount.User.empty() ? std::string("tests") : FAccount.User) + "/";
    }

    // Makes a calendar that takes AComponents ("VTODO", "VEVENT") and returns
    // its address. Fails the test's set-up with an exception when refused.
    std::string MakeCollection(const std::string& AName, const std::string& AComponents = "VTODO")
    {
        const std::string path = Home() + AName + "/";
        const THttpAnswer answer =
            Request(HttpRequest("MKCALENDAR", path,
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                             "<D:displayname>" + AName + "</D:displayname>"
                             "<C:supported-calendar-component-set><C:comp name=\"" + AComponents + "\"/>"
                             "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>",
                     {{"Content-Type", "application/xml; charset=utf-8"}}));
        if (answer.Status != 201)
            throw std::runtime_error("MKCALENDAR " + path + " answered " + std::to_string(answer.Status) + ": " + answer.Body);
        return BaseUrl() + path;
    }
    // A request of the test's own, as the account's user.
    THttpAnswer Request(THttpRequest ARequest) const
    {
        ARequest.User = FAccount.User;
        ARequest.Password = FAccount.Password;
        return LoopbackHttp(FPort, ARequest);
    }

    std::string Output() const { return FProcess ? FProcess->Output() : FLastOutput; }

private:
    void Start()
    {
        FPort = FreeLoopbackPort();
        TCommandOptions options;
        options.Env = {{"HOME", FDir.string()}};
        auto process = std::make_unique<TBackgroundCommand>(Command(), options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !process->Ended()) {
            if (LoopbackListening(FPort)) {
                FProcess = std::move(process);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FLastOutput = process->Output();
    }

    std::vector<std::string> Command()
    {
        const std::string port = std::to_string(FPort);
        if (FKind == TDavServerKind::Xandikos)
            return {kDebianPython, "-m", "xandikos.web", "-d", (FDir / "storage").string(), "-l", "127.0.0.1", "-p", port,
                    "--current-user-principal", "/user/", "--autocreate"};
        std::string config = "[server]\nhosts = 127.0.0.1:" + port + "\n";
        if (FTls)
            config += "ssl = True\ncertificate = " + (FDir / "cert.pem").string() + "\nkey = " + (FDir / "key.pem").string() + "\n";
        config += "[storage]\nfilesystem_folder = " + (FDir / "storage").string() +
                  "\n[web]\ntype = none\n[logging]\nlevel = warning\n";
        if (FAccount.User.empty()) {
            config += "[auth]\ntype = none\n[rights]\ntype = authenticated\n";
        } else {
            WriteBytes(FDir / "users", FAccount.User + ":" + FAccount.Password + "\n");
            config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + (FDir / "users").string() +
                      "\nhtpasswd_encryption = plain\ndelay = 0\n[rights]\ntype = owner_only\n";
        }
        WriteBytes(FDir / "config", config);
        return {kDebianPython, "-m", "radicale", "--config", (FDir / "config").string()};
    }

    void MakeCertificate() const
    {
        const TCommandResult made = RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                                "-subj", "/CN=127.0.0.1", "-keyout", (FDir / "key.pem").string(),
                                                "-out", (FDir / "cert.pem").string()});
        if (!made.Succeeded()) throw std::runtime_error("openssl made no certificate: " + made.Output);
    }

    TDavServerKind FKind;
    std::filesystem::path FDir;
    TDavAccount FAccount;
    bool FTls = false;
    int FPort = 0;
    std::unique_ptr<TBackgroundCommand> FProcess;
    std::string FLastOutput;
};
