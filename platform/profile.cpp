#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "files.h"
#include "safefile/safe_read.h"
#include "safefile/safe_write.h"
#include "text.h"

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// No settings file comes near this size; a bigger one is not a settings file,
// and reading it again for every key would stall the program.
constexpr std::uintmax_t MaxProfileBytes = 1 << 20;

// The file's lines; an empty list when it does not exist; nothing, with the
// reason in words, when it exists but is no settings file (not a regular
// file, too big, unreadable). It is opened without waiting, so a FIFO put in
// its place cannot block the program.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path, std::string* refusal = nullptr) {
    using safefile::Refusal;
    Refusal kind = Refusal::None;
    std::string reason;
    auto bytes = safefile::ReadWholeFile(path, MaxProfileBytes, safefile::Overlong::Refuse, &reason, &kind);
    if (!bytes) {
        if (kind == Refusal::Missing) return std::vector<std::string>{};
        if (refusal)
            *refusal = kind == Refusal::TooLarge     ? "it is larger than 1 MiB"
                       : kind == Refusal::NotRegular ? "it is not a regular file"
                                                     : "it " + reason;
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::string_view rest = *bytes; !rest.empty();) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

// "[name]" gives name; anything else gives nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// "key = value" gives key and value; comments and other lines give nothing.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
    auto trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::make_pair(Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1)));
}

// One pair of double quotes around a value is not part of it, as on the
// old platform, so that a value may begin or end with blanks.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

// A value as it is written into its line, so that this reader (and any
// other that trims blanks and one pair of quotes) gets it back exactly:
// quoted when reading it bare would change it. Nothing for a value that
// no line can hold.
std::optional<std::string> StoredForm(std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    if (Unquoted(Trim(value)) == value) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* fileName) {
    if (!section || !key || !fileName) return std::nullopt;
    bool inSection = false;
    auto lines = ReadLines(platform::ResolvePlatformFile(fileName));
    if (!lines) return std::nullopt;
    for (const auto& line : *lines) {
        if (auto name = SectionName(line)) {
            inSection = platform::SameTextNoCase(*name, section);
        } else if (inSection) {
            if (auto kv = KeyValue(line); kv && platform::SameTextNoCase(kv->first, key)) {
                return std::string(Unquoted(kv->second));
            }
        }
    }
    return std::nullopt;
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The folders up to the file, each made private to the user when missing:
// the settings, the saver's password among them, are nobody else's business.
void MakeFolders(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    if (std::filesystem::exists(folder, error)) return;
    MakeFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

// A writable file in a folder where no new file may be made (read-only
// folder): rewritten where it is. The new text goes over the old before the
// file is cut to its length, so at no moment is the file empty.
bool RewriteInPlace(const std::filesystem::path& target, const std::string& text) {
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) ::fchmod(fd, 0600);
    ok = ok && WriteAll(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    return (::close(fd) == 0) && ok;
}

// Written to a temporary file made exclusively beside the target and
// renamed over it, so a crash or a full disk in the middle leaves the old
// file whole, and no link planted under the temporary's name is followed.
// A link in the target's place is the user's own (a settings file kept in
// another folder): the file it leads to is written, created when missing,
// and the link stays. A target that is no regular file is refused. Settings
// files are private to their user whatever mode they had.
bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    MakeFolders(path.parent_path());
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    safefile::FileReplacer file;
    if (!file.Open(path, {safefile::Links::WriteThrough, 0600})) {
        const auto& target = file.Target();
        auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        return !target.empty() && ::access(folder.c_str(), W_OK) != 0 && RewriteInPlace(target, text);
    }
    ::fchmod(file.Descriptor(), 0600);
    file.Write(text);
    return file.Commit();
}

}  // namespace

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    auto value = Lookup(section, key, fileName);
    if (!value) return defaultValue;
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = (*p++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*p))) return defaultValue;
    long long number = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && number < 0x100000000LL) number = number * 10 + (*p++ - '0');
    return static_cast<int>(static_cast<uint32_t>(negative ? -number : number));
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName) {
    if (!buffer || size == 0) return 0;
    auto value = Lookup(section, key, fileName).value_or(defaultValue ? defaultValue : "");
    DWORD count = std::min<DWORD>(static_cast<DWORD>(value.size()), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return count;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !fileName) return FALSE;
    std::optional<std::string> stored = value ? StoredForm(value) : std::string();
    if (!stored) return FALSE;  // a line break would cut the value and start a line of its own
    auto path = platform::ResolvePlatformFile(fileName);
    auto read = ReadLines(path);
    if (!read) return FALSE;  // never replace what could not be read
    auto& lines = *read;

    // Find the section and, inside it, the key.
    long sectionLine = -1, keyLine = -1, sectionEnd = static_cast<long>(lines.size());
    for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
        if (auto name = SectionName(lines[i])) {
            if (sectionLine >= 0) { sectionEnd = i; break; }
            if (platform::SameTextNoCase(*name, section)) sectionLine = i;
        } else if (sectionLine >= 0 && key && keyLine < 0) {
            if (auto kv = KeyValue(lines[i]); kv && platform::SameTextNoCase(kv->first, key)) keyLine = i;
        }
    }

    if (!key) {
        if (sectionLine >= 0) lines.erase(lines.begin() + sectionLine, lines.begin() + sectionEnd);
    } else if (!value) {
        if (keyLine >= 0) lines.erase(lines.begin() + keyLine);
    } else {
        std::string entry = std::string(key) + "=" + *stored;
        if (keyLine >= 0) {
            lines[keyLine] = entry;
        } else if (sectionLine >= 0) {
            // After the section's last non-blank line.
            long at = sectionEnd;
            while (at > sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + at, entry);
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        }
    }
    return WriteLines(path, lines) ? TRUE : FALSE;
}

namespace platform {
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName) {
    return Lookup(section.c_str(), key.c_str(), fileName.c_str()).value_or(defaultValue);
}

std::optional<std::string> ProfileRefusal(const std::string& fileName) {
    std::string reason;
    if (ReadLines(ResolvePlatformFile(fileName), &reason)) return std::nullopt;
    return reason;
}

std::optional<std::filesystem::path> SetRefusedProfileAside(const std::string& fileName) {
    if (!ProfileRefusal(fileName)) return std::nullopt;
    auto path = ResolvePlatformFile(fileName);
    auto aside = path;
    aside += ".bad";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) return std::nullopt;
    return aside;
}
}  // namespace platform
