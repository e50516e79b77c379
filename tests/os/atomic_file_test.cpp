#include "os/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace novek {
namespace {

namespace fs = std::filesystem;

// The users of a case: the one who writes, the one who planted the link,
// and one who owns a shared folder without being either.
enum class Who { Writer, Other, Third };

struct LinkCase {
    const char* Name;
    Who FolderOwner;
    mode_t FolderMode;
    Who LinkOwner;
    bool Followed;
};

// The rule of fs.protected_symlinks, case by case.
const LinkCase kLinkCases[] = {
    {"planted_in_sticky_shared_folder", Who::Third, 01777, Who::Other, false},
    {"planted_in_writers_own_shared_folder", Who::Writer, 01777, Who::Other, false},
    {"own_link_in_sticky_shared_folder", Who::Third, 01777, Who::Writer, true},
    {"folder_owners_link_in_sticky_shared_folder", Who::Other, 01777, Who::Other, true},
    {"others_link_in_writers_own_folder", Who::Writer, 0755, Who::Other, true},
    {"others_link_in_world_writable_folder_without_sticky_bit", Who::Third, 0777, Who::Other, true},
    {"others_link_in_sticky_folder_writable_by_group_only", Who::Third, 01775, Who::Other, true},
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.Name;
}

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4242;
constexpr uid_t kThird = 4343;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, DecidesLikeTheKernel) {
    const LinkCase& c = GetParam();
    const auto uid = [](Who who) {
        return who == Who::Writer ? 1000u : who == Who::Other ? 2000u : 0u;
    };
    EXPECT_EQ(MayFollowLink(uid(c.LinkOwner), uid(c.FolderOwner), S_IFDIR | c.FolderMode, 1000u),
              c.Followed);
}

// The same cases on disk: someone's link to the writer's file, written
// through by WriteFileAtomically. As root the tree is built with the owners
// of the case and the write is done by nobody in a child process, so that the
// writer is a second user indeed; otherwise only the cases in which the
// writer owns everything can be built.
class WriteThroughLink : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/novek-link-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
};

TEST_P(WriteThroughLink, FollowsOrRefusesAndLeavesTheFileAlone) {
    const LinkCase& c = GetParam();
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot && (c.FolderOwner != Who::Writer || c.LinkOwner != Who::Writer)) {
        GTEST_SKIP() << "another user's link needs root to plant";
    }
    const uid_t writer = asRoot ? kNobody : ::geteuid();
    const auto uid = [&](Who who) {
        return who == Who::Writer ? writer : who == Who::Other ? kOther : kThird;
    };

    // The writer's own file, in a folder only the writer may change.
    const fs::path victimDir = root_ / "victim";
    const fs::path victim = victimDir / "important.txt";
    fs::create_directory(victimDir);
    Write(victim, "important\n");
    const fs::path shared = root_ / "shared";
    fs::create_directory(shared);
    const fs::path link = shared / "report.pdf";
    fs::create_symlink(victim, link);
    if (asRoot) {
        ASSERT_EQ(::chown(victimDir.c_str(), writer, writer), 0);
        ASSERT_EQ(::chown(victim.c_str(), writer, writer), 0);
        ASSERT_EQ(::chown(shared.c_str(), uid(c.FolderOwner), 0), 0);
        ASSERT_EQ(::lchown(link.c_str(), uid(c.LinkOwner), 0), 0);
    }
    ASSERT_EQ(::chmod(shared.c_str(), c.FolderMode), 0);

    const auto write = [&]() -> int {
        const IoResult r = WriteFileAtomically(link.string(), "written through\n");
        return r.Ok() ? 0 : r.Status == IoStatus::ForeignLink ? 10 : 20;
    };
    int outcome = 0;
    if (asRoot) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setresgid(writer, writer, writer) != 0 ||
                ::setresuid(writer, writer, writer) != 0) {
                ::_exit(30);
            }
            ::_exit(write());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    } else {
        outcome = write();
    }

    EXPECT_EQ(outcome, c.Followed ? 0 : 10);
    EXPECT_EQ(Read(victim), c.Followed ? "written through\n" : "important\n");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link itself stays";
    for (const auto& e : fs::directory_iterator(shared)) {
        EXPECT_EQ(e.path(), link) << "nothing else was written into the shared folder";
    }
    for (const auto& e : fs::directory_iterator(victimDir)) {
        EXPECT_EQ(e.path(), victim) << "no temporary file was left beside the file";
    }
}

std::string CaseName(const ::testing::TestParamInfo<LinkCase>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkRule, ::testing::ValuesIn(kLinkCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, WriteThroughLink, ::testing::ValuesIn(kLinkCases), CaseName);

// A chain is followed hop by hop: the writer's own link that leads to one
// planted in a shared folder is refused at that second link.
TEST(WriteThroughLinkChain, RefusesAPlantedLinkBehindAnOwnOne) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's link needs root to plant";
    }
    char tmpl[] = "/tmp/novek-link-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    const fs::path shared = root / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    Write(root / "important.txt", "important\n");
    fs::create_symlink(root / "important.txt", shared / "planted");
    ASSERT_EQ(::lchown((shared / "planted").c_str(), kOther, kOther), 0);
    fs::create_symlink(shared / "planted", root / "mine");

    const IoResult r = WriteFileAtomically((root / "mine").string(), "written through\n");
    EXPECT_EQ(r.Status, IoStatus::ForeignLink);
    EXPECT_EQ(r.Errno, EACCES);
    EXPECT_EQ(Read(root / "important.txt"), "important\n");
    EXPECT_NE(WriteFailureReason(r, 1).find("another user"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace novek
