// The catalogue in folders that other users share: two real users (uids dropped to in the
// child that starts the program), links that one of them plants for the other, group and
// sticky folders, and a Ctrl+C in the middle of an import that rewrites books.txt in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/ProgramLocale.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {
namespace {

// Two unprivileged users and a group that both are in; none needs an entry in /etc/passwd.
constexpr uid_t userA = 61001, userB = 61002;
constexpr gid_t groupA = 61001, groupB = 61002, shared = 61010;

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
const User a{userA, groupA, {shared}};
const User b{userB, groupB, {shared}};

#define REQUIRE_ROOT()                                                                             \
    do {                                                                                           \
        if (::geteuid() != 0)                                                                      \
            GTEST_SKIP() << "needs root, to run the program as two other users";                   \
    } while (false)

struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// An access ACL (system.posix_acl_access, as setfacl writes it) that also lets user read.
std::string aclWithReader(uid_t user) {
    std::string acl;
    auto put32 = [&acl](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            acl += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        acl += static_cast<char>(tag & 0xff);
        acl += static_cast<char>(tag >> 8);
        acl += static_cast<char>(permissions & 0xff);
        acl += static_cast<char>(permissions >> 8);
        put32(id);
    };
    put32(2); // the version
    entry(0x01, 6, 0xffffffff); // the owner: rw
    entry(0x02, 4, user);       // user: r
    entry(0x04, 6, 0xffffffff); // the group: rw
    entry(0x10, 6, 0xffffffff); // the mask: rw
    entry(0x20, 4, 0xffffffff); // others: r
    return acl;
}

std::string catalogueOf(int books, const char* prefix) {
    std::string text;
    char title[32];
    for (int i = 0; i < books; ++i) {
        std::snprintf(title, sizeof title, "%s %05d", prefix, i);
        text += std::string(title) + "\nAuthor\nGenre\nA note long enough to take some time\n";
    }
    return text;
}

std::string csvOf(int books, const char* prefix) {
    std::string text = "title,author,genre,misc\n";
    char title[32];
    for (int i = 0; i < books; ++i) {
        std::snprintf(title, sizeof title, "%s %05d", prefix, i);
        text += std::string(title) + ",Author,Genre,A note long enough to take some time\n";
    }
    return text;
}

int countBooks(const std::string& catalogue) {
    int lines = 0;
    for (char c : catalogue)
        lines += c == '\n';
    return lines / 4;
}

class SharedFolderTest : public ProgramTest {
protected:
    // The program started in dir as user, with no display (an import needs none; a window
    // run then ends in the failure that is logged); its pid.
    pid_t launch(const User& user, const Texts& arguments) {
        std::vector<std::string> args{FOLIANTO_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const std::string out = outputs.file("stdout"), err = outputs.file("stderr");
        // Made anew for each user.
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        pid_t child = ::fork();
        if (child == 0) {
            // Opened before the user changes: the build tree may lie in a folder that only
            // root may enter (a clone in /root), which the user could not pass to run it.
            const int program = ::open(FOLIANTO_PROGRAM, O_RDONLY | O_CLOEXEC);
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::setenv("DISPLAY", ":nonexistent", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
            ::umask(022);
            if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
                ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0 ||
                ::chdir(dir.path().c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
                !std::freopen(err.c_str(), "w", stderr))
                ::_exit(127);
            ::fexecve(program, argv.data(), environ);
            ::_exit(127);
        }
        ++figures.unprivileged;
        return child;
    }

    // The whole wait status of a run.
    int runAs(const User& user, const Texts& arguments) {
        pid_t child = launch(user, arguments);
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    void SetUp() override {
        ProgramTest::SetUp();
        ::chmod(outputs.path().c_str(), 0777);
        ::mkdir(stateHome.c_str(), 0777);
    }

    // Where the users' state folder is, kept apart from dir.
    std::string stateHome = outputs.file("state");
};

TEST_F(SharedFolderTest, LinksPlantedByAnotherUserAreNeverWrittenThrough) {
    REQUIRE_ROOT();
    // User B's private file, in a folder of B's own.
    const std::string home = dir.file("home-b"), secret = home + "/authorized_keys";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    writeFile(secret, "ssh-ed25519 B's key\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(::chown(home.c_str(), userB, groupB), 0);
    ASSERT_EQ(::chown(secret.c_str(), userB, groupB), 0);
    // A folder every user may write, no sticky bit; A leaves a cut-off record and two links.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string planted = "A's text\n";
    writeFile(path, dune + "Orlando\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), userA, groupA), 0);
    for (const char* name : {"books.txt~", "log.txt"}) {
        ASSERT_EQ(::symlink(secret.c_str(), dir.file(name).c_str()), 0);
        ASSERT_EQ(::lchown(dir.file(name).c_str(), userA, groupA), 0);
    }
    // B starts the program: the catalogue is saved, and the failure (no display) logged.
    int status = runAs(b, {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << state();
    EXPECT_PRED_FORMAT2(sameBytes, readFile(secret), "ssh-ed25519 B's key\n");
    EXPECT_EQ(statusOf(secret).st_mode & 07777, 0600u);
    // The copy of the file as read is a file of its own; A's link moved aside, as it was.
    EXPECT_TRUE(S_ISREG(statusOf(dir.file("books.txt~")).st_mode));
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt~")), dune + "Orlando\n");
    EXPECT_TRUE(S_ISLNK(statusOf(dir.file("books.txt.~1~")).st_mode));
    // The log's link is left as it is; the line went to standard error instead.
    EXPECT_TRUE(S_ISLNK(statusOf(dir.file("log.txt")).st_mode));
    EXPECT_NE(readFile(outputs.file("stderr")).find("an unexpected error occured"),
              std::string::npos);
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);

    // B's own link is followed as ever.
    ASSERT_EQ(::lchown(dir.file("log.txt").c_str(), userB, groupB), 0);
    status = runAs(b, {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_PRED_FORMAT2(sameBytes, readFile(secret),
                        "ssh-ed25519 B's key\nan unexpected error occured");
    ++figures.cases;
}

namespace {

// A catalogue's mode and group, and those its copies get.
struct Privacy {
    const char* name;
    mode_t mode;
    gid_t group;
    mode_t copyMode;
    gid_t copyGroup;
};

class PrivacyTest : public SharedFolderTest, public ::testing::WithParamInterface<Privacy> {};

} // namespace

TEST_P(PrivacyTest, CopiesAreAsPrivateAsTheCatalogueAndNoneIsLost) {
    const Privacy& c = GetParam();
    REQUIRE_ROOT();
    ASSERT_EQ(::chown(dir.path().c_str(), userB, groupB), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        std::filesystem::remove(entry.path());
    // Two runs, each over a file with a record cut off: the second copy keeps the first.
    for (const char* cut : {"Orlando\n", "Walden\n"}) {
        writeFile(path, dune + cut);
        ASSERT_EQ(::chown(path.c_str(), userB, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        int status = runAs(b, {});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ": " << status;
    }
    EXPECT_EQ(dir.listing(), "books.txt books.txt.~1~ books.txt~ log.txt") << c.name;
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt.~1~")), dune + "Orlando\n")
        << c.name;
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt~")), dune + "Walden\n")
        << c.name;
    for (const char* name : {"books.txt~", "books.txt.~1~"}) {
        struct stat copy = statusOf(dir.file(name));
        EXPECT_EQ(copy.st_mode & 07777, c.copyMode) << c.name << ": " << name;
        EXPECT_EQ(copy.st_gid, c.copyGroup) << c.name << ": " << name;
        EXPECT_EQ(copy.st_uid, userB) << c.name << ": " << name;
    }
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrivacyTest,
    ::testing::Values(Privacy{"private", 0600, groupB, 0600, groupB},
                      Privacy{"for B's shared group", 0640, shared, 0640, shared},
                      Privacy{"for a group B is not in", 0640, 0, 0600, groupB},
                      Privacy{"for everyone", 0644, groupB, 0644, groupB}),
    CaseName());

namespace {

// A folder that users share, and the mode of the catalogue in it.
struct CommonFolder {
    const char* name;
    mode_t folderMode;
    gid_t folderGroup;
    mode_t fileMode;
};

class CommonFolderTest : public SharedFolderTest,
                         public ::testing::WithParamInterface<CommonFolder> {};

} // namespace

TEST_P(CommonFolderTest, ASaveKeepsOwnerGroupModeAndExtendedAttributes) {
    const CommonFolder& c = GetParam();
    REQUIRE_ROOT();
    writeFile(dir.file("one.csv"), csvOf(1, "Added by B"));
    writeFile(dir.file("two.csv"), csvOf(1, "Added by A"));
    // A third user, who may read the catalogue.
    const std::string acl = aclWithReader(61003);
    ASSERT_EQ(::chown(dir.path().c_str(), 0, c.folderGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
    std::filesystem::remove(path);
    writeFile(path, dune);
    ASSERT_EQ(::chown(path.c_str(), userA, shared), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.x", "kept", 4, 0), 0) << std::strerror(errno);
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0),
              0)
        << std::strerror(errno);
    const mode_t modeWithAcl = statusOf(path).st_mode & 07777;
    for (const User& user : {b, a}) {
        const char* csv = user.uid == userB ? "one.csv" : "two.csv";
        int status = runAs(user, {"--import", dir.file(csv)});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.name << ", user " << user.uid << ": " << status << " "
            << readFile(outputs.file("stderr"));
        struct stat saved = statusOf(path);
        EXPECT_EQ(saved.st_uid, userA) << c.name << ", user " << user.uid;
        EXPECT_EQ(saved.st_gid, shared) << c.name << ", user " << user.uid;
        EXPECT_EQ(saved.st_mode & 07777, modeWithAcl) << c.name << ", user " << user.uid;
        EXPECT_EQ(attribute(path, "user.x"), "kept") << c.name << ", user " << user.uid;
        EXPECT_PRED_FORMAT2(sameBytes, attribute(path, "system.posix_acl_access"), acl)
            << c.name << ", user " << user.uid;
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Added by A 00000\nAuthor\nGenre\nA note long enough to take some "
                        "time\nAdded by B 00000\nAuthor\nGenre\nA note long enough to take "
                        "some time\n" +
                            dune)
        << c.name;
    EXPECT_EQ(dir.listing(), "books.txt one.csv two.csv") << c.name;
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CommonFolderTest,
    ::testing::Values(CommonFolder{"a group's folder", 02775, shared, 0664},
                      CommonFolder{"a sticky folder", 01777, 0, 0666}),
    CaseName());

// The moments of a rewrite in place at which the signal comes, each seen by inotify.
struct Moment {
    const char* name;
    int signal;
    // Where the event is watched: the state folder or books.txt.
    bool inStateFolder;
    std::uint32_t event;
};

class InterruptedImportTest : public SharedFolderTest,
                              public ::testing::WithParamInterface<Moment> {};

// B's books.txt in a folder that is not B's, so that no new file can be made there: the
// import rewrites it in place, and the copy of the old catalogue goes to the state folder.
TEST_P(InterruptedImportTest, NoBookIsLost) {
    REQUIRE_ROOT();
    const Moment& moment = GetParam();
    const int held = 3000, imported = 3000;
    const std::string before = catalogueOf(held, "Held");
    writeFile(path, before);
    ASSERT_EQ(::chown(path.c_str(), userB, groupB), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    writeFile(outputs.file("import.csv"), csvOf(imported, "Imported"));
    const std::string folder = stateHome + "/folianto";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), userB, groupB), 0);

    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (moment.inStateFolder ? folder : path).c_str(),
                                  moment.event),
              0);
    pid_t child = launch(b, {"--import", outputs.file("import.csv")});
    // The signal goes as soon as the moment comes: the pause returns with the watch's event.
    pollfd ready{watch, POLLIN, 0};
    const auto reached = waitUntil(
        std::string("the moment ") + moment.name, [&] { return ::poll(&ready, 1, 0) == 1; },
        [&] { ::poll(&ready, 1, 100); });
    ::kill(child, moment.signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(watch);
    EXPECT_TRUE(reached) << moment.name;
    // Ended by the signal, after the save.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == moment.signal)
        << moment.name << ": " << status << " " << readFile(outputs.file("stderr"));
    const std::string after = file();
    EXPECT_EQ(countBooks(after), held + imported) << moment.name;
    EXPECT_PRED_FORMAT2(sameBytes, after, before + catalogueOf(imported, "Imported"))
        << moment.name;
    // The copy of the old catalogue went once the rewrite was whole.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << moment.name;
    EXPECT_EQ(dir.listing(), "books.txt") << moment.name;
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, InterruptedImportTest,
    ::testing::Values(
        Moment{"Ctrl+C as the copy of the old catalogue is made", SIGINT, true, IN_CREATE},
        Moment{"Ctrl+C at the first change of books.txt", SIGINT, false, IN_MODIFY},
        Moment{"logout at the first change of books.txt", SIGTERM, false, IN_MODIFY},
        Moment{"terminal closed once the copy is written", SIGHUP, true, IN_CLOSE_WRITE},
        Moment{"Ctrl+C as the copy is removed", SIGINT, true, IN_DELETE}),
    [](const auto& info) {
        const Moment& m = info.param;
        std::string name = m.signal == SIGINT ? "SIGINT" : m.signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        name += m.inStateFolder ? "_copy_" : "_catalogue_";
        return name + (m.event == IN_CREATE     ? "created"
                       : m.event == IN_DELETE   ? "removed"
                       : m.event == IN_MODIFY   ? "changed"
                                                : "closed");
    });

TEST_F(SharedFolderTest, AChangeThatRestoresSizeAndTimeIsTakenIn) {
    writeFile(path, "Dune\nFrank Herbert\nSF\n\n");
    start();
    mainWindowOnly();
    // Another program changes the file in place and sets its times back (touch -r), all
    // before the window looks at it again: it is stopped meanwhile.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    struct stat old = statusOf(path);
    {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "HERBERT", 7, 11), 7);
        ::close(fd);
    }
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(statusOf(path).st_size, old.st_size);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    type({"Zazie", "Queneau", "Novel", ""});
    press(add);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Dune\nFrank HERBERT\nSF\n\nZazie\nQueneau\nNovel\n\n");
    ++figures.cases;
}

} // namespace
namespace {

// A name that another user planted as a link in a folder that every user may write to (1777),
// pointing at a file of this user's, and what the program is asked to do.
struct Planted {
    const char* name;
    const char* link;        // the planted name, in dir
    Texts arguments;         // user B's command
    const char* locale;      // the language of the run; empty for the program's own English
    const char* refusal;     // what standard error says
    bool ownLink = false;    // B's own link, which is followed
};

class PlantedLinkTest : public SharedFolderTest, public ::testing::WithParamInterface<Planted> {};

} // namespace

TEST_P(PlantedLinkTest, IsNotFollowedAndTheRefusalNamesIt) {
    REQUIRE_ROOT();
    const Planted& c = GetParam();
    ProgramLocale language;
    if (*c.locale) {
        ASSERT_TRUE(language.use(c.locale));
    }
    const std::string home = dir.file("home-b"), precious = home + "/precious.txt";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string before = "B's precious text\n";
    writeFile(precious, before);
    ASSERT_EQ(::chown(home.c_str(), userB, groupB), 0);
    ASSERT_EQ(::chown(precious.c_str(), userB, groupB), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(dir.file("import.csv"), "title,author\nWalden,Thoreau\n");
    if (std::string(c.link) != "books.txt")
        writeFile(path, dune);
    const std::string link = dir.file(c.link);
    ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
    const User& planter = c.ownLink ? b : a;
    ASSERT_EQ(::lchown(link.c_str(), planter.uid, planter.gid), 0);
    const int status = runAs(b, c.arguments);
    const std::string error = readFile(outputs.file("stderr"));
    EXPECT_TRUE(S_ISLNK(statusOf(link).st_mode));
    if (c.ownLink) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << error;
        EXPECT_NE(readFile(precious), before);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << error;
        EXPECT_PRED_FORMAT2(sameBytes, readFile(precious), before);
        EXPECT_EQ(error, std::string("folianto: ") + c.link + ": " + c.refusal + "\n");
    }
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PlantedLinkTest,
    ::testing::Values(
        Planted{"the export's target", "out.csv", {"--export", "out.csv"}, "",
                "is another user's link in a folder that others may write to: it is not "
                "followed"},
        Planted{"books.txt in an import", "books.txt", {"--import", "import.csv"}, "",
                "is another user's link in a folder that others may write to: it is not "
                "followed"},
        Planted{"the export's target in German", "out.csv", {"--export", "out.csv"},
                "de_DE.UTF-8",
                "ist ein Link eines anderen Benutzers in einem Ordner, in den auch andere "
                "schreiben dürfen: ihm wird nicht gefolgt"},
        Planted{"the user's own link", "out.csv", {"--export", "out.csv"}, "", "", true}),
    CaseName());

} // namespace program

}  // namespace folianto
