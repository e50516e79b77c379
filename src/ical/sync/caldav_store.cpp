/*
 * Talks to one CalDAV collection over libcurl and presents it as a SyncStore: list, fetch, create,
 * update and remove items. OpenCalDavStore checks the URL, obtains the password and the
 * certificates, and builds the store. Each operation builds a URL and often an XML body, passes
 * through Request and RequestOnce, and, where a multistatus is expected, through MultiStatus,
 * which parses the reply with expat into a small tree. Hrefs from the server are resolved against
 * the collection's URL and dropped when they lie outside it. The requests share one curl handle,
 * so a store handles one request at a time, and it remembers the collection check and the login
 * scheme between them.
 */
#include "ical/sync/caldav_store.hpp"

#include <curl/curl.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "os/atomic_file.hpp"
#include "os/user_folders.hpp"

namespace novek {

namespace {

// Reply elements are compared by namespace URI and local name, so the prefixes a server picks (D:,
// d: or none) make no difference.
constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
// 512 MiB, or 536870912 bytes. This also keeps a reply's size within the int that XML_Parse takes,
// so raising it beyond 2147483647 would break ParseXml.
constexpr std::size_t kMaxReplyBytes = std::size_t{512} << 20;
// Hrefs per multiget request. This bounds the size of one request and its reply; Fetch sends as
// many requests as needed.
constexpr std::size_t kMultigetBatch = 500;

// --- a small tree of the XML reply --------------------------------------

struct XmlNode {
    // The namespace URI, empty for an element that has none.
    std::string Ns;
    std::string Name;
    // The character data directly inside this element, joined over its pieces. The text of child
    // elements stays with them.
    std::string Text;
    std::vector<std::unique_ptr<XmlNode>> Children;

    bool Is(const char* ns, const char* name) const { return Ns == ns && Name == name; }
    // Looks at direct children only, where Find goes through the whole subtree. Use this one where
    // the level matters, as with the status of a response against the status of its propstat.
    const XmlNode* Child(const char* ns, const char* name) const {
        for (const auto& c : Children) {
            if (c->Is(ns, name)) {
                return c.get();
            }
        }
        return nullptr;
    }
    // The first element of that name here or below, in document order.
    const XmlNode* Find(const char* ns, const char* name) const {
        // Walks the subtree with a list of its own in place of recursion. The node itself is
        // tested first.
        std::vector<const XmlNode*> todo{this};
        while (!todo.empty()) {
            const XmlNode* n = todo.back();
            todo.pop_back();
            if (n->Is(ns, name)) {
                return n;
            }
            // Children are pushed last to first, because the list is taken from its end: for
            // children a and b, b is pushed, then a, and a with all below it is visited before b.
            for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) {
                todo.push_back(it->get());
            }
        }
        return nullptr;
    }
};

struct XmlBuilder {
    // Needed by EntityDeclaration, which gets this builder as its user data and has to stop the
    // parser.
    XML_Parser Parser = nullptr;
    std::unique_ptr<XmlNode> Root;
    // The open elements from the root to the innermost. The pointers do not own: the nodes belong
    // to the tree under Root and keep their addresses when their owners are moved.
    std::vector<XmlNode*> Stack;
};

// Expat joins the namespace and the local name with the separator that ParseXml chose: "DAV:", the
// byte 1 and "href" become Ns "DAV:" and Name "href". Without a separator the whole name is local.
void SplitName(const char* qualified, XmlNode& node) {
    const char* sep = std::strchr(qualified, '\x01');
    if (sep == nullptr) {
        node.Name = qualified;
    } else {
        node.Ns.assign(qualified, sep);
        node.Name = sep + 1;
    }
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char**) {
    auto* b = static_cast<XmlBuilder*>(data);
    auto node = std::make_unique<XmlNode>();
    SplitName(name, *node);
    // Taken before the move below, which leaves `node` empty. The element is pushed on the stack
    // by this pointer after its parent or Root owns it.
    XmlNode* raw = node.get();
    if (b->Stack.empty()) {
        if (!b->Root) {
            b->Root = std::move(node);
        }
    } else {
        b->Stack.back()->Children.push_back(std::move(node));
    }
    b->Stack.push_back(raw);
}

void XMLCALL EndElement(void* data, const XML_Char*) {
    auto* b = static_cast<XmlBuilder*>(data);
    if (!b->Stack.empty()) {
        b->Stack.pop_back();
    }
}

// Expat may deliver one text in several pieces, for instance around line ends and entities, so
// each piece is appended. `s` is not null-terminated; `len` alone tells its end.
void XMLCALL CharacterData(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<XmlBuilder*>(data);
    if (!b->Stack.empty()) {
        b->Stack.back()->Text.append(s, static_cast<std::size_t>(len));
    }
}

// Refuses entity declarations, so a reply cannot blow itself up.
void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // XML_FALSE stops for good, not for a later resume. XML_Parse then returns an error, and
    // ParseXml reports the reply as unreadable.
    XML_StopParser(static_cast<XmlBuilder*>(data)->Parser, XML_FALSE);
}

