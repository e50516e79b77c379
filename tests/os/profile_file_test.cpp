/*
 * Checks reading and writing of key=value lines in bracketed sections against real files in a
 * fresh temporary folder. A typical test writes raw bytes, goes through the fixture's helpers and
 * compares the raw bytes again, so encoding, line ends and untouched lines are checked as they lie
 * on disk. The helpers open a new ProfileFile for each call and thus see only what was saved;
 * tests of rereading and of batches keep one object across calls. RenameWatch counts how often the
 * file was replaced, and EnvGuard puts back the variables that the default path depends on.
 */
#include "os/profile_file.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace novek {
namespace {

// A file that cannot be opened gives an empty string and no failure, so comparing against expected
// bytes also catches a missing file.
std::string ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The stream closes on return, so the next statement finds the bytes
// in the file.
void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The order of the entries is unspecified, so compare the result directly only where a single name
// is expected.
std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "novek-ini-XXXXXX").string();
        // mkdtemp fills in the X's inside the string's own buffer; afterwards tmpl holds the real
        // folder name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
        // Just the name: the file does not exist until a test writes it, so a test can also start
        // from a missing file.
        Path = Dir + "/novek.ini";
    }
    void TearDown() override {
        // Undo read-only folders a test left behind, or the removal fails.
        std::error_code ec;
        // If the folder cannot be opened, ec takes the error and the loop body is skipped.
        for (const auto& e : std::filesystem::recursive_directory_iterator(Dir, ec)) {
            if (e.is_directory()) {
                ::chmod(e.path().c_str(), 0700);
            }
        }
        ::chmod(Dir.c_str(), 0700);
        std::filesystem::remove_all(Dir, ec);
    }

    // Reads through a new object, so nothing remembered from an earlier call can hide what is on
    // disk. The result starts as "junk" to prove that it is overwritten even when the value is
    // empty, and the returned count must match its length.
    std::string Get(std::string_view key, std::string_view def = "", std::size_t size = 255,
                    ValueEncoding enc = ValueEncoding::Cp1252) {
        ProfileFile file(Path);
        std::string out = "junk";
        const int n = file.GetProfileString("Novek", key, def, out, size, enc);
        EXPECT_EQ(n, static_cast<int>(out.size()));
        return out;
    }

    // Returns the full result for tests that check the status and the error number; Put reduces it
    // to success or failure.
    IoResult Write(std::string_view key, const std::string& value,
                   ValueEncoding enc = ValueEncoding::Cp1252) {
        ProfileFile file(Path);
        return file.WriteProfileString("Novek", key, &value, enc);
    }
    bool Put(std::string_view key, const std::string& value,
             ValueEncoding enc = ValueEncoding::Cp1252) {
        return Write(key, value, enc).Ok();
    }

    // A null value pointer removes the key, while a pointer to an empty string stores an empty
    // value.
    bool Delete(std::string_view key) {
        ProfileFile file(Path);
        return file.WriteProfileString("Novek", key, nullptr).Ok();
    }

    std::string Dir;
    std::string Path;
};

// Root passes permission checks, so tests that provoke a denial with chmod have to skip. The
// effective id is asked because file access is judged by it.
bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// ---------------------------------------------------------------- reading

struct ReadCase {
    const char* Name;
    const char* Section;
    const char* Key;
    const char* Default;
    // Counts room for a terminator, as a C buffer would: 4 leaves three characters, 1 leaves none,
    // and 0 must also give an empty result and not wrap around to a huge limit.
    std::size_t Size;
    const char* Expected;
};

