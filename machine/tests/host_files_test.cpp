// Replacing a file's contents on the host: what stays, what is refused,
// and that a failure leaves nothing behind.
#include "machine/host/host_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/testing/sim_run.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, and every path the tests pass to
// host::replaceFileContents is built inside it by path().
class HostReplace : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  // Tests compare this listing with a whole expected list, so any temporary file left beside the
  // target makes the test fail.
  std::vector<std::string> names(const std::string& sub = "") const {
    return simtest::entryNames(dir_.path() / sub);
  }
  // lstat reads the entry itself, so a symlink's own mode is seen and not its target's; a failed
  // call is recorded and the zeroed mode is returned.
  mode_t modeOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat(path(name).c_str(), &st), 0) << name;
    return st.st_mode;
  }

  simtest::TempDir dir_;
};

TEST_F(HostReplace, ANewFileGetsTheUsualModeAndAnOldOneKeepsItsOwn) {
  // With umask 022 a newly created file is expected to come out 0644, whatever mask the test
  // runner has; the old mask is put back right after.
  const mode_t umask = ::umask(022);
  EXPECT_EQ(host::replaceFileContents(path("neu.ini"), "a").error, 0);
  EXPECT_EQ(modeOf("neu.ini") & 07777, 0644u);
  ::umask(umask);

  // Each existing mode must survive the replacement, including 0200, which has write permission
  // but no read permission.
  for (const mode_t mode : {0600u, 0640u, 0664u, 0200u}) {
    dir_.writeFile("alt.ini", "old");
    fs::permissions(path("alt.ini"), fs::perms(mode));
    EXPECT_EQ(host::replaceFileContents(path("alt.ini"), "new").error, 0) << std::oct << mode;
    EXPECT_EQ(modeOf("alt.ini") & 07777, mode) << std::oct << mode;
    // The file is made readable again before reading it back, because mode 0200 has no read bit;
    // the next round's writeFile also starts from this mode.
    fs::permissions(path("alt.ini"), fs::perms(0600));
    EXPECT_EQ(dir_.readFile("alt.ini"), "new");
  }
  // Only the two target files remain, so no temporary file was left behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"alt.ini", "neu.ini"}));
}

TEST_F(HostReplace, LinksStayAndTheFileTheyNameIsReplacedInItsOwnDirectory) {
  fs::create_directories(dir_.path() / "geteilt");
  dir_.writeFile("geteilt/echt.ini", "old");
  // The target "echt.ini" is resolved against geteilt, the link's own directory, and not against
  // the test directory.
  fs::create_symlink("echt.ini", dir_.path() / "geteilt" / "zwischen.ini");  // relative to geteilt
  fs::create_symlink("geteilt/zwischen.ini", dir_.path() / "Wippo.ini");
  fs::create_symlink(dir_.path() / "geteilt" / "fehlt.ini", dir_.path() / "neu.ini");  // dangling

  // Replacing through the chain Wippo.ini -> geteilt/zwischen.ini -> echt.ini rewrites the final
  // file and leaves both links as they were.
  EXPECT_EQ(host::replaceFileContents(path("Wippo.ini"), "new").error, 0);
  EXPECT_EQ(dir_.readFile("geteilt/echt.ini"), "new");
  EXPECT_EQ(fs::read_symlink(dir_.path() / "Wippo.ini"), "geteilt/zwischen.ini");
  EXPECT_EQ(fs::read_symlink(dir_.path() / "geteilt" / "zwischen.ini"), "echt.ini");

  // The link names a file that does not exist, so the replacement creates it where the link points
  // and keeps the link.
  EXPECT_EQ(host::replaceFileContents(path("neu.ini"), "created").error, 0);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "neu.ini"));
  EXPECT_EQ(dir_.readFile("geteilt/fehlt.ini"), "created");

  EXPECT_EQ(names(), (std::vector<std::string>{"Wippo.ini", "geteilt", "neu.ini"}));
  // The created file appears in geteilt, the directory the link names, and not beside the link.
  EXPECT_EQ(names("geteilt"), (std::vector<std::string>{"echt.ini", "fehlt.ini", "zwischen.ini"}));
}

