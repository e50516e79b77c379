// Build tool: turns the UTF-8 catalogue files into a C++ table of
// Windows-1252 texts, and the list of text names into a header of named ids.
// It fails the build on a text that Windows-1252 cannot hold, on a malformed
// line, on an id given twice and on a name whose text is missing in a language.
//
// usage: catalogue_gen OUTPUT.cpp LANG=FILE... [shared=FILE] [names=FILE header=OUTPUT.hpp]
//   LANG is the language index 0..5; the ids of a "shared" file (200..299)
//   are stored once for every language.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace {

bool Fail(const std::string& where, const std::string& why) {
    std::cerr << where << ": " << why << "\n";
    return false;
}

// Parses `"text"` with the escapes \" \\ \r \n \t.
bool ParseQuoted(const std::string& s, std::size_t pos, std::string& out, std::string& error) {
    if (pos >= s.size() || s[pos] != '"') {
        error = "expected a quoted text";
        return false;
    }
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\') {
            if (pos + 1 >= s.size()) {
                error = "unfinished escape";
                return false;
            }
            const char e = s[pos + 1];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    error = std::string("unknown escape \\") + e;
                    return false;
            }
            pos += 2;
        } else {
            out += s[pos++];
        }
    }
    if (pos >= s.size()) {
        error = "missing closing quote";
        return false;
    }
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] != ' ' && s[pos] != '\t' && s[pos] != '\r') {
            error = "text after the closing quote";
            return false;
        }
    }
    return true;
}

bool ReadFile(const std::string& path, bool shared, int language,
              std::map<unsigned, std::string>& table, std::map<unsigned, std::string>& german) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(path, "cannot be read");
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path + ":" + std::to_string(lineNo);
        std::size_t pos = line.find_first_not_of(" \t\r");
        if (pos == std::string::npos || line[pos] == '#') {
            continue;
        }
        unsigned id = 0;
        std::size_t digits = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 6) {
            id = id * 10 + static_cast<unsigned>(line[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || id > 1999) {
            return Fail(where, "expected an id of 0..1999");
        }
        if (shared != (id >= 200 && id <= 299)) {
            return Fail(where, shared ? "a shared file holds only the ids 200..299"
                                      : "the ids 200..299 belong to the shared file");
        }
        pos = line.find_first_not_of(" \t", pos);
        std::string utf8;
        std::string error;
        if (pos == std::string::npos || !ParseQuoted(line, pos, utf8, error)) {
            return Fail(where, error.empty() ? "expected a quoted text" : error);
        }
        const auto bytes = novek::Utf8ToCp1252(utf8);
        if (!bytes) {
            return Fail(where, "holds a character that Windows-1252 cannot store");
        }
        for (char c : *bytes) {
            const auto b = static_cast<unsigned char>(c);
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            if ((b < 0x20 && c != '\r' && c != '\n' && c != '\t') || b == 0x7F || undefined) {
                return Fail(where, "holds a control character");
            }
        }
        const unsigned key = shared ? id
                                    : novek::ShiftedTextId(static_cast<std::uint16_t>(id),
                                                           static_cast<std::int16_t>(language));
        if (!table.emplace(key, *bytes).second) {
            return Fail(where, "id " + std::to_string(id) + " is given twice");
        }
        if (shared || language == 0) {
            german.emplace(id, utf8);
        }
    }
    return true;
}

// One line of the names file: "ID NAME", optionally followed by "# comment".
struct TextName {
    unsigned Id = 0;
    std::string Name;
    std::string Comment;
};

