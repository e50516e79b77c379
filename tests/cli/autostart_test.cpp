/*
 * Checks the login entry that the autostart and notify commands write, read and remove, against
 * real files in a scratch folder. SetUp points XDG_CONFIG_HOME into that folder, so the entry
 * path, which comes from the environment, lands there and not in the user's own configuration. The
 * fixture tests call the command functions directly and then look at status, output and the file
 * on disk. Two plain tests need no folder: one checks how a program path is quoted in the entry
 * text, the other how the command line turns down wrong arguments.
 */
#include "cli/autostart.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.hpp"
#include "os/atomic_file.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture and SetUp sets XDG_CONFIG_HOME again, so a changed novek_ or a
// relative config path does not reach the next fixture test.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("novek-autostart-test-" + std::to_string(::getpid()));
        // The folder name holds only the process id, so a run that broke off may have left one of
        // the same name. "config" is deliberately not created here: OnStatusOff checks the mode it
        // gets when "on" makes it.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin dir");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // A stand-in for the installed program, in a folder whose name needs quoting.
        novek_ = (dir_ / "bin dir" / "novek").string();
        std::ofstream(novek_) << "#!/bin/sh\n";
        // A file made by ofstream has no execute bit; owner_all adds it.
        fs::permissions(novek_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Run {
        int Status;
        std::string Out;
        std::string Err;
    };
    // The entry path is worked out anew at each call and novek_ is read then too, so a test may
    // change either between two calls.
    Run Autostart(const std::string& action) {
        OutputBuffer out;
        OutputBuffer err;
        const int status = RunAutostart(action, AutostartEntryPath(), novek_, out, err);
        return {status, out.Text(), err.Text()};
    }
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
    // failed read the caller's own comparison still runs. At most 65536 bytes are asked for.
    std::string Entry() const {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(AutostartEntryPath(), 1 << 16, bytes).Ok());
        return bytes;
    }

    fs::path dir_;
    std::string novek_;
};

TEST_F(AutostartTest, EntryLivesInTheConfigFolderOfTheSettings) {
    EXPECT_EQ(AutostartEntryPath(), (dir_ / "config/autostart/novek.desktop").string());
    // A relative XDG_CONFIG_HOME is ignored, as for the settings file.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(AutostartEntryPath(), (dir_ / ".config/autostart/novek.desktop").string());
}

TEST_F(AutostartTest, OnStatusOff) {
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(Autostart("status").Out.rfind("off:", 0), 0u);

    const Run on = Autostart("on");
    ASSERT_EQ(on.Status, 0) << on.Err;
    const std::string entry = Entry();
    // The line breaks on both sides pin the whole line; the quotes are there because of the space
    // in "bin dir".
    EXPECT_NE(entry.find("\nExec=\"" + novek_ + "\" /E\n"), std::string::npos) << entry;
    const std::string validate = "desktop-file-validate '" + AutostartEntryPath() + "'";
    // Needs desktop-file-validate on the PATH: without it the shell returns a non-zero status and
    // the test fails.
    EXPECT_EQ(std::system(validate.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "config").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a created config folder is private";

    EXPECT_EQ(Autostart("status").Out, "on: " + AutostartEntryPath() + "\n");
    // A second on rewrites its own entry.
    EXPECT_EQ(Autostart("on").Status, 0);

    const Run off = Autostart("off");
    EXPECT_EQ(off.Status, 0) << off.Err;
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));
    EXPECT_EQ(Autostart("off").Status, 0) << "nothing to remove is no error";
}

TEST_F(AutostartTest, AnEntryOfTheUsersOwnIsLeftAlone) {
    fs::create_directories(dir_ / "config/autostart");
    const std::string own = "[Desktop Entry]\nType=Application\nName=Novek\nExec=novek\n";
    std::ofstream(AutostartEntryPath()) << own;

    EXPECT_NE(Autostart("status").Out.find("not written by novek-cli"), std::string::npos);
    const Run off = Autostart("off");
    EXPECT_EQ(off.Status, 1);
    EXPECT_NE(off.Err.find("stays as it is"), std::string::npos);
    EXPECT_EQ(Autostart("on").Status, 1);
    // Compared after both "off" and "on", so neither refusal may have touched a byte.
    EXPECT_EQ(Entry(), own);
}