// Returns the root element, or null with `error` set. The builder lives on this stack frame, which
// is enough because the parser is freed before the return.
std::unique_ptr<XmlNode> ParseXml(const std::string& text, std::string& error) {
    // The separator is the byte 1, which XML 1.0 does not allow in a document, so it cannot be
    // part of a namespace or name. SplitName looks for the same byte.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    if (parser == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    XmlBuilder builder;
    builder.Parser = parser;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, CharacterData);
    XML_SetEntityDeclHandler(parser, EntityDeclaration);
    // The reply is handed over in one piece and marked as final, so a document that breaks off in
    // the middle is an error and not a partial tree.
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    if (!ok) {
        // The error code and line belong to the parser and have to be read before it is freed.
        error = std::string("the reply is no XML: ") + XML_ErrorString(XML_GetErrorCode(parser)) +
                " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    if (!ok || !builder.Root) {
        if (ok) {
            error = "the reply is empty";
        }
        return nullptr;
    }
    return std::move(builder.Root);
}

// For text placed into request bodies, such as hrefs and sync tokens. A path with an ampersand
// would otherwise make the request malformed XML.
std::string XmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Trim(std::string s) {
    // Positions of the first and last character that is no white space, both inclusive, hence the
    // + 1: for two blanks, "ab" and a blank they are 2 and 3, giving length 2. Text of white space
    // alone gives an empty string.
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// --- URLs ----------------------------------------------------------------

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Gives one part of the URL as a copy and frees libcurl's string. A part that is absent and one
// that cannot be read both come back empty.
std::string UrlPart(CURLU* u, CURLUPart part) {
    char* s = nullptr;
    if (curl_url_get(u, part, &s, 0) != CURLUE_OK || s == nullptr) {
        return {};
    }
    std::string out = s;
    curl_free(s);
    return out;
}

// What decides whether two URLs are on the same server. All three members must be equal.
struct Origin {
    std::string Scheme, Host, Port;
    bool operator==(const Origin&) const = default;
};

Origin OriginOf(CURLU* u) {
    Origin o{UrlPart(u, CURLUPART_SCHEME), UrlPart(u, CURLUPART_HOST), {}};
    char* port = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none: an https URL without
    // a port and one with :443 both get "443" and compare equal.
    if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
        o.Port = port;
        curl_free(port);
    }
    // Host names do not depend on case, but the comparison of Origin does, so the host is lowered
    // first.
    for (char& c : o.Host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return o;
}

// --- the password --------------------------------------------------------

bool RunPasswordCommand(const std::string& line, std::string& password, std::string& error) {
    bool ok = true;
    // The line is split here and run without a shell, so pipes, variables and ~ in it are passed
    // on literally. A user who needs them has to name a shell in the command.
    std::vector<std::string> words = SplitCommandLine(line, ok);
    if (!ok || words.empty()) {
        error = "SyncPasswordCommand is no command line (an open quote?)";
        return false;
    }
    int fds[2];
    // With O_CLOEXEC both pipe ends vanish from the command at exec. The copy that dup2 puts on
    // its standard output does not carry the flag and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot run SyncPasswordCommand: ") + std::strerror(errno);
        return false;
    }
    // These pointers lead into `words`, which must not change until the command is started. The
    // array is built before the fork, so the child only has to call dup2 and execvp.
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = std::string("cannot run SyncPasswordCommand: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and stream buffers that
        // the child inherited; 127 is the shells' status for a command that was not found, and it
        // shows up in the message below.
        _exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end by now. Were it still open, the read below would not see
    // the end of the output.
    std::string output;
    char buf[4096];
    while (output.size() < 65536) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Collects the child so that no zombie remains, and tries again when a signal interrupts the
    // wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A command that failed gives no password even when it printed something. One ended by a
    // signal has no exit status, so the message leaves that part out.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "SyncPasswordCommand (" + words[0] + ") failed" +
                (WIFEXITED(status) ? " with exit status " + std::to_string(WEXITSTATUS(status))
                                   : std::string());
        return false;
    }
    // Only the first line counts, with or without a line end: "abc", a carriage return, a newline
    // and "note" give "abc". When there is no newline, find returns npos and the whole output is
    // taken.
    password = output.substr(0, output.find('\n'));
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    std::fill(output.begin(), output.end(), '\0');
    return true;
}

// The password from ~/.netrc, which must not be open to others.
bool NetrcPassword(const std::string& host, std::string& user, std::string& password,
                   std::string& error) {
    const std::string home = UserFolder(UserFolderKind::Home);
    // No home folder or no .netrc is no error: the password stays empty and the server decides
    // whether it wants one.
    if (home.empty()) {
        return true;
    }
    const std::string path = home + "/.netrc";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return true;
    }
    // 077 selects the permission bits of group and others. Mode 0600 leaves 0 and passes; mode
    // 0644 leaves 044 and is refused.
    if ((st.st_mode & 077) != 0) {
        error = path + " may be read by others; make it yours alone (chmod 600 " + path +
                ") and sync again";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, 1 << 20, text).Ok()) {
        error = "cannot read " + path;
        return false;
    }
    // The result is not looked at: when no entry fits, `user` and `password` stay as they came,
    // and the request goes out with those.
    PasswordFromNetrc(text, host, user, password);
    std::fill(text.begin(), text.end(), '\0');
    return true;
}

// --- the store -----------------------------------------------------------

struct Reply {
    // The status of the HTTP answer, 0 until a request has completed.
    long Status = 0;
    std::string Body;
    std::string Etag;
    std::string Location;
    std::vector<std::string> AuthSchemes;  // of WWW-Authenticate, in lower case
    // Set by OnBody when it cuts the transfer off, so that RequestOnce can name the reason.
    bool TooLarge = false;
};