TEST_F(ProfileFileTest, ReadsValuesAsTheOldPlatformDid) {
    // Names repeat on purpose. Vorlauf also stands in [Other] with 99, and Later stands only in a
    // second section of the same name, so a lookup that ignored sections or merged equal ones
    // would return a wrong value.
    WriteRaw(Path,
             "Orphan=before any section\n"
             "[Other]\n"
             "Vorlauf=99\n"
             "[ novek ]\n"
             "Vorlauf=14\n"
             "Leer=\n"
             "  Nachlauf  =   3   \n"
             "Quoted=\"1 \"\n"
             "HalfQuoted=\"abc\n"
             "Inner=a \"b\" c\n"
             ";Dateiname=commented out\n"
             "  ; Feiertage=also a comment\n"
             "Font=Arial,Standard,17,00000000 ; not a comment\n"
             "Path=C:\\KAL\\a;b#c,d\n"
             "Twice=first\n"
             "TWICE=second\n"
             "no equals sign here\n"
             "=no key\n"
             "Feiertage=01000001\n"
             "[Next]\n"
             "After=x\n"
             "[NOVEK]\n"
             "Later=from a second section\n");
    // Absent and empty must stay distinct: Ahead gives the default, but Leer gives an empty string
    // although its default is "dflt". Cutting applies to both sources: "01000001" at size 4
    // becomes "010", and the default "12345" at size 3 becomes "12".
    const ReadCase cases[] = {
        {"present", "Novek", "Vorlauf", "7", 255, "14"},
        {"absent key gives default", "Novek", "Ahead", "7", 255, "7"},
        {"absent key, empty default", "Novek", "Ahead", "", 255, ""},
        {"empty value is present", "Novek", "Leer", "dflt", 255, ""},
        {"key case", "Novek", "VORLAUF", "", 255, "14"},
        {"section case", "NOVEK", "vorlauf", "", 255, "14"},
        {"blanks around key and value", "Novek", "Nachlauf", "", 255, "3"},
        {"quotes keep blanks", "Novek", "Quoted", "", 255, "1 "},
        {"one quote stays", "Novek", "HalfQuoted", "", 255, "\"abc"},
        {"inner quotes stay", "Novek", "Inner", "", 255, "a \"b\" c"},
        {"comment line", "Novek", ";Dateiname", "none", 255, "none"},
        {"commented key", "Novek", "Dateiname", "none", 255, "none"},
        {"indented comment", "Novek", "Feiertage", "", 255, "01000001"},
        {"semicolon inside value", "Novek", "Font", "", 255,
         "Arial,Standard,17,00000000 ; not a comment"},
        {"backslash hash comma", "Novek", "Path", "", 255, "C:\\KAL\\a;b#c,d"},
        {"first duplicate wins", "Novek", "twice", "", 255, "first"},
        {"line without equals", "Novek", "no equals sign here", "dflt", 255, "dflt"},
        {"other section", "Other", "Vorlauf", "", 255, "99"},
        {"key of another section", "Novek", "After", "dflt", 255, "dflt"},
        {"key before any section", "Novek", "Orphan", "dflt", 255, "dflt"},
        {"second section of the name", "Novek", "Later", "dflt", 255, "dflt"},
        {"missing section", "Absent", "Vorlauf", "dflt", 255, "dflt"},
        {"cut to size - 1", "Novek", "Feiertage", "", 4, "010"},
        {"size 1", "Novek", "Vorlauf", "", 1, ""},
        {"size 0", "Novek", "Vorlauf", "", 0, ""},
        {"default is cut too", "Novek", "Ahead", "12345", 3, "12"},
        {"exact fit", "Novek", "Vorlauf", "", 3, "14"},
    };
    ProfileFile file(Path);
    for (const ReadCase& c : cases) {
        std::string out = "junk";
        const int n = file.GetProfileString(c.Section, c.Key, c.Default, out, c.Size);
        EXPECT_EQ(out, c.Expected) << c.Name;
        // The count is the length after cutting and without a terminator: 3 for "010", not the 8
        // of the stored value.
        EXPECT_EQ(n, static_cast<int>(std::string(c.Expected).size())) << c.Name;
    }
}

TEST_F(ProfileFileTest, ReadsCrlfAndBom) {
    // The byte order mark must be skipped, or the first line would not start with a bracket and
    // the section would be lost. The CR belongs to the line end, the blank before it is trimmed
    // unless quoted, and the last line counts although it has no end.
    WriteRaw(Path, "\xEF\xBB\xBF[Novek]\r\nVorlauf = 14 \r\nQuoted=\" x \"\r\nLast=end");
    EXPECT_EQ(Get("Vorlauf"), "14");
    EXPECT_EQ(Get("Quoted"), " x ");
    EXPECT_EQ(Get("Last"), "end");
}

TEST_F(ProfileFileTest, MissingDamagedOrUnreadableFileGivesDefaults) {
    EXPECT_EQ(Get("Vorlauf", "7"), "7");  // no file yet

    WriteRaw(Path, "this is not\nan INI file = at all\n]]][[[\n");
    EXPECT_EQ(Get("Vorlauf", "7"), "7");

    std::string binary;
    // The formula gives the same bytes on every run. As 7919 is odd, each stretch of 256 steps
    // yields every byte value once, zero, CR and LF among them.
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 7919 + 13) & 0xFF);
    }
    WriteRaw(Path, binary);
    EXPECT_EQ(Get("Vorlauf", "7"), "7");

    std::filesystem::remove(Path);
    // A folder at the file's path cannot be read as a file: reading falls back to the default, and
    // writing must fail and not replace the folder.
    std::filesystem::create_directory(Path);
    EXPECT_EQ(Get("Vorlauf", "7"), "7");
    EXPECT_FALSE(Put("Vorlauf", "14"));
}

