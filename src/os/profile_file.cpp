#include "os/profile_file.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "os/atomic_file.hpp"
#include "os/user_folders.hpp"
#include "text/cp1252.hpp"

namespace novek {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool BreaksLine(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

struct Line {
    std::string Text;  // without its line end
    std::string Eol;   // "\n", "\r\n", or empty on a last line without one
};

struct Document {
    std::string Bom;
    std::vector<Line> Lines;
    std::string Eol = "\n";  // the file's own style, for the lines we add
};

Document Split(std::string_view bytes) {
    Document doc;
    if (bytes.starts_with(kBom)) {
        doc.Bom = kBom;
        bytes.remove_prefix(kBom.size());
    }
    // LF, CRLF and a lone CR each end a line, so that a value never keeps a CR.
    bool styleSeen = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            doc.Lines.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        const std::string_view eol = bytes.substr(end, crlf ? 2 : 1);
        if (!styleSeen) {
            doc.Eol = std::string(eol);
            styleSeen = true;
        }
        doc.Lines.push_back({std::string(bytes.substr(start, end - start)), std::string(eol)});
        start = end + eol.size();
    }
    return doc;
}

std::string Join(const Document& doc) {
    std::string out = doc.Bom;
    for (const Line& line : doc.Lines) {
        out += line.Text;
        out += line.Eol;
    }
    return out;
}

enum class LineKind { Other, Header, Key };

struct ParsedLine {
    LineKind Kind = LineKind::Other;
    std::string_view Name;       // section or key, trimmed
    std::string_view Value;      // trimmed, quotes still on
    std::size_t ValueStart = 0;  // where a rewritten value goes; the rest before it stays
};

ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    const std::string_view lead = Trim(text);
    if (lead.empty() || lead.front() == ';') {
        return parsed;
    }
    if (lead.front() == '[') {
        const std::size_t close = lead.find(']');
        if (close != std::string_view::npos) {
            parsed.Kind = LineKind::Header;
            parsed.Name = Trim(lead.substr(1, close - 1));
        }
        return parsed;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return parsed;
    }
    parsed.Name = Trim(text.substr(0, eq));
    if (parsed.Name.empty()) {
        return parsed;
    }
    parsed.Kind = LineKind::Key;
    parsed.ValueStart = eq + 1;
    while (parsed.ValueStart < text.size() && IsBlank(text[parsed.ValueStart])) {
        ++parsed.ValueStart;
    }
    parsed.Value = Trim(text.substr(eq + 1));
    return parsed;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    return IsBlank(value.front()) || IsBlank(value.back()) ||
           (value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

// UTF-8 to Windows-1252 that never fails: a byte that does not start a valid
// sequence stands for itself, a character without a Windows-1252 byte becomes
// '?' and sets `lossy`.
std::string DecodeLenient(std::string_view in, bool& lossy) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto c = DecodeUtf8At(in, i);
        if (!c) {
            out += in[i];
            ++i;
            continue;
        }
        if (const auto byte = Cp1252Byte(c->CodePoint)) {
            out += static_cast<char>(*byte);
        } else {
            out += '?';
            lossy = true;
        }
        i += c->Length;
    }
    return out;
}

// Upper case of a Windows-1252 letter, as the old platform compared names.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 0x20);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
        case 0x9A:  // š
        case 0x9C:  // œ
        case 0x9E:  // ž
            return static_cast<unsigned char>(c - 0x10);
        case 0xFF:  // ÿ
            return 0x9F;
        default:
            return c;
    }
}

