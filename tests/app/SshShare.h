#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/app/NetworkShare.h"
#include "tests/app/StartedProcess.h"

namespace folianto {

namespace program {

// An sshd of its own (its own configuration and host key, a key login, its own port, the sftp
// server inside it), its folder mounted twice with sshfs as Debian's defaults have it: each
// mount keeps what it hears of a file's attributes for 20 seconds.
class SshShare : public NetworkShare {
public:
    SshShare();
    ~SshShare() override;

private:
    bool startServer();
    bool mountTwice();

    std::uint16_t port = 0;
    std::unique_ptr<StartedProcess> server;
    std::vector<std::unique_ptr<StartedProcess>> clients;
};

} // namespace program

} // namespace folianto