// Appends a piece of the reply. Returning less than was offered makes libcurl end the transfer
// with a write error, which is how the size limit takes effect before the memory is used.
std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* r = static_cast<Reply*>(user);
    if (r->Body.size() + size * n > kMaxReplyBytes) {
        r->TooLarge = true;
        return 0;
    }
    r->Body.append(data, size * n);
    return size * n;
}

// Called by libcurl for each header line, including the status line. It keeps the few headers the
// store needs and returns the full size, as anything else would abort the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* user) {
    auto* r = static_cast<Reply*>(user);
    const std::string_view line(data, size * n);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        // Header names do not depend on case, and HTTP/2 sends them in lower case, so they are
        // lowered before the comparison.
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::string value = Trim(std::string(line.substr(colon + 1)));
        if (name == "etag") {
            r->Etag = value;
        } else if (name == "location") {
            r->Location = value;
        } else if (name == "www-authenticate") {
            // The scheme is the first word: Digest realm="x" is kept as "digest". A value without
            // a blank is taken whole.
            std::string scheme = value.substr(0, value.find(' '));
            for (char& c : scheme) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            r->AuthSchemes.push_back(scheme);
        }
    } else if (line.starts_with("HTTP/")) {
        // A status line begins another answer within the same transfer, such as the one after an
        // interim 100 or after the first round of Digest. What the earlier answer said must not be
        // taken for the final one.
        r->Etag.clear();
        r->Location.clear();
        r->AuthSchemes.clear();
    }
    return size * n;
}

// One collection on one server. The curl handle is reused over the store's lifetime, so the calls
// must follow one another and not overlap.
class CalDavStore : public SyncStore {
public:
    CalDavStore(const CalDavOptions& options, std::string user, std::string password,
                std::string caBundle, Url base)
        : options_(options),
          user_(std::move(user)),
          password_(std::move(password)),
          caBundle_(std::move(caBundle)),
          base_(std::move(base)) {
        curl_ = curl_easy_init();
        // These three are derived from `base_` once. `path_` is the prefix that ItemHref puts
        // before names and demands of the server's hrefs.
        url_ = UrlPart(base_.get(), CURLUPART_URL);
        path_ = UrlPart(base_.get(), CURLUPART_PATH);
        origin_ = OriginOf(base_.get());
    }
    ~CalDavStore() override {
        std::fill(password_.begin(), password_.end(), '\0');
        if (curl_ != nullptr) {
            curl_easy_cleanup(curl_);
        }
    }

    std::string Target() const override { return url_; }

    // Fills `out` with either every item or the changes since `token`; `out.Full` tells which. The
    // collection is checked before the first listing, and after a failed check the next call
    // checks again.
    bool List(const std::string& token, Listing& out, std::string& error) override {
        out = Listing{};
        if (!checked_ && !CheckCollection(error)) {
            return false;
        }
        if (syncCollection_) {
            bool fellBack = false;
            if (SyncCollection(token, out, error, fellBack)) {
                return true;
            }
            // Only a refused token is worth a second try. Other failures, such as a lost
            // connection or a wrong password, go to the caller as they are.
            if (!fellBack) {
                return false;
            }
            // The server forgot the token: every item, from no token.
            out = Listing{};
            // The empty token makes this a full listing. It also rules out a second fallback,
            // since SyncCollection does not report an empty token as refused.
            return SyncCollection(std::string(), out, error, fellBack);
        }
        // For servers without the sync-collection report. The token is not used, and the listing
        // is always full.
        return PropfindAll(out, error);
    }

    // Gets the text of the items by their hrefs. `out` may be shorter than `hrefs` and in another
    // order, so the results have to be matched by href. After a failure it may hold the batches
    // that came before.
    bool Fetch(const std::vector<std::string>& hrefs, std::vector<FetchedItem>& out,
               std::string& error) override {
        out.clear();
        for (std::size_t at = 0; at < hrefs.size(); at += kMultigetBatch) {
            std::string body =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
            // The end of this batch: 1200 hrefs go out as 0 to 499, 500 to 999 and 1000 to 1199.
            // No hrefs at all send no request.
            const std::size_t end = std::min(hrefs.size(), at + kMultigetBatch);
            for (std::size_t i = at; i < end; ++i) {
                body += "<D:href>" + XmlEscape(hrefs[i]) + "</D:href>";
            }
            body += "</C:calendar-multiget>";
            std::unique_ptr<XmlNode> tree;
            if (!MultiStatus("REPORT", url_, "1", body, tree, error)) {
                return false;
            }
            for (const auto& resp : tree->Children) {
                if (!resp->Is(kDav, "response")) {
                    continue;
                }
                std::string href;
                if (!ItemHref(*resp, href)) {
                    continue;
                }
                const XmlNode* ok = OkProps(*resp);
                const XmlNode* data = ok != nullptr ? ok->Find(kCalDav, "calendar-data") : nullptr;
                const XmlNode* etag = ok != nullptr ? ok->Find(kDav, "getetag") : nullptr;
                if (data == nullptr) {
                    continue;  // gone, or no calendar object
                }
                // The etag is trimmed because XML may have white space around it; the calendar
                // text is kept exactly as it came. A missing etag becomes an empty string.
                out.push_back(
                    {href, etag != nullptr ? Trim(etag->Text) : std::string(), data->Text});
            }
        }
        return true;
    }

