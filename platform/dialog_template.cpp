#include "dialog_template.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "resources.h"
#include "text.h"
#include "combo_box.h"
#include "winapi.h"

namespace platform {
namespace {

constexpr std::pair<std::string_view, DWORD> kStyleNames[] = {
    {"WS_POPUP", WS_POPUP},           {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},       {"WS_DISABLED", WS_DISABLED},
    {"WS_CAPTION", WS_CAPTION},       {"WS_BORDER", WS_BORDER},
    {"WS_VSCROLL", WS_VSCROLL},       {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},       {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_GROUP", WS_GROUP},           {"WS_TABSTOP", WS_TABSTOP},
    {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
    {"DS_SYSMODAL", DS_SYSMODAL},     {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_ABSALIGN", DS_ABSALIGN},     {"SS_NOPREFIX", SS_NOPREFIX},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},     {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_GROUPBOX", BS_GROUPBOX},     {"BBS_OWNERDRAW", BBS_OWNERDRAW},
    {"BBS_BITMAP", BBS_BITMAP},       {"ES_LEFT", ES_LEFT},
    {"ES_LOWERCASE", ES_LOWERCASE},   {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"LBS_NOTIFY", LBS_NOTIFY},
    {"LBS_SORT", LBS_SORT},           {"LBS_STANDARD", LBS_STANDARD},
    {"SS_LEFT", SS_LEFT},             {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},           {"SS_ICON", SS_ICON},
    {"SBS_HORZ", SBS_HORZ},           {"SBS_VERT", SBS_VERT},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"WS_OVERLAPPED", WS_OVERLAPPED},
};

constexpr std::array<std::string_view, 10> kControlClasses{
    "BorBtn", "BorCheck", "BorShade", "BorStatic", "BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "SCROLLBAR", "STATIC"};

struct Token {
    enum Kind { Word, Text, Bar } kind;
    std::string value;
};

// Splits one line into words, quoted texts and '|'. nullopt for an
// unterminated text.
std::optional<std::vector<Token>> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '|') {
            tokens.push_back({Token::Bar, "|"});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= line.size()) return std::nullopt;
                char d = line[i++];
                if (d == '"') break;
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    d = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                text += d;
            }
            tokens.push_back({Token::Text, text});
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '|' &&
                   line[i] != '"')
                ++i;
            tokens.push_back({Token::Word, std::string(line.substr(start, i - start))});
        }
    }
    return tokens;
}

std::optional<long> Number(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 0);
    if (*end != '\0') return std::nullopt;
    return value;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
    bool Done() const { return at_ >= tokens_.size(); }
    std::optional<std::string> Word() {
        if (Done() || tokens_[at_].kind != Token::Word) return std::nullopt;
        return tokens_[at_++].value;
    }
    std::optional<std::string> Text() {
        if (Done() || tokens_[at_].kind != Token::Text) return std::nullopt;
        return tokens_[at_++].value;
    }
    std::optional<int> Int() {
        auto w = Word();
        if (!w) return std::nullopt;
        auto n = Number(*w);
        if (!n) return std::nullopt;
        return static_cast<int>(*n);
    }
    // name | name | number ... ; an empty style is 0.
    std::optional<DWORD> Style(std::string& unknown) {
        DWORD style = 0;
        while (!Done()) {
            auto w = Word();
            if (!w) return std::nullopt;
            if (auto n = Number(*w)) {
                style |= static_cast<DWORD>(*n);
            } else {
                bool found = false;
                for (const auto& [name, value] : kStyleNames)
                    if (name == *w) style |= value, found = true;
                if (!found) {
                    unknown = *w;
                    return std::nullopt;
                }
            }
            if (Done()) break;
            if (tokens_[at_].kind != Token::Bar) return std::nullopt;
            ++at_;
        }
        return style;
    }

private:
    std::vector<Token> tokens_;
    size_t at_ = 0;
};

TemplateResult Fail(int line, const std::string& message) {
    TemplateResult result;
    result.error = "line " + std::to_string(line) + ": " + message;
    return result;
}

}  // namespace

bool IsKnownControlClass(std::string_view className) {
    for (auto known : kControlClasses)
        if (SameTextNoCase(known, className)) return true;
    return false;
}

TemplateResult ParseDialogTemplate(std::string_view text) {
    TemplateResult result;
    auto& dialog = result.dialog;
    bool haveDialog = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        auto tokens = Tokenize(line);
        if (!tokens) return Fail(lineNumber, "unterminated text");
        if (tokens->empty()) continue;
        Parser p(std::move(*tokens));
        auto keyword = p.Word();
        if (!keyword) return Fail(lineNumber, "expected a statement");
        std::string unknownStyle;

        if (*keyword == "DIALOG") {
            auto name = p.Word();
            auto x = p.Int(), y = p.Int(), cx = p.Int(), cy = p.Int();
            if (!name || !x || !y || !cx || !cy || !p.Done())
                return Fail(lineNumber, "DIALOG needs a name, a position and a size");
            dialog.name = *name;
            dialog.x = *x, dialog.y = *y, dialog.cx = *cx, dialog.cy = *cy;
            haveDialog = true;
        } else if (!haveDialog) {
            return Fail(lineNumber, "the template must start with DIALOG");
        } else if (*keyword == "CLASS" || *keyword == "CAPTION") {
            auto value = p.Text();
            if (!value || !p.Done()) return Fail(lineNumber, *keyword + " needs one quoted text");
            (*keyword == "CLASS" ? dialog.className : dialog.caption) = *value;
        } else if (*keyword == "STYLE") {
            auto style = p.Style(unknownStyle);
            if (!style) return Fail(lineNumber, "bad style " + unknownStyle);
            dialog.style = *style;
        } else if (*keyword == "CONTROL") {
            ControlTemplate control;
            auto id = p.Int();
            auto className = p.Text();
            auto controlText = p.Text();
            auto x = p.Int(), y = p.Int(), cx = p.Int(), cy = p.Int();
            if (!id || !className || !controlText || !x || !y || !cx || !cy)
                return Fail(lineNumber, "CONTROL needs an id, a class, a text, a position and a size");
            if (!IsKnownControlClass(*className)) return Fail(lineNumber, "unknown control class \"" + *className + "\"");
            auto style = p.Style(unknownStyle);
            if (!style) return Fail(lineNumber, "bad style " + unknownStyle);
            control.id = *id, control.className = *className, control.text = *controlText;
            control.x = *x, control.y = *y, control.cx = *cx, control.cy = *cy;
            control.style = *style;
            dialog.controls.push_back(std::move(control));
        } else {
            return Fail(lineNumber, "unknown statement " + *keyword);
        }
    }
    if (!haveDialog) return Fail(lineNumber, "no DIALOG statement");
    result.ok = true;
    return result;
}

TemplateResult LoadDialogTemplate(std::string_view name) {
    const EmbeddedResource* resource = FindResource("dialog", name);
    if (!resource) {
        TemplateResult missing;
        missing.error = "no dialog template named " + std::string(name);
        return missing;
    }
    auto result = ParseDialogTemplate(std::string_view(reinterpret_cast<const char*>(resource->data), resource->size));
    if (result.ok && !SameTextNoCase(result.dialog.name, name)) {
        result.ok = false;
        result.error = "template file for " + std::string(name) + " names the dialog " + result.dialog.name;
    }
    return result;
}

}  // namespace platform