bool NamesMatch(std::string_view fileName, std::string_view name) {
    bool lossy = false;
    const std::string decoded = DecodeLenient(fileName, lossy);
    if (lossy || decoded.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(decoded[i])) !=
            FoldCase(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

struct Location {
    std::optional<std::size_t> Header;   // the first header of the section
    std::optional<std::size_t> LastKey;  // its last key line of any name
    std::vector<std::size_t> Matches;    // its lines of the key, in file order
};

Location Locate(const Document& doc, std::string_view section, std::string_view key) {
    Location loc;
    bool inSection = false;
    for (std::size_t i = 0; i < doc.Lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(doc.Lines[i].Text);
        if (parsed.Kind == LineKind::Header) {
            // A second section of the same name is not read, as before.
            inSection = !loc.Header && NamesMatch(parsed.Name, section);
            if (inSection) {
                loc.Header = i;
            }
        } else if (parsed.Kind == LineKind::Key && inSection) {
            loc.LastKey = i;
            if (NamesMatch(parsed.Name, key)) {
                loc.Matches.push_back(i);
            }
        }
    }
    return loc;
}

void InsertLine(Document& doc, std::size_t pos, std::string text) {
    Line line{std::move(text), doc.Eol};
    // Behind a last line that has no line end, the new line becomes the last.
    if (pos > 0 && doc.Lines[pos - 1].Eol.empty()) {
        doc.Lines[pos - 1].Eol = doc.Eol;
        line.Eol.clear();
    }
    doc.Lines.insert(doc.Lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
}

bool ValidSection(std::string_view s) {
    return !s.empty() && Trim(s) == s && !BreaksLine(s) && s.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
    return !k.empty() && Trim(k) == k && !BreaksLine(k) && k.find('=') == std::string_view::npos &&
           k.front() != '[' && k.front() != ';';
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

std::string ProfileFile::DefaultPath() {
    const std::string folder = UserFolder(UserFolderKind::Config);
    return folder.empty() ? std::string() : folder + "/novek.ini";
}

IoResult ProfileFile::Load(std::string& bytes) const {
    IoResult read = ReadWholeFile(path_, kMaxFileBytes + 1, bytes);
    if (read.Ok()) {
        return bytes.size() > kMaxFileBytes ? IoResult::Failed(IoStatus::CannotOpen, EFBIG) : read;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        bytes.clear();
        return {};
    }
    return read;
}

int ProfileFile::GetProfileString(std::string_view section, std::string_view key,
                                  std::string_view def, std::string& out, std::size_t size,
                                  ValueEncoding encoding) {
    if (!cache_) {
        // A file that cannot be read reads as an empty one; its writes fail.
        std::string bytes;
        cache_ = Load(bytes).Ok() ? std::move(bytes) : std::string();
    }
    const Document doc = Split(*cache_);
    const Location loc = Locate(doc, section, key);
    std::string value(def);
    if (!loc.Matches.empty()) {
        std::string_view raw = Unquote(ParseLine(doc.Lines[loc.Matches.front()].Text).Value);
        raw = raw.substr(0, raw.find('\0'));
        bool lossy = false;
        value = encoding == ValueEncoding::Native ? std::string(raw) : DecodeLenient(raw, lossy);
    }
    out.assign(value, 0, size == 0 ? 0 : size - 1);
    return static_cast<int>(out.size());
}

IoResult ProfileFile::WriteProfileString(std::string_view section, std::string_view key,
                                         const std::string* value, ValueEncoding encoding) {
    if (batch_ && !batch_->Loaded.Ok()) {
        return batch_->Loaded;  // a file that cannot be read is not written
    }
    if (!ValidSection(section) || !ValidKey(key) || (value != nullptr && BreaksLine(*value))) {
        return Refuse(IoResult::Failed(IoStatus::NotStorable, 0));
    }
    std::string current;
    if (batch_) {
        current = batch_->Bytes;
    } else {
        // Another editor may have changed the file since it was last read.
        if (IoResult read = Load(current); !read.Ok()) {
            return read;
        }
        cache_ = current;
    }
    Document doc = Split(current);
    const Location loc = Locate(doc, section, key);

    if (value == nullptr) {
        // Every line of the key goes, so that a later one does not show through.
        for (auto it = loc.Matches.rbegin(); it != loc.Matches.rend(); ++it) {
            doc.Lines.erase(doc.Lines.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    } else {
        std::string text = encoding == ValueEncoding::Native ? *value : Cp1252ToUtf8(*value);
        if (NeedsQuotes(text)) {
            text = '"' + text + '"';
        }
        if (!loc.Matches.empty()) {
            // The line keeps its own spelling and spacing up to the value.
            Line& line = doc.Lines[loc.Matches.front()];
            line.Text.resize(ParseLine(line.Text).ValueStart);
            line.Text += text;
        } else {
            std::string keyLine = Cp1252ToUtf8(key) + '=' + text;
            if (loc.Header) {
                InsertLine(doc, (loc.LastKey ? *loc.LastKey : *loc.Header) + 1, std::move(keyLine));
            } else {
                if (!doc.Lines.empty()) {
                    if (doc.Lines.back().Eol.empty()) {
                        doc.Lines.back().Eol = doc.Eol;
                    }
                    if (!Trim(doc.Lines.back().Text).empty()) {
                        doc.Lines.push_back({"", doc.Eol});
                    }
                }
                doc.Lines.push_back({'[' + Cp1252ToUtf8(section) + ']', doc.Eol});
                doc.Lines.push_back({std::move(keyLine), doc.Eol});
            }
        }
    }

    std::string bytes = Join(doc);
    // What the program writes it must be able to read again.
    if (bytes.size() > kMaxFileBytes) {
        return Refuse(IoResult::Failed(IoStatus::CannotWrite, EFBIG));
    }
    if (batch_) {
        batch_->Bytes = bytes;
        cache_ = std::move(bytes);
        return {};
    }
    if (bytes == current) {
        return {};
    }
    IoResult written = Store(bytes);
    if (written.Ok()) {
        cache_ = std::move(bytes);
    }
    return written;
}

IoResult ProfileFile::Refuse(IoResult failure) {
    if (batch_ && batch_->FirstRefused.Ok()) {
        batch_->FirstRefused = failure;
    }
    return failure;
}

IoResult ProfileFile::Store(const std::string& bytes) {
    const std::size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // A failure here shows in the write below.
        std::error_code ec;
        std::filesystem::create_directories(path_.substr(0, slash), ec);
    }
    return WriteFileAtomically(path_, bytes);
}

void ProfileFile::BeginBatch() {
    if (batchDepth_++ > 0) {
        return;
    }
    batch_.emplace();
    std::string current;
    batch_->Loaded = Load(current);
    if (batch_->Loaded.Ok()) {
        batch_->Bytes = current;
        batch_->Original = std::move(current);
        cache_ = batch_->Bytes;
    }
}

IoResult ProfileFile::CommitBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) {
        return {};
    }
    Batch batch = std::move(*batch_);
    batch_.reset();
    if (!batch.Loaded.Ok()) {
        cache_.reset();  // the next read sees the file again
        return batch.Loaded;
    }
    if (batch.Bytes != batch.Original) {
        IoResult written = Store(batch.Bytes);
        if (!written.Ok()) {
            // The file keeps every old value.
            cache_.reset();
            return written;
        }
        cache_ = std::move(batch.Bytes);
    }
    return batch.FirstRefused;
}

}  // namespace novek