TEST_F(ProfileFileTest, FileWithoutReadPermissionGivesDefaultsAndIsNotOverwritten) {
    if (RunningAsRoot()) {
        GTEST_SKIP() << "root reads every file";
    }
    WriteRaw(Path, "[Novek]\nVorlauf=14\n");
    ::chmod(Path.c_str(), 0200);
    // Mode 0200 still permits writing, and the folder is writable too, so the refusal below has to
    // come from the failed read.
    EXPECT_EQ(Get("Vorlauf", "7"), "7");
    // Writing would lose what cannot be read.
    EXPECT_FALSE(Put("Nachlauf", "3"));
    ::chmod(Path.c_str(), 0600);
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=14\n");
}

TEST_F(ProfileFileTest, NulInValueEndsIt) {
    // The explicit length of 27 carries the text past the NUL; without it the string would end
    // after "14".
    WriteRaw(Path, std::string("[Novek]\nVorlauf=14\0garbage\n", 27));
    EXPECT_EQ(Get("Vorlauf"), "14");
}

// ---------------------------------------------------------------- round trips

TEST_F(ProfileFileTest, EveryValueReadsBackAsWritten) {
    std::string allBytes;
    // Zero, CR and LF are left out because one line cannot hold them; the other 253 byte values
    // must all survive.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            allBytes += static_cast<char>(b);
        }
    }
    // Blanks at the ends and outer quotes are the hard cases, since reading trims the former and
    // strips one pair of the latter. The undefined bytes have no character in Windows-1252, yet
    // must come back from the UTF-8 file unchanged.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"number", "7"},
        {"trailing blank", "1 "},
        {"leading blank", " 1"},
        {"only blanks", "   "},
        {"tab", "\tx\t"},
        {"quoted text", "\"quoted\""},
        {"two quotes", "\"\""},
        {"one quote", "\""},
        {"quote and blank", "\" "},
        {"equals", "a=b=c"},
        {"font", "Arial,Standard,17,00000000"},
        {"comment-like", ";x #y"},
        {"backslashes", "\\x\\"},
        {"section-like", "[Novek]"},
        {"umlauts and euro", "\xE4\xF6\xFC\xDF \x80 \xFF"},
        {"undefined bytes", "\x81\x8D\x8F\x90\x9D"},
        {"every byte", allBytes},
    };
    for (const auto& [name, value] : cases) {
        ASSERT_TRUE(Put("Wert", value)) << name;
        // The default "absent" exposes a lost key; an empty default would hide the loss for the
        // empty value.
        EXPECT_EQ(Get("Wert", "absent", 1000), value) << name;
    }
    // The last write replaced the same line each time.
    EXPECT_EQ(ReadRaw(Path).find("Wert="), ReadRaw(Path).rfind("Wert="));
}

TEST_F(ProfileFileTest, QuotesOnlyWhereNeeded) {
    ASSERT_TRUE(Put("A", "1 "));
    ASSERT_TRUE(Put("B", "Arial,Standard,17,00000000"));
    ASSERT_TRUE(Put("C", "\"q\""));
    ASSERT_TRUE(Put("D", ""));
    // A needs quotes or its trailing blank would be trimmed. C gets a second pair because reading
    // removes one: stored as it stands, \"q\" would come back as a bare q. Commas and empty values
    // need none.
    EXPECT_EQ(ReadRaw(Path),
              "[Novek]\n"
              "A=\"1 \"\n"
              "B=Arial,Standard,17,00000000\n"
              "C=\"\"q\"\"\n"
              "D=\n");
}

TEST_F(ProfileFileTest, ConvertsValuesAndNamesBetweenUtf8AndWindows1252) {
    // Windows-1252 from the caller, UTF-8 in the file.
    ASSERT_TRUE(Put("Gr\xFC\xDF", "M\xE4rz \x80"));
    // The key is converted as well as the value: byte FC becomes C3 BC, and 80, the euro sign,
    // becomes the three bytes E2 82 AC.
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nGr\xC3\xBC\xC3\x9F=M\xC3\xA4rz \xE2\x82\xAC\n");
    EXPECT_EQ(Get("GR\xDC\xDF"), "M\xE4rz \x80");  // case folds Windows-1252 letters too

    WriteRaw(Path,
             "[Novek]\n"
             "Latin=caf\xE9\n"                          // not UTF-8: a line from an old WIN.INI
             "Arrow=a\xE2\x86\x92z\n"                   // U+2192 has no Windows-1252 byte
             "Broken=\xC3\n"                            // a sequence cut short
             "Dateiname=/home/j\xC3\xBCrgen/a.kal\n");  // a native path
    // A value that is not valid UTF-8 is handed over byte for byte, so E9 and the lone C3 stay as
    // they are. A valid character without a Windows-1252 byte becomes a question mark, while a
    // Native read still returns its three original bytes.
    EXPECT_EQ(Get("Latin"), "caf\xE9");
    EXPECT_EQ(Get("Arrow"), "a?z");
    EXPECT_EQ(Get("Broken"), "\xC3");
    EXPECT_EQ(Get("Dateiname", "", 120, ValueEncoding::Native), "/home/j\xC3\xBCrgen/a.kal");
    EXPECT_EQ(Get("Arrow", "", 255, ValueEncoding::Native), "a\xE2\x86\x92z");
}

