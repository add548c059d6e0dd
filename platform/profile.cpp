#include "profile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "files.h"
#include "text.h"

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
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

std::optional<std::string> Lookup(const char* section, const char* key, const char* fileName) {
    if (!section || !key || !fileName) return std::nullopt;
    bool inSection = false;
    for (const auto& line : ReadLines(platform::ResolvePlatformFile(fileName))) {
        if (auto name = SectionName(line)) {
            inSection = platform::SameTextNoCase(*name, section);
        } else if (inSection) {
            if (auto kv = KeyValue(line); kv && platform::SameTextNoCase(kv->first, key)) {
                std::string_view value = kv->second;
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                return std::string(value);
            }
        }
    }
    return std::nullopt;
}

bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // Written beside the file and renamed over it, so a failed write never
    // leaves a half-written settings file behind.
    auto temp = path;
    temp += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines) out << line << "\r\n";
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, error);
            return false;
        }
    }
    std::filesystem::rename(temp, path, error);
    if (error) std::filesystem::remove(temp, error);
    return !error;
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
    auto path = platform::ResolvePlatformFile(fileName);
    auto lines = ReadLines(path);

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
        std::string entry = std::string(key) + "=" + value;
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
}  // namespace platform