    // With `path_` "/cal/", the name "a b.ics" becomes "/cal/a%20b.ics". A slash in the name is
    // escaped as well, so the result stays directly inside the collection.
    std::string ItemHref(const std::string& name) const override { return path_ + Escape(name); }

    WriteResult Create(const std::string& name, const std::string& text) override {
        const std::string href = ItemHref(name);
        // With this condition the server answers 412 if anything already exists at that href, so
        // an item that another client made under the same name is not overwritten.
        return Put(href, "If-None-Match: *", text);
    }

    WriteResult Update(const std::string& href, const std::string& etag,
                       const std::string& text) override {
        // The server writes only while the item still has this etag. A change made elsewhere since
        // the listing yields 412 and comes back as PreconditionFailed.
        return Put(href, "If-Match: " + etag, text);
    }

    WriteResult Remove(const std::string& href, const std::string& etag) override {
        WriteResult w;
        Reply reply;
        if (!Request("DELETE", UrlOf(href), nullptr, {"If-Match: " + etag}, "", reply, w.Error)) {
            return w;
        }
        // An item that is already gone is reported like one that was changed: in both cases the
        // server no longer has what the caller meant to delete.
        if (reply.Status == 412 || reply.Status == 404) {
            w.Status = WriteStatus::PreconditionFailed;
        } else if (reply.Status >= 200 && reply.Status < 300) {
            w.Status = WriteStatus::Ok;
        } else {
            w.Error = StatusError(reply, "DELETE", href);
        }
        return w;
    }

private:
    std::string Escape(const std::string& name) const {
        char* e = curl_easy_escape(curl_, name.c_str(), static_cast<int>(name.size()));
        // When the escaping fails, the name is used as it is. curl_free accepts the null pointer
        // of that case.
        std::string out = e != nullptr ? e : name;
        curl_free(e);
        return out;
    }

    // `href` is a path from the root of the server; scheme, host and port come from the
    // collection's URL, so requests for items stay on its server. The port is added only when the
    // URL names one: h:8443 and "/cal/a.ics" give h:8443/cal/a.ics.
    std::string UrlOf(const std::string& href) const {
        return origin_.Scheme + "://" + UrlPart(base_.get(), CURLUPART_HOST) +
               (UrlPart(base_.get(), CURLUPART_PORT).empty()
                    ? std::string()
                    : ":" + UrlPart(base_.get(), CURLUPART_PORT)) +
               href;
    }

    // Turns an unexpected status into a sentence for the user. Callers that give a status a
    // meaning of their own, like 412 in Put or 404 in Remove, handle it before they come here.
    std::string StatusError(const Reply& r, const std::string& method,
                            const std::string& what) const {
        if (r.Status == 401) {
            return "the server " + url_ + " refused the user name or password (401)";
        }
        if (r.Status == 403) {
            return "the server " + url_ + " does not allow " + method + " of " + what + " (403)";
        }
        if (r.Status == 404) {
            return "there is no calendar at " + url_ + " (404)";
        }
        // RequestOnce follows no redirects, so they end here. The target is shown for the user to
        // decide on.
        if (r.Status >= 300 && r.Status < 400) {
            return "the server sends " + method + " of " + url_ + " elsewhere (" +
                   std::to_string(r.Status) + (r.Location.empty() ? "" : ", to " + r.Location) +
                   "); give that URL if it is the calendar";
        }
        return "the server " + url_ + " answered " + std::to_string(r.Status) + " to " + method +
               " of " + what;
    }

    // Basic goes with the first request, as most servers take it. A server
    // that refuses it and asks for Digest only (as Baïkal and other SabreDAV
    // servers may be set up) gets Digest from then on, which costs libcurl a
    // second round trip per request.
    bool Request(const char* method, const std::string& url, const char* depth,
                 const std::vector<std::string>& extraHeaders, const std::string& body,
                 Reply& reply, std::string& error) {
        if (!RequestOnce(method, url, depth, extraHeaders, body, reply, error)) {
            return false;
        }
        // Compares against names that OnHeader has already put in lower case.
        const auto offers = [&](const char* scheme) {
            return std::find(reply.AuthSchemes.begin(), reply.AuthSchemes.end(), scheme) !=
                   reply.AuthSchemes.end();
        };
        // The switch happens at most once in a store's life, as `auth_` is no longer Basic
        // afterwards. A 401 to Digest is then an ordinary failure.
        if (reply.Status == 401 && auth_ == CURLAUTH_BASIC && !user_.empty() && offers("digest") &&
            !offers("basic")) {
            auth_ = CURLAUTH_DIGEST;
            // The body callback appends, so without a fresh Reply the page of the 401 would stand
            // before the real answer.
            reply = Reply{};
            return RequestOnce(method, url, depth, extraHeaders, body, reply, error);
        }
        return true;
    }