TEST_F(ProfileFileTest, NativeValuesAreWrittenAsTheyAre) {
    const std::string path = "/home/j\xC3\xBCrgen/\xFF raw.kal";  // not even valid UTF-8
    ASSERT_TRUE(Put("Dateiname", path, ValueEncoding::Native));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nDateiname=" + path + "\n");
    EXPECT_EQ(Get("Dateiname", "", 120, ValueEncoding::Native), path);
    // Native leaves out the character conversion only; a leading blank must still survive the
    // trimming done on reading.
    ASSERT_TRUE(Put("Dateiname", " lead.kal", ValueEncoding::Native));
    EXPECT_EQ(Get("Dateiname", "", 120, ValueEncoding::Native), " lead.kal");
}

// ---------------------------------------------------------------- editing a hand-made file

const char* const kHandEdited =
    "; settings of several programs\r\n"
    "[Desktop]\r\n"
    "Wallpaper = C:\\WINDOWS\\ARCADE.BMP\r\n"
    "\r\n"
    "[ novek ]\r\n"
    "  vorlauf   =   7   \r\n"
    "; the user's own note\r\n"
    "Unbekannt=keep me\r\n"
    "this line means nothing\r\n"
    "\r\n"
    "\r\n"
    "[Fonts]\r\n"
    "Arial (TrueType)=ARIAL.FON\r\n";

TEST_F(ProfileFileTest, HandEditedFileKeepsAllButTheChangedLine) {
    struct Case {
        const char* Name;
        const char* Key;
        // No value means deletion; the loop turns it into the null pointer that WriteProfileString
        // expects for that.
        std::optional<std::string> Value;
        std::string Expected;
    };
    const std::string head =
        "; settings of several programs\r\n"
        "[Desktop]\r\n"
        "Wallpaper = C:\\WINDOWS\\ARCADE.BMP\r\n"
        "\r\n"
        "[ novek ]\r\n";
    // Starts with a line that has no equals sign. A new key goes in front of it, behind the last
    // real key line, and not at the end of the section after the blank lines.
    const std::string tail =
        "this line means nothing\r\n"
        "\r\n"
        "\r\n"
        "[Fonts]\r\n"
        "Arial (TrueType)=ARIAL.FON\r\n";
    // In the replacement only the value and the blanks behind it change: "  vorlauf   =   7   "
    // becomes "  vorlauf   =   14", although the caller spelled the key Vorlauf.
    const Case cases[] = {
        {"replace keeps spelling and spacing", "Vorlauf", "14",
         head + "  vorlauf   =   14\r\n; the user's own note\r\nUnbekannt=keep me\r\n" + tail},
        {"new key after the last key line", "Nachlauf", "3",
         head +
             "  vorlauf   =   7   \r\n; the user's own note\r\nUnbekannt=keep me\r\n"
             "Nachlauf=3\r\n" +
             tail},
        {"delete", "Vorlauf", std::nullopt,
         head + "; the user's own note\r\nUnbekannt=keep me\r\n" + tail},
    };
    for (const Case& c : cases) {
        WriteRaw(Path, kHandEdited);
        ProfileFile file(Path);
        const std::string* value = c.Value ? &*c.Value : nullptr;
        ASSERT_TRUE(file.WriteProfileString("Novek", c.Key, value).Ok()) << c.Name;
        EXPECT_EQ(ReadRaw(Path), c.Expected) << c.Name;
    }
}

TEST_F(ProfileFileTest, NewSectionIsAppendedInTheFilesLineEnds) {
    // The unfinished last line first gets the CRLF it lacks, then a blank line sets off the new
    // section. The added ends are CRLF because the file already uses it.
    WriteRaw(Path, "[Desktop]\r\nWallpaper=none");  // no line end on the last line
    ASSERT_TRUE(Put("Vorlauf", "7"));
    EXPECT_EQ(ReadRaw(Path), "[Desktop]\r\nWallpaper=none\r\n\r\n[Novek]\r\nVorlauf=7\r\n");

    // This file already ends in a blank line, so no second one is added, and the new lines end in
    // LF.
    WriteRaw(Path, "[Desktop]\nWallpaper=none\n\n");
    ASSERT_TRUE(Put("Vorlauf", "7"));
    EXPECT_EQ(ReadRaw(Path), "[Desktop]\nWallpaper=none\n\n[Novek]\nVorlauf=7\n");
}