TEST_F(AutostartTest, OnNeedsAnInstalledNovek) {
    novek_ = (dir_ / "nowhere/novek").string();
    const Run on = Autostart("on");
    EXPECT_EQ(on.Status, 1);
    EXPECT_NE(on.Err.find("no novek beside novek-cli"), std::string::npos);
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));
}

TEST(AutostartEntryText, ExecQuotesWhatTheDesktopRulesReserve) {
    struct Case {
        std::string Path;
        std::string Exec;
    };
    // A path with a space, dollar or quote is put in double quotes. The backslash before a dollar
    // or quote is itself escaped in the file, so a$b is stored with two backslashes, written as
    // four in these literals. A percent sign would begin a field code and is doubled, without
    // needing quotes.
    const Case cases[] = {
        {"/usr/bin/novek", "Exec=/usr/bin/novek /E"},
        {"/opt/my apps/novek", "Exec=\"/opt/my apps/novek\" /E"},
        {"/opt/a$b/novek", "Exec=\"/opt/a\\\\$b/novek\" /E"},
        {"/opt/100%/novek", "Exec=/opt/100%%/novek /E"},
        {"/opt/x\"y/novek", "Exec=\"/opt/x\\\\\"y/novek\" /E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const auto entry = AutostartEntry(c.Path);
        ASSERT_TRUE(entry);
        EXPECT_NE(entry->find("\n" + c.Exec + "\n"), std::string::npos) << *entry;
    }
    // An entry value ends with its line, so a path with a line break yields no entry at all.
    EXPECT_FALSE(AutostartEntry("/opt/new\nline/novek"));
}

TEST(AutostartCli, TakesExactlyOneAction) {
    for (const std::string command : {"autostart", "notify"}) {
        // No action, an unknown one and one argument too many, for both commands: six runs. The
        // first list spells out its type so that the bare braces after it can take it. Status 2
        // marks wrong usage, unlike the 1 of a refused action.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command}, {command, "maybe"}, {command, "on", "x"}}) {
            OutputBuffer out;
            OutputBuffer err;
            EXPECT_EQ(RunCli(args, out, err), 2);
            EXPECT_NE(err.Text().find(command + " takes on, off or status"), std::string::npos);
        }
    }
}

// The notification agent's entry lives beside novek's: both may be on, and
// each command touches only its own file.
TEST_F(AutostartTest, TheNotifyEntryStandsBesideTheProgramsOwn) {
    const std::string agent = (dir_ / "bin dir" / "novek-notify").string();
    std::ofstream(agent) << "#!/bin/sh\n";
    fs::permissions(agent, fs::perms::owner_all);
    const std::string path = LoginEntryPath(kNotifyLoginEntry);
    EXPECT_EQ(path, (dir_ / "config/autostart/novek-notify.desktop").string());
    // The program is a parameter so that a missing agent can be tried against the same entry path.
    const auto notify = [&](const std::string& action, const std::string& program) {
        OutputBuffer out;
        OutputBuffer err;
        const int status = RunLoginEntry(kNotifyLoginEntry, action, path, program, out, err);
        return Run{status, out.Text(), err.Text()};
    };

    const Run missing = notify("on", (dir_ / "nowhere/novek-notify").string());
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("no novek-notify beside novek-cli"), std::string::npos);

    ASSERT_EQ(Autostart("on").Status, 0);
    const Run on = notify("on", agent);
    ASSERT_EQ(on.Status, 0) << on.Err;
    std::string entry;
    ASSERT_TRUE(ReadWholeFile(path, 1 << 16, entry).Ok());
    // The line ends right after the closing quote: the agent is started without the /E that
    // novek's entry passes.
    EXPECT_NE(entry.find("\nExec=\"" + agent + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nX-Novek-Autostart=novek-cli\n"), std::string::npos) << entry;
    const std::string validate = "desktop-file-validate '" + path + "'";
    EXPECT_EQ(std::system(validate.c_str()), 0);
    EXPECT_EQ(notify("status", agent).Out, "on: " + path + "\n");

    EXPECT_EQ(notify("off", agent).Status, 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(AutostartEntryPath())) << "novek's own entry stays";

    // A file of the user's own under that name is not ours to replace.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n";
    const Run foreign = notify("off", agent);
    EXPECT_EQ(foreign.Status, 1);
    EXPECT_NE(foreign.Err.find("not written by novek-cli notify"), std::string::npos);
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace novek