    // Performs one request. True means that the server answered, with whatever status; judging the
    // status is left to the caller. False means that no complete answer came, and `error` says
    // why.
    bool RequestOnce(const char* method, const std::string& url, const char* depth,
                     const std::vector<std::string>& extraHeaders, const std::string& body,
                     Reply& reply, std::string& error) {
        if (curl_ == nullptr) {
            error = "cannot start libcurl";
            return false;
        }
        // Drops the options of the previous request, such as a body or a method, but keeps open
        // connections for reuse. Every option a request needs must therefore be set after this
        // line.
        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is returned as an answer and not followed, so neither an item nor the login
        // goes to a place the user did not name.
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        // Connecting gets at most 20 seconds, or less if the timeout is shorter: 60 gives 20, and
        // 5 gives 5.
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, std::min(20L, options_.TimeoutSeconds));
        // Together with the next option this ends a transfer that stays below 1 byte per second
        // for the whole timeout. A long transfer that keeps moving is not cut off.
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, options_.TimeoutSeconds);
        curl_easy_setopt(curl_, CURLOPT_USERAGENT, "novek-ical/4.0");
        if (!caBundle_.empty()) {
            // libcurl reads the certificates from `caBundle_` itself and makes no copy. That works
            // because the member outlives the transfer; a local string here would not do.
            curl_blob blob{caBundle_.data(), caBundle_.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &blob);
        }
        // Without a user name no login is sent at all, even if a password was found.
        if (!user_.empty()) {
            curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, auth_);
            curl_easy_setopt(curl_, CURLOPT_USERNAME, user_.c_str());
            curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.c_str());
        }
        curl_slist* headers = nullptr;
        if (depth != nullptr) {
            headers = curl_slist_append(headers, (std::string("Depth: ") + depth).c_str());
        }
        for (const std::string& h : extraHeaders) {
            headers = curl_slist_append(headers, h.c_str());
        }
        // POSTFIELDS carries the body while CUSTOMREQUEST keeps the method's name. PUT sets it
        // also for an empty text, so that a length of 0 is sent. libcurl does not copy the data,
        // so `body` must last until the transfer is over.
        if (!body.empty() || std::strcmp(method, "PUT") == 0) {
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
        }
        // A header with no value removes it from the request. libcurl would otherwise announce
        // larger bodies with Expect and wait for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply);
        const CURLcode rc = curl_easy_perform(curl_);
        // The list is in use until the transfer has ended, so it is freed here and not right after
        // it was set.
        curl_slist_free_all(headers);
        if (rc != CURLE_OK) {
            // Tested first, because a reply cut off by OnBody reaches this point as a mere write
            // error.
            if (reply.TooLarge) {
                error = "the reply of " + url_ + " is too large";
            } else if (rc == CURLE_OPERATION_TIMEDOUT) {
                error = url_ + " gave no answer to " + method + " for " +
                        std::to_string(options_.TimeoutSeconds) + " seconds (see --timeout)";
            } else {
                error = "cannot talk with " + url_ + ": " + curl_easy_strerror(rc);
            }
            return false;
        }
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.Status);
        return true;
    }

    // A request that must answer 207 Multi-Status, parsed.
    bool MultiStatus(const char* method, const std::string& url, const char* depth,
                     const std::string& body, std::unique_ptr<XmlNode>& tree, std::string& error,
                     long* status = nullptr) {
        Reply reply;
        if (!Request(method, url, depth, {"Content-Type: application/xml; charset=utf-8"}, body,
                     reply, error)) {
            return false;
        }
        // Handed out before the status is judged, so that SyncCollection can see from a failed
        // call which status the server gave. It is left untouched when no answer came.
        if (status != nullptr) {
            *status = reply.Status;
        }
        if (reply.Status != 207) {
            error = StatusError(reply, method, url);
            return false;
        }
        tree = ParseXml(reply.Body, error);
        if (!tree) {
            error = "cannot read the answer of " + url_ + " to " + method + ": " + error;
            return false;
        }
        // A proxy or login page may be well-formed XML too; the root element tells whether this is
        // the expected kind of answer.
        if (!tree->Is(kDav, "multistatus")) {
            error = "the answer of " + url_ + " to " + method + " is no multistatus";
            return false;
        }
        return true;
    }

    // The propstat of a response whose status is 200.
    static const XmlNode* OkProps(const XmlNode& resp) {
        // A response may have several propstat elements, one per status: properties the server has
        // come under 200, those it lacks under 404. Reading the latter would take an empty element
        // for a value.
        for (const auto& ps : resp.Children) {
            if (!ps->Is(kDav, "propstat")) {
                continue;
            }
            const XmlNode* st = ps->Child(kDav, "status");
            // The text is a status line such as "HTTP/1.1 200 OK"; the blank before the number
            // keeps the match away from digits inside other words.
            if (st != nullptr && st->Text.find(" 200") != std::string::npos) {
                return ps->Child(kDav, "prop");
            }
        }
        return nullptr;
    }

    // The href of a response as a path on the collection's server, and only
    // when it names an item inside the collection: an href elsewhere (another
    // host, another folder) is no item of this calendar and never followed.
    bool ItemHref(const XmlNode& resp, std::string& out) const {
        const XmlNode* h = resp.Child(kDav, "href");
        if (h == nullptr) {
            return false;
        }
        const std::string href = Trim(h->Text);
        // A copy of the collection's URL, on which setting the href resolves it: a full URL, a
        // path from the root and a relative name all lead to an absolute URL. `base_` itself stays
        // unchanged.
        Url u(curl_url_dup(base_.get()));
        if (!u || curl_url_set(u.get(), CURLUPART_URL, href.c_str(), 0) != CURLUE_OK) {
            return false;
        }
        if (!(OriginOf(u.get()) == origin_)) {
            return false;
        }
        const std::string path = UrlPart(u.get(), CURLUPART_PATH);
        // With `path_` "/cal/", "/cal/a.ics" is an item. "/cal/" is the collection itself, which
        // servers list along with its members, and "/cal/sub/a.ics" lies a level deeper; both are
        // left out.
        if (!path.starts_with(path_) || path.size() == path_.size() ||
            path.find('/', path_.size()) != std::string::npos) {
            return false;
        }
        out = path;
        return true;
    }

    // What the collection is and which reports it takes. Only properties
    // that cost the server nothing: a sync token here would cost Radicale
    // as much as the listing (about a second at 16,380 items).
    bool CheckCollection(std::string& error) {
        const std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:supported-report-set/>"
            "</D:prop></D:propfind>";
        std::unique_ptr<XmlNode> tree;
        if (!MultiStatus("PROPFIND", url_, "0", body, tree, error)) {
            return false;
        }
        const XmlNode* type = tree->Find(kDav, "resourcetype");
        if (type == nullptr || type->Child(kCalDav, "calendar") == nullptr) {
            error = url_ + " is no calendar collection (CalDAV)";
            // The search serves the error message alone. The check fails whether it finds
            // calendars or not, and the user picks one of the URLs.
            const std::vector<std::string> calendars = CalendarsFrom(url_);
            if (!calendars.empty()) {
                error += "; the calendars there:";
                for (const std::string& c : calendars) {
                    error += "\n  " + c;
                }
            }
            return false;
        }
        const XmlNode* reports = tree->Find(kDav, "supported-report-set");
        syncCollection_ = false;
        if (reports != nullptr) {
            // Decides for the rest of the store's life whether List asks for changes or lists
            // everything.
            syncCollection_ = reports->Find(kDav, "sync-collection") != nullptr;
        }
        // Set only after success, so a check that failed is made again by the next listing.
        checked_ = true;
        return true;
    }

    // The calendars that a URL which is none leads to, as a client finds
    // them (RFC 4791, section 6.2): the user's calendar home, from the URL
    // itself or from its principal, else the URL, and the calendars in it.
    // Only links on the same server are followed; nothing is chosen.
    std::vector<std::string> CalendarsFrom(const std::string& url) {
        std::string home = url;
        // Two rounds suffice: the first may find the home at the URL itself or lead to the
        // principal, and the second asks the principal for the home.
        for (int step = 0; step < 2; ++step) {
            std::unique_ptr<XmlNode> tree;
            // Failures of these requests are dropped, because CheckCollection already has an error
            // to report and this only adds to it.
            std::string ignored;
            const std::string body =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                "<D:prop><D:current-user-principal/><C:calendar-home-set/></D:prop></D:propfind>";
            if (!MultiStatus("PROPFIND", home, "0", body, tree, ignored)) {
                break;
            }
            if (const std::string set = SameServerHref(tree->Find(kCalDav, "calendar-home-set"));
                !set.empty()) {
                home = set;
                break;
            }
            const std::string principal =
                SameServerHref(tree->Find(kDav, "current-user-principal"));
            // A principal equal to the URL just asked would give the same answer again.
            if (principal.empty() || principal == home) {
                break;
            }
            home = principal;
        }
        std::vector<std::string> out;
        std::unique_ptr<XmlNode> tree;
        std::string ignored;
        const std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/></D:prop></D:propfind>";
        // Depth 1 lists the home together with its direct members. If no home was found, this is
        // the URL given or the principal reached last.
        if (!MultiStatus("PROPFIND", home, "1", body, tree, ignored)) {
            return out;
        }
        for (const auto& resp : tree->Children) {
            const XmlNode* ok = resp->Is(kDav, "response") ? OkProps(*resp) : nullptr;
            const XmlNode* type = ok != nullptr ? ok->Find(kDav, "resourcetype") : nullptr;
            // At most 20 calendars are collected, which keeps the error message readable.
            if (type != nullptr && type->Child(kCalDav, "calendar") != nullptr && out.size() < 20) {
                if (std::string c = SameServerHref(resp.get()); !c.empty()) {
                    out.push_back(std::move(c));
                }
            }
        }
        return out;
    }

    // The URL of the first href in `node`, when it is on this server.
    std::string SameServerHref(const XmlNode* node) const {
        // Accepts a null node, so the result of Find can be passed in directly. No href, an
        // unreadable one and one on another server all give an empty string.
        const XmlNode* h = node != nullptr ? node->Find(kDav, "href") : nullptr;
        if (h == nullptr) {
            return {};
        }
        Url u(curl_url_dup(base_.get()));
        if (!u || curl_url_set(u.get(), CURLUPART_URL, Trim(h->Text).c_str(), 0) != CURLUE_OK ||
            !(OriginOf(u.get()) == origin_)) {
            return {};
        }
        return UrlPart(u.get(), CURLUPART_URL);
    }

    // Asks for what changed since `token`, or for everything when it is empty. `tokenRefused`
    // separates a token the server no longer accepts from all other failures.
    bool SyncCollection(const std::string& token, Listing& out, std::string& error,
                        bool& tokenRefused) {
        tokenRefused = false;
        const std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
            XmlEscape(token) +
            "</D:sync-token><D:sync-level>1</D:sync-level>"
            "<D:prop><D:getetag/></D:prop></D:sync-collection>";
        std::unique_ptr<XmlNode> tree;
        long status = 0;
        if (!MultiStatus("REPORT", url_, "0", body, tree, error, &status)) {
            // The status stays 0 when no answer came, so a broken connection is not mistaken for a
            // refused token. Without a token there is nothing to refuse.
            tokenRefused = !token.empty() && (status == 403 || status == 409 || status == 400);
            return false;
        }
        // Tells the caller how to read the listing: in a full one an item that is missing is gone,
        // otherwise only those in Removed are.
        out.Full = token.empty();
        if (const XmlNode* t = tree->Child(kDav, "sync-token")) {
            out.Token = Trim(t->Text);
        }
        for (const auto& resp : tree->Children) {
            if (!resp->Is(kDav, "response")) {
                continue;
            }
            std::string href;
            if (!ItemHref(*resp, href)) {
                continue;
            }
            // A status directly under the response concerns the item as a whole, and 404 there
            // means it was removed. The 404 of a propstat speaks of a single property and is not
            // seen by Child here.
            const XmlNode* st = resp->Child(kDav, "status");
            if (st != nullptr && st->Text.find(" 404") != std::string::npos) {
                out.Removed.push_back(href);
                continue;
            }
            const XmlNode* ok = OkProps(*resp);
            const XmlNode* etag = ok != nullptr ? ok->Find(kDav, "getetag") : nullptr;
            // An item without an etag is left out, since there would be nothing to compare or to
            // put into If-Match.
            if (etag != nullptr) {
                out.Items.push_back({href, Trim(etag->Text)});
            }
        }
        return true;
    }

    // Lists the collection with its direct members. It sets no token, so the one in `out` stays
    // empty after the reset in List.
    bool PropfindAll(Listing& out, std::string& error) {
        const std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop>"
            "</D:propfind>";
        std::unique_ptr<XmlNode> tree;
        if (!MultiStatus("PROPFIND", url_, "1", body, tree, error)) {
            return false;
        }
        out.Full = true;
        for (const auto& resp : tree->Children) {
            std::string href;
            if (!resp->Is(kDav, "response") || !ItemHref(*resp, href)) {
                continue;
            }
            const XmlNode* ok = OkProps(*resp);
            if (ok == nullptr) {
                continue;
            }
            const XmlNode* type = ok->Find(kDav, "resourcetype");
            // Folders inside the collection are no items. ItemHref lets one pass when its href has
            // no slash at the end, so the type is tested as well.
            if (type != nullptr && type->Child(kDav, "collection") != nullptr) {
                continue;
            }
            const XmlNode* etag = ok->Find(kDav, "getetag");
            if (etag != nullptr) {
                out.Items.push_back({href, Trim(etag->Text)});
            }
        }
        return true;
    }

    // Shared by Create and Update, which differ only in the condition header. On success the
    // result names the href and the new etag.
    WriteResult Put(const std::string& href, const std::string& condition,
                    const std::string& text) {
        WriteResult w;
        Reply reply;
        if (!Request("PUT", UrlOf(href), nullptr,
                     {condition, "Content-Type: text/calendar; charset=utf-8"}, text, reply,
                     w.Error)) {
            return w;
        }
        if (reply.Status == 412) {
            w.Status = WriteStatus::PreconditionFailed;
        } else if (reply.Status >= 200 && reply.Status < 300) {
            w.Status = WriteStatus::Ok;
            w.Href = href;
            // Empty when the server sent no ETag header with its answer.
            w.Etag = reply.Etag;
        } else {
            w.Error = StatusError(reply, "PUT", href);
        }
        return w;
    }

    CalDavOptions options_;
    std::string user_;
    std::string password_;
    // The login scheme for the next request: Basic until Request changes it to Digest.
    unsigned long auth_ = CURLAUTH_BASIC;
    // Empty when no certificate file was given; libcurl then uses its own default.
    std::string caBundle_;
    Url base_;
    CURL* curl_ = nullptr;
    std::string url_;
    std::string path_;
    Origin origin_;
    bool checked_ = false;
    bool syncCollection_ = false;
};

}  // namespace

