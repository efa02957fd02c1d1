#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace folianto {

// A file on a folder that other machines write to, looked at from time to time: there no
// notification comes when another machine saves it. Each look asks the server what it holds
// now, not the attributes that this machine's mount keeps (sshfs keeps them for 20 seconds,
// and a read stops at the size it last heard of).
class PolledFile {
public:
    explicit PolledFile(std::string path);

    // Looks at the file again; true when it differs from what the look before saw (the first
    // look compares with none and says false). A file that cannot be opened is one state of
    // its own, so that one that comes or goes counts as changed.
    bool changed();
    // The change last seen was not taken in (the file could not be read then): the next look
    // says true again.
    void unseen();

private:
    // What one look saw.
    struct Look {
        bool opened = false;
        off_t size = 0;
        timespec modified{};
        ino_t inode = 0;
        // A digest of the bytes at the file's ends, taken while the file's time is too recent
        // to tell two saves apart (times over SFTP are whole seconds); zero otherwise.
        std::uint64_t digest = 0;

        bool same(const Look& other) const;
    };

    Look look() const;

    std::string path;
    Look last;
    bool looked = false;
    bool untaken = false;
};

} // namespace folianto
