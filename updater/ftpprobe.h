#pragma once

#include <QString>

#include <memory>

namespace updater {

// A login to an FTP server and out again, that runs while the caller's event loop does: start
// it, then call poll() until it answers true. Deleting it ends the login at once.
class FtpLogin {
public:
    FtpLogin(const QString& host, int port, const QString& user, const QString& password);
    ~FtpLogin();
    FtpLogin(const FtpLogin&) = delete;
    FtpLogin& operator=(const FtpLogin&) = delete;

    // Moves the login on without waiting; true once it is over.
    bool poll();
    // 0 on success, else the failure's error code; meaningful once poll() answered true.
    int result() const { return result_; }

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    int result_ = -1;
    bool over_ = false;
};

} // namespace updater