// Splits in the manner of a shell, without expanding anything: pass "my key" gives the two words
// pass and my key. Quotes may also stand in the middle of a word, and a line of blanks gives no
// words.
std::vector<std::string> SplitCommandLine(const std::string& line, bool& ok) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` being empty, so that a pair of quotes with nothing between them still
    // counts as an empty argument.
    bool inWord = false;
    char quote = 0;
    ok = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Between single quotes a backslash has no meaning; everything up to the next single quote
        // is taken literally.
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < line.size() &&
                       std::strchr("\"\\$`", line[i + 1]) != nullptr) {
                // Between double quotes a backslash escapes only a double quote, a backslash, a
                // dollar sign or a backtick. Before other characters it is kept: "a\n" stays a,
                // backslash, n.
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            // Outside quotes a backslash takes the next character as it is, so an escaped blank
            // does not end the word. A backslash at the very end of the line stands for itself.
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // The words are returned all the same; `ok` tells the caller that the line is incomplete.
    if (quote != 0) {
        ok = false;
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

// Finds the login for `host`. `user` is both input and output: a given name restricts the entries,
// an empty one is filled from the entry that fits. When nothing fits, both strings stay untouched
// and false is returned.
bool PasswordFromNetrc(const std::string& text, const std::string& host, std::string& user,
                       std::string& password) {
    // The text is cut into words first, because entries may be spread over lines in any way.
    // Quotes allow blanks inside a word, and a backslash between them takes the next character
    // literally.
    std::vector<std::string> tokens;
    {
        std::string t;
        bool inQuote = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (inQuote) {
                if (c == '"') {
                    inQuote = false;
                } else if (c == '\\' && i + 1 < text.size()) {
                    t += text[++i];
                } else {
                    t += c;
                }
            } else if (c == '"') {
                inQuote = true;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!t.empty()) {
                    tokens.push_back(std::move(t));
                    t.clear();
                }
            } else {
                t += c;
            }
        }
        if (!t.empty()) {
            tokens.push_back(std::move(t));
        }
    }
    // Each entry: machine NAME (or default), then login, password, account.
    bool found = false;
    // The first entry that fits wins, so the order in the file matters: a default entry before a
    // machine entry hides it.
    for (std::size_t i = 0; i < tokens.size() && !found;) {
        bool match = false;
        if (tokens[i] == "machine" && i + 1 < tokens.size()) {
            match = tokens[i + 1] == host;
            i += 2;
        } else if (tokens[i] == "default") {
            match = true;
            i += 1;
        } else if (tokens[i] == "macdef") {
            // A macro runs to an empty line; its words are no entry.
            i += 2;
            continue;
        } else {
            ++i;
            continue;
        }
        std::string login;
        std::string pass;
        // Reads keyword and value in pairs up to the next entry. Pairs with other keywords, like
        // account, are stepped over as well. This also runs for entries of other hosts, to get
        // past them.
        while (i + 1 < tokens.size() && tokens[i] != "machine" && tokens[i] != "default") {
            if (tokens[i] == "login") {
                login = tokens[i + 1];
            } else if (tokens[i] == "password") {
                pass = tokens[i + 1];
            }
            i += 2;
        }
        // With the user "anna" given, an entry for the login "bert" is passed over and the search
        // goes on, while an entry without a login is accepted. With no user given, any entry of
        // the host will do.
        if (match && (user.empty() || login.empty() || login == user)) {
            if (user.empty()) {
                user = login;
            }
            password = pass;
            found = true;
        }
    }
    return found;
}