TEST_F(HostReplace, RefusedTargetsAreLeftExactlyAsTheyWere) {
  dir_.writeFile("schreibgeschuetzt.ini", "old");
  fs::permissions(path("schreibgeschuetzt.ini"), fs::perms(0444));
  fs::create_directories(dir_.path() / "verzeichnis");
  // Two links that name each other can never be resolved, so the lookup fails with ELOOP.
  fs::create_symlink("kreis2", dir_.path() / "kreis1");
  fs::create_symlink("kreis1", dir_.path() / "kreis2");
  struct Case {
    const char* name;
    int error;
  };
  // A file without any write bit is refused even for the superuser.
  const Case cases[] = {
      {"schreibgeschuetzt.ini", EACCES},
      {"verzeichnis", EISDIR},
      {"kreis1", ELOOP},
      {"fehlt/neu.ini", ENOENT},
  };
  // A listing taken before the refused calls must match the one taken after, so a refusal cannot
  // leave a temporary file behind.
  const std::vector<std::string> before = names();
  for (const Case& c : cases) {
    EXPECT_EQ(host::replaceFileContents(path(c.name), "new").error, c.error) << c.name;
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(dir_.readFile("schreibgeschuetzt.ini"), "old");
  EXPECT_EQ(modeOf("schreibgeschuetzt.ini") & 07777, 0444u);
  // Nothing may be written into the directory that was refused with EISDIR.
  EXPECT_TRUE(fs::is_empty(dir_.path() / "verzeichnis"));
}

TEST_F(HostReplace, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile) {
  // The old content is 3000 bytes and the new content 2000 bytes, so a 1024-byte limit stops the
  // write partway through the new data.
  const std::string old(3000, 'o');
  dir_.writeFile("Wippo.ini", old);
  // A file size limit fails the write after 1024 bytes, as a full disk
  // would; in a child, so that the limit does not touch the tests.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(host::replaceFileContents(path("Wippo.ini"), std::string(2000, 'n')).error);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit status carries the error that replaceFileContents reported in the child.
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(dir_.readFile("Wippo.ini"), old);
  EXPECT_EQ(names(), std::vector<std::string>{"Wippo.ini"});
}

TEST(HostLinks, ALinkInAWorldWritableStickyDirectoryIsFollowedOnlyAsTheKernelWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to make";
  // The test needs an owner that differs from both the follower, which is root, and some of the
  // directory owners.
  constexpr uid_t kOther = 1;  // neither root, who runs this, nor the directory's owner
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool followed;
  };
  // By the table, a link is refused only when its directory is sticky and writable by all users,
  // and the link's owner is neither the caller nor the directory's owner.
  const Case cases[] = {
      {"another user's link in a sticky directory for all", 01777, 0, kOther, false},
      {"the user's own link there", 01777, 0, 0, true},
      {"a link of the directory's owner", 01777, kOther, kOther, true},
      {"another user's link in a directory without the sticky bit", 0777, 0, kOther, true},
      {"another user's link in a sticky directory only its owner may write", 01755, 0, kOther,
       true},
  };
  for (const Case& c : cases) {
    simtest::TempDir dir;
    dir.writeFile("ziel.ini", "old");
    const fs::path shared = dir.path() / "tmp";
    fs::create_directory(shared);
    const fs::path link = shared / "Wippo.ini";
    fs::create_symlink(dir.path() / "ziel.ini", link);
    // lchown changes the owner of the link itself; chown would change the owner of ziel.ini, the
    // file it points to.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.dirOwner, c.dirOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.dirMode), 0);

    // followLinks gives no value when it refuses to follow the link.
    const std::optional<std::string> target = host::followLinks(link.string());
    EXPECT_EQ(target.has_value(), c.followed) << c.what;
    const int error = host::replaceFileContents(link.string(), "new").error;
    // A refused link makes the replacement fail with EACCES, and the target keeps its old content.
    EXPECT_EQ(error, c.followed ? 0 : EACCES) << c.what;
    EXPECT_EQ(dir.readFile("ziel.ini"), c.followed ? "new" : "old") << c.what;
    // The link itself survives in every case.
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
  }
}

}  // namespace