bool IsName(const std::string& name) {
    if (name.size() < 6 || name.compare(0, 5, "kText") != 0) {
        return false;
    }
    for (char c : name) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

// Reads the names and checks that each names a text of every language read.
bool ReadNames(const std::string& path, const std::map<unsigned, std::string>& table,
               const std::vector<int>& languages, std::vector<TextName>& names) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(path, "cannot be read");
    }
    std::map<std::string, unsigned> seen;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path + ":" + std::to_string(lineNo);
        TextName n;
        const auto hash = line.find('#');
        if (hash != std::string::npos) {
            const auto start = line.find_first_not_of(" \t", hash + 1);
            n.Comment = start == std::string::npos ? "" : line.substr(start);
            line.resize(hash);
        }
        std::istringstream fields(line);
        std::string idText;
        if (!(fields >> idText)) {
            continue;
        }
        std::string rest;
        if (idText.find_first_not_of("0123456789") != std::string::npos || idText.size() > 4 ||
            !(fields >> n.Name) || (fields >> rest) || !IsName(n.Name)) {
            return Fail(where, "expected an id and a name kText...");
        }
        n.Id = static_cast<unsigned>(std::stoul(idText));
        if (n.Id > 1999) {
            return Fail(where, "expected an id of 0..1999");
        }
        if (!seen.emplace(n.Name, n.Id).second) {
            return Fail(where, n.Name + " is given twice");
        }
        const bool shared = n.Id >= 200 && n.Id <= 299;
        for (int language : languages) {
            const unsigned key = shared ? n.Id
                                        : novek::ShiftedTextId(static_cast<std::uint16_t>(n.Id),
                                                               static_cast<std::int16_t>(language));
            if (table.count(key) == 0) {
                return Fail(where, n.Name + " has no text in language " + std::to_string(language));
            }
            if (shared) {
                break;
            }
        }
        names.push_back(std::move(n));
    }
    return true;
}

std::string NamesHeader(const std::vector<TextName>& names,
                        const std::map<unsigned, std::string>& german) {
    std::ostringstream out;
    out << "// Generated by catalogue_gen from src/text/text_ids.txt. Do not edit.\n"
           "// The ids of the catalogue texts that the code loads, by name; each comment\n"
           "// shows the German text.\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace novek {\n\n"
           "enum TextId : std::uint16_t {\n";
    for (const TextName& n : names) {
        out << "    " << n.Name << " = " << n.Id << ",  // \"";
        const auto it = german.find(n.Id);
        for (char c : it == german.end() ? std::string() : it->second) {
            if (c == '\r') {
                out << "\\r";
            } else if (c == '\n') {
                out << "\\n";
            } else {
                out << c;
            }
        }
        out << '"';
        if (!n.Comment.empty()) {
            out << "; " << n.Comment;
        }
        out << "\n";
    }
    out << "};\n\n}  // namespace novek\n";
    return out.str();
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        return Fail(path, "cannot be written");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: catalogue_gen OUTPUT.cpp LANG=FILE... [shared=FILE] [names=FILE "
                     "header=OUTPUT.hpp]\n";
        return 2;
    }
    std::map<unsigned, std::string> table;
    std::map<unsigned, std::string> german;
    std::vector<int> languages;
    std::string namesPath;
    std::string headerPath;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "bad argument " << arg << "\n";
            return 2;
        }
        const std::string lang = arg.substr(0, eq);
        if (lang == "names" || lang == "header") {
            (lang == "names" ? namesPath : headerPath) = arg.substr(eq + 1);
            continue;
        }
        const bool shared = lang == "shared";
        const int index = shared ? 0 : std::atoi(lang.c_str());
        if (!shared && (lang.size() != 1 || index < 0 || index > 5)) {
            std::cerr << "bad language " << lang << "\n";
            return 2;
        }
        if (!ReadFile(arg.substr(eq + 1), shared, index, table, german)) {
            return 1;
        }
        if (!shared) {
            languages.push_back(index);
        }
    }
    if (namesPath.empty() != headerPath.empty()) {
        std::cerr << "names and header go together\n";
        return 2;
    }
    std::vector<TextName> names;
    if (!namesPath.empty() && !ReadNames(namesPath, table, languages, names)) {
        return 1;
    }
    std::ostringstream out;
    out << "// Generated by catalogue_gen from resources/lang. Do not edit.\n"
           "#include \"text/catalogue.hpp\"\n\nnamespace novek {\n\n"
           "extern const CatalogueEntry kCatalogueEntries[];\n"
           "extern const std::size_t kCatalogueEntryCount;\n\n"
           "const CatalogueEntry kCatalogueEntries[] = {\n";
    for (const auto& [id, text] : table) {
        out << "    {" << id << ", std::string_view(\"";
        for (char c : text) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out << buf;
        }
        out << "\", " << text.size() << ")},\n";
    }
    out << "};\n\nconst std::size_t kCatalogueEntryCount = " << table.size()
        << ";\n\n}  // namespace novek\n";
    if (!WriteText(argv[1], out.str())) {
        return 1;
    }
    if (!headerPath.empty() && !WriteText(headerPath, NamesHeader(names, german))) {
        return 1;
    }
    return 0;
}