// Checks the options from the cheapest to the dearest and returns null with `error` set at the
// first that fails. The server is not contacted here; that begins with the first request of the
// store.
std::unique_ptr<SyncStore> OpenCalDavStore(const CalDavOptions& options, std::string& error) {
    // A static local is initialised once per process, however many stores are opened, and its
    // result is remembered.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        error = "cannot start libcurl";
        return nullptr;
    }
    Url base(curl_url());
    std::string url = options.Url;
    // The slash marks the last segment as a folder. Without it a relative href would replace "cal"
    // in "/cal" instead of being placed below it, and the prefix test in ItemHref would let
    // "/calendar2" pass.
    if (!url.ends_with("/")) {
        url += '/';
    }
    if (!base || curl_url_set(base.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = options.Url + " is no URL";
        return nullptr;
    }
    const std::string scheme = UrlPart(base.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        error = options.Url + " is no http or https URL";
        return nullptr;
    }
    // The URL is printed in messages and returned by Target, so a login inside it would show up
    // there.
    if (!UrlPart(base.get(), CURLUPART_USER).empty() ||
        !UrlPart(base.get(), CURLUPART_PASSWORD).empty()) {
        error =
            "give the user name with --user (or SyncUser) and the password in ~/.netrc or "
            "SyncPasswordCommand, not in the URL";
        return nullptr;
    }
    std::string user = options.User;
    std::string password;
    // A password command takes the place of .netrc, which is then not read. The user name has to
    // come from the options in that case, while .netrc can supply both.
    if (!options.PasswordCommand.empty()) {
        if (!RunPasswordCommand(options.PasswordCommand, password, error)) {
            return nullptr;
        }
    } else if (!NetrcPassword(UrlPart(base.get(), CURLUPART_HOST), user, password, error)) {
        return nullptr;
    }
    // Stays empty without a certificate file, and RequestOnce then leaves libcurl's own choice in
    // place.
    std::string bundle;
    if (!options.CaFile.empty()) {
        // libcurl takes one bundle; the system's and the given certificate
        // together, so the given one is trusted besides, not instead.
        std::string own;
        if (!ReadWholeFile(options.CaFile, 1 << 20, own).Ok()) {
            error = "cannot read the certificate " + options.CaFile;
            return nullptr;
        }
        CURL* probe = curl_easy_init();
        // The path of libcurl's default bundle. The string belongs to the handle, so the file is
        // read before the cleanup below.
        char* systemPath = nullptr;
        if (probe != nullptr) {
            curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemPath);
        }
        if (systemPath != nullptr) {
            ReadWholeFile(systemPath, 16 << 20, bundle);
        }
        if (probe != nullptr) {
            curl_easy_cleanup(probe);
        }
        // The line break keeps the two apart when the system's bundle does not end in one;
        // otherwise the first line of the given certificate would be glued to the last line before
        // it.
        bundle += "\n" + own;
    }
    return std::make_unique<CalDavStore>(options, std::move(user), std::move(password),
                                         std::move(bundle), std::move(base));
}

}  // namespace novek
