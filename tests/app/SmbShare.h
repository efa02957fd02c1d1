#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/app/GvfsMachine.h"
#include "tests/app/NetworkShare.h"
#include "tests/app/StartedProcess.h"

namespace folianto {

namespace program {

// An smbd of its own (its own smb.conf, private folders and password database, a user with a
// password, its own port on 127.0.0.1) serving the share "books", opened by two machines
// through gvfs (GvfsMachine): the program runs in the FUSE folder that GNOME's Files gives.
class SmbShare : public NetworkShare {
public:
    SmbShare();
    ~SmbShare() override;

private:
    bool startServer();
    bool mountTwice();

    std::uint16_t port = 0;
    std::unique_ptr<StartedProcess> server;
    std::vector<std::unique_ptr<GvfsMachine>> machines;
};

} // namespace program

} // namespace folianto