TEST_F(ProfileFileTest, InsertsBehindALastLineWithoutLineEnd) {
    // The old last line receives a line end and the new one goes without, so the file still ends
    // as it did before. The same holds when the header is the only line.
    WriteRaw(Path, "[Novek]\nVorlauf=7");
    ASSERT_TRUE(Put("Nachlauf", "3"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=7\nNachlauf=3");

    WriteRaw(Path, "[Novek]");
    ASSERT_TRUE(Put("Nachlauf", "3"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nNachlauf=3");
}

TEST_F(ProfileFileTest, KeepsTheByteOrderMark) {
    // The mark must stay in front of the header and must not be written twice.
    WriteRaw(Path, "\xEF\xBB\xBF[Novek]\nVorlauf=7\n");
    ASSERT_TRUE(Put("Vorlauf", "14"));
    EXPECT_EQ(ReadRaw(Path), "\xEF\xBB\xBF[Novek]\nVorlauf=14\n");
}

TEST_F(ProfileFileTest, DuplicatesAndDeletion) {
    // The key stands twice in the first section, in different case, and again in a second section
    // of the same name. Writing, deleting and reading reach the first section only, so Vorlauf=3
    // stays in the file while a lookup gives the default.
    WriteRaw(Path, "[Novek]\nVorlauf=1\nVORLAUF=2\nNachlauf=0\n[Novek]\nVorlauf=3\n");
    // A write changes the first line of the key only.
    ASSERT_TRUE(Put("Vorlauf", "9"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=9\nVORLAUF=2\nNachlauf=0\n[Novek]\nVorlauf=3\n");
    // Deleting takes every line of the key in the section, so the key is gone.
    ASSERT_TRUE(Delete("vorlauf"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nNachlauf=0\n[Novek]\nVorlauf=3\n");
    EXPECT_EQ(Get("Vorlauf", "dflt"), "dflt");
    // The last key goes, the header stays.
    ASSERT_TRUE(Delete("Nachlauf"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\n[Novek]\nVorlauf=3\n");
    // Deleting an absent key changes nothing and creates nothing.
    ASSERT_TRUE(Delete("Nachlauf"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\n[Novek]\nVorlauf=3\n");
    std::filesystem::remove(Path);
    ASSERT_TRUE(Delete("Nachlauf"));
    EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST_F(ProfileFileTest, WriteRereadsTheFileFirst) {
    WriteRaw(Path, "[Novek]\nVorlauf=7\n");
    ProfileFile file(Path);
    std::string out;
    // This read loads the file into the object. If the write below worked from that copy, the line
    // added in between would be lost.
    ASSERT_EQ(file.GetProfileString("Novek", "Vorlauf", "", out, 255), 1);

    WriteRaw(Path, "[Novek]\nVorlauf=7\nByHand=1\n");  // another editor
    const std::string three = "3";
    ASSERT_TRUE(file.WriteProfileString("Novek", "Nachlauf", &three).Ok());
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=7\nByHand=1\nNachlauf=3\n");
    // After the write the same object also knows the line that was added from outside.
    EXPECT_EQ(file.GetProfileString("Novek", "ByHand", "", out, 255), 1);
}

TEST_F(ProfileFileTest, RefusesWhatALineCannotHold) {
    WriteRaw(Path, "[Novek]\nVorlauf=7\n");
    ProfileFile file(Path);
    const std::string ok = "1";
    // A CR or LF would split the line in two, and a NUL would end the value when it is read. The
    // length of 3 keeps the NUL inside the test string.
    const std::string bad[] = {"a\rb", "a\nb", std::string("a\0b", 3)};
    for (const std::string& v : bad) {
        SCOPED_TRACE(::testing::PrintToString(v));
        EXPECT_EQ(file.WriteProfileString("Novek", "Vorlauf", &v).Status, IoStatus::NotStorable);
        EXPECT_EQ(file.WriteProfileString("Novek", "Vorlauf", &v, ValueEncoding::Native).Status,
                  IoStatus::NotStorable);
    }
    // Such keys would not be found again under their name: "a=b" would be read as key a, outer
    // blanks would be trimmed, and ";x" would be a comment.
    for (const char* key : {"", "a=b", " lead", "trail ", ";x", "[x", "a\nb"}) {
        EXPECT_EQ(file.WriteProfileString("Novek", key, &ok).Status, IoStatus::NotStorable) << key;
    }
    // Blanks around a section name are trimmed on reading, so \" Novek\" could not be told from
    // Novek, and a bracket or line end inside the name would damage the header.
    for (const char* section : {"", "a]b", " Novek", "a\r"}) {
        EXPECT_EQ(file.WriteProfileString(section, "Vorlauf", &ok).Status, IoStatus::NotStorable)
            << section;
    }
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=7\n");
}

// ---------------------------------------------------------------- where and how it is saved

TEST_F(ProfileFileTest, CreatesItsFolderOnTheFirstWrite) {
    // The helpers take the file from this member, so changing it redirects them to a place whose
    // two parent folders are both missing.
    Path = Dir + "/config/novek/novek.ini";
    EXPECT_EQ(Get("Vorlauf", "7"), "7");
    EXPECT_FALSE(std::filesystem::exists(Dir + "/config"));  // reading creates nothing
    ASSERT_TRUE(Put("Vorlauf", "14"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=14\n");
}

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFile) {
    // A folder on the way that is a regular file.
    WriteRaw(Dir + "/plain", "x");
    // Using a regular file as a folder fails with ENOTDIR even for root, so this half runs before
    // the check for root.
    ProfileFile blocked(Dir + "/plain/novek.ini");
    const std::string v = "14";
    const IoResult r = blocked.WriteProfileString("Novek", "Vorlauf", &v);
    EXPECT_EQ(r.Status, IoStatus::CannotWrite);
    EXPECT_EQ(r.Errno, ENOTDIR);
    EXPECT_FALSE(r.Message);  // the settings store words it
    // Removed so that the folder listing at the end of the test can expect the settings file
    // alone.
    std::filesystem::remove(Dir + "/plain");

    if (RunningAsRoot()) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    WriteRaw(Path, "[Novek]\nVorlauf=7\n");
    ::chmod(Dir.c_str(), 0500);
    // The file itself is still writable; mode 0500 only stops new entries in the folder. The
    // denial therefore shows that a write goes through a second file and does not overwrite the
    // old one in place.
    const IoResult denied = Write("Vorlauf", "14");
    EXPECT_EQ(denied.Status, IoStatus::CannotWrite);
    EXPECT_EQ(denied.Errno, EACCES);
    ::chmod(Dir.c_str(), 0700);
    EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=7\n");
    EXPECT_EQ(FolderEntries(Dir), std::vector<std::string>{"novek.ini"} /* no temporary left */);
}

TEST_F(ProfileFileTest, RefusesToRewriteAFileItCannotReadWhole) {
    // The wanted key stands right at the front, but a file over the limit is not read in part: the
    // lookup gives the default.
    const std::string huge = "[Novek]\nVorlauf=7\n" + std::string(2 * 1024 * 1024, ';') + "\n";
    WriteRaw(Path, huge);
    EXPECT_EQ(Get("Vorlauf", "dflt"), "dflt");
    const IoResult r = Write("Vorlauf", "14");
    // CannotOpen and not CannotWrite, because the write already fails while loading the present
    // content.
    EXPECT_EQ(r.Status, IoStatus::CannotOpen);
    EXPECT_EQ(r.Errno, EFBIG);
    EXPECT_EQ(ReadRaw(Path), huge);
}

TEST_F(ProfileFileTest, KeepsThePermissionsOfTheFile) {
    WriteRaw(Path, "[Novek]\nVorlauf=7\n");
    ::chmod(Path.c_str(), 0640);
    // A write puts a new file in the place of the old one, so the mode does not carry over by
    // itself; it has to be copied to the new file.
    ASSERT_TRUE(Put("Vorlauf", "14"));
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Only saves and restores; the test may set or unset the variable as often as it needs in between.
// The old value is copied because setenv may invalidate the pointer from getenv, and the name must
// outlive the guard because just its pointer is kept. The unnamed namespace allows a class of the
// same name in another test file.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : Name(name) {
        if (const char* v = std::getenv(name)) {
            Old = v;
        }
    }
    ~EnvGuard() {
        if (Old) {
            ::setenv(Name, Old->c_str(), 1);
        } else {
            ::unsetenv(Name);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};

// ---------------------------------------------------------------- line ends

// A lone CR ends a line as LF and CRLF do; a write keeps every line's own end.
TEST_F(ProfileFileTest, LoneCrEndsALine) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // In the last case CR CR LF is two line ends, a lone CR and then a CRLF, with an empty line
    // between them. That line must neither end the section nor vanish on writing.
    const std::vector<Case> cases = {
        {"OnlyCr", "[Novek]\rVorlauf=14\rDateiname=/home/a/kal.kal\r"},
        {"LastLineCr", "[Novek]\nVorlauf=14\nDateiname=/home/a/kal.kal\r"},
        {"Mixed", "[Novek]\r\nVorlauf=14\rDateiname=/home/a/kal.kal\n"},
        {"CrBeforeCrlf", "[Novek]\r\r\nVorlauf=14\r\rDateiname=/home/a/kal.kal\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteRaw(Path, c.Bytes);
        EXPECT_EQ(Get("Vorlauf"), "14");
        EXPECT_EQ(Get("Dateiname", "", 255, ValueEncoding::Native), "/home/a/kal.kal");
        ASSERT_TRUE(Put("Vorlauf", "21"));
        std::string expected = c.Bytes;
        // The search finds the equals sign, so one further is the first digit. Two characters
        // replace two, which means every other byte, line ends included, must be as before.
        expected.replace(expected.find("=14") + 1, 2, "21");
        EXPECT_EQ(ReadRaw(Path), expected);
    }
    // A line added to a file of lone CRs ends in CR too.
    WriteRaw(Path, "[Novek]\rVorlauf=14\r");
    ASSERT_TRUE(Put("Nachlauf", "2"));
    EXPECT_EQ(ReadRaw(Path), "[Novek]\rVorlauf=14\rNachlauf=2\r");
}

// ---------------------------------------------------------------- batches

// The names of the files that were renamed into `dir` since the watch began.
class RenameWatch {
public:
    // IN_MOVED_TO reports names renamed into the folder, not files created or written in place, so
    // one replacement gives one event. Non-blocking mode lets Renamed return once the queue is
    // empty.
    explicit RenameWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO);
        }
    }
    ~RenameWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool Ok() const { return fd_ >= 0; }
    // Reading takes the events out of the queue, so a second call reports only the renames since
    // the first.
    std::vector<std::string> Renamed() {
        std::vector<std::string> names;
        // The buffer is read as inotify_event records and must be aligned like one.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // With nothing pending a non-blocking read returns -1, which is the normal way out of
            // this loop.
            if (n <= 0) {
                return names;
            }
            // One read can deliver several events of different length. The step is the fixed part
            // plus len, which counts the name together with its NUL padding.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                names.emplace_back(e->len > 0 ? e->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
};

TEST_F(ProfileFileTest, BatchReplacesTheFileOnce) {
    const std::string old = "; mine\n[Novek]\nVorlauf=7\nNachlauf=0\n[Other]\nx=1\n";
    WriteRaw(Path, old);
    RenameWatch watch(Dir);
    ASSERT_TRUE(watch.Ok());
    ProfileFile file(Path);
    // From here on changes are kept in memory, and reads through this object see them before the
    // file does.
    file.BeginBatch();
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Vorlauf", "14"}, {"Nachlauf", "3"}, {"Feiertage", "10000001"}, {"USDatum", "1"}};
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(file.WriteProfileString("Novek", key, &value).Ok());
        EXPECT_EQ(ReadRaw(Path), old);  // nothing on disk yet
        std::string out;
        file.GetProfileString("Novek", key, "", out, 255);
        EXPECT_EQ(out, value);  // but the batch reads its own writes
    }
    // Deletes a key that the same batch has just changed, so the final file must have no Nachlauf
    // line at all.
    ASSERT_TRUE(file.WriteProfileString("Novek", "Nachlauf", nullptr).Ok());
    file.BeginBatch();  // nested: only the outermost commits
    EXPECT_TRUE(file.CommitBatch().Ok());
    EXPECT_EQ(ReadRaw(Path), old);
    EXPECT_TRUE(file.CommitBatch().Ok());
    EXPECT_EQ(ReadRaw(Path),
              "; mine\n[Novek]\nVorlauf=14\nFeiertage=10000001\nUSDatum=1\n[Other]\nx=1\n");
    // Four writes and one deletion end in a single replacement. This call also empties the queue,
    // so the check after the next batch counts only that batch.
    EXPECT_EQ(watch.Renamed().size(), 1u);
    EXPECT_EQ(FolderEntries(Dir), std::vector<std::string>{"novek.ini"});

    // A batch that changes nothing writes nothing.
    file.BeginBatch();
    const std::string same = "14";
    ASSERT_TRUE(file.WriteProfileString("Novek", "Vorlauf", &same).Ok());
    EXPECT_TRUE(file.CommitBatch().Ok());
    EXPECT_TRUE(watch.Renamed().empty());
}

// A refused write is left out of the batch; the others are written, in one
// replacement, and the commit reports the refusal.
TEST_F(ProfileFileTest, BatchLeavesOutARefusedWrite) {
    const std::string old = "[Novek]\nVorlauf=7\nNachlauf=0\n";
    struct Case {
        const char* Name;
        std::string Key;
        std::string Value;
        IoStatus Status;
        int Errno;
    };
    const std::vector<Case> cases = {
        {"ValueWithLineBreak", "Nachlauf", "1\r2", IoStatus::NotStorable, 0},
        {"KeyWithEquals", "a=b", "1", IoStatus::NotStorable, 0},
        {"PastTheReadLimit", "Notiz", std::string(ProfileFile::kMaxFileBytes, 'x'),
         IoStatus::CannotWrite, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteRaw(Path, old);
        RenameWatch watch(Dir);
        ProfileFile file(Path);
        file.BeginBatch();
        const std::string v = "14";
        // Good writes stand before and after the refused one: the refusal must neither undo the
        // first nor block the last.
        ASSERT_TRUE(file.WriteProfileString("Novek", "Vorlauf", &v).Ok());
        EXPECT_EQ(file.WriteProfileString("Novek", c.Key, &c.Value).Status, c.Status);
        EXPECT_TRUE(file.WriteProfileString("Novek", "USDatum", &v).Ok());
        const IoResult r = file.CommitBatch();
        // The commit returns the refusal even though the file was replaced, so a failed result
        // does not mean that nothing was saved.
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Errno, c.Errno);
        EXPECT_EQ(ReadRaw(Path), "[Novek]\nVorlauf=14\nNachlauf=0\nUSDatum=14\n");
        EXPECT_EQ(watch.Renamed().size(), 1u);
    }
}

// A batch over a file that cannot be read writes nothing and says why.
TEST_F(ProfileFileTest, BatchOverAFileTooLargeToReadWritesNothing) {
    const std::string huge = "[Novek]\nVorlauf=7\n" + std::string(2 * 1024 * 1024, ';') + "\n";
    WriteRaw(Path, huge);
    ProfileFile file(Path);
    file.BeginBatch();
    const std::string v = "14";
    // There is no content to change, so the write fails at once; the commit repeats the reason
    // and, unlike after a single refused write, leaves the file alone.
    EXPECT_FALSE(file.WriteProfileString("Novek", "Vorlauf", &v).Ok());
    const IoResult r = file.CommitBatch();
    EXPECT_EQ(r.Status, IoStatus::CannotOpen);
    EXPECT_EQ(r.Errno, EFBIG);
    EXPECT_EQ(ReadRaw(Path), huge);
}

// Every file the program writes it can read again: a write that would pass
// the read limit is refused, one that reaches it exactly is read back.
TEST_F(ProfileFileTest, WriteStopsAtTheReadLimit) {
    // Ends in a semicolon so that the filler after it is one long comment, which lookups ignore.
    // The further 1 taken off the filler is its own line end, which makes the text exactly 12
    // bytes shorter than the limit.
    const std::string head = "[Novek]\nVorlauf=7\n;";
    const std::size_t limit = ProfileFile::kMaxFileBytes;
    // "Nachlauf=12\n" takes 12 bytes: the file then ends exactly at the limit.
    std::string bytes = head + std::string(limit - 12 - head.size() - 1, 'c') + "\n";
    WriteRaw(Path, bytes);
    {
        ProfileFile file(Path);
        // "Nachlauf=123" with its line end takes 13 bytes, which would make the file limit + 1
        // long.
        const std::string v = "123";  // one byte too many
        const IoResult r = file.WriteProfileString("Novek", "Nachlauf", &v);
        EXPECT_EQ(r.Status, IoStatus::CannotWrite);
        EXPECT_EQ(r.Errno, EFBIG);
    }
    EXPECT_EQ(ReadRaw(Path), bytes);
    ASSERT_TRUE(Put("Nachlauf", "12"));
    EXPECT_EQ(ReadRaw(Path).size(), limit);
    EXPECT_EQ(Get("Nachlauf"), "12");
    EXPECT_EQ(Get("Vorlauf"), "7");
    // Shorter values still fit.
    ASSERT_TRUE(Put("Vorlauf", "1"));
    EXPECT_EQ(Get("Vorlauf"), "1");
}

TEST(ProfileFileDefaultPath, FollowsTheXdgRule) {
    // Both guards stand before the first change, so the variables are restored even when an ASSERT
    // leaves the test early.
    EnvGuard xdg("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    struct Case {
        const char* Name;
        const char* Xdg;  // nullptr: unset
        const char* Home;
        const char* Expected;
    };
    // A trailing slash must not be doubled in the result. An empty or relative XDG_CONFIG_HOME
    // counts as unset, so the path then comes from HOME.
    const Case cases[] = {
        {"xdg set", "/x/conf", "/home/u", "/x/conf/novek/novek.ini"},
        {"xdg with slash", "/x/conf/", "/home/u", "/x/conf/novek/novek.ini"},
        {"xdg empty", "", "/home/u", "/home/u/.config/novek/novek.ini"},
        {"xdg unset", nullptr, "/home/u", "/home/u/.config/novek/novek.ini"},
        {"xdg relative is ignored", "conf", "/home/u", "/home/u/.config/novek/novek.ini"},
        {"home with slash", nullptr, "/home/u/", "/home/u/.config/novek/novek.ini"},
    };
    for (const Case& c : cases) {
        if (c.Xdg != nullptr) {
            ::setenv("XDG_CONFIG_HOME", c.Xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        ::setenv("HOME", c.Home, 1);
        EXPECT_EQ(ProfileFile::DefaultPath(), c.Expected) << c.Name;
    }

    // Without HOME the password database names the home folder.
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    const std::string fallback = ProfileFile::DefaultPath();
    // Stops the test here, because front() on an empty string is undefined. The home folder
    // depends on the account, so only an absolute start and the fixed ending are checked.
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.front(), '/');
    EXPECT_TRUE(fallback.ends_with("/.config/novek/novek.ini")) << fallback;
}

}  // namespace
}  // namespace novek
