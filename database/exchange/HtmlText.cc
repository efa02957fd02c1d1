#include "database/exchange/HtmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace folianto {

namespace {

// The most bytes from a reference's '&' to its ';' ("&#x10FFFF;" has 9, "&#99999999;" 10).
constexpr std::size_t longestReference = 11;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The elements that end a line of their own: after one the text goes on as a new sentence.
bool breaksLine(std::string_view name) {
    static constexpr std::string_view blocks[] = {
        "address", "article", "blockquote", "br", "dd", "div", "dl",
        "dt",      "figure",  "footer",     "h1", "h2", "h3",  "h4",
        "h5",      "h6",      "header",     "hr", "li", "ol",  "p",
        "pre",     "section", "table",      "td", "th", "tr",  "ul"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character a reference such as "amp" or "#233" (between its & and ;) stands for, in
// UTF-8; empty for one not known or not a character.
std::string referenced(std::string_view name) {
    std::string text;
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                std::string::npos)
            return text;
        const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return text;
        appendUtf8(text, static_cast<std::uint32_t>(code));
        return text;
    }
    static constexpr std::pair<std::string_view, std::uint32_t> named[] = {
        {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
        {"apos", '\''},     {"nbsp", ' '},     {"ndash", 0x2013}, {"mdash", 0x2014},
        {"hellip", 0x2026}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
        {"rdquo", 0x201D},  {"laquo", 0xAB},   {"raquo", 0xBB},   {"shy", 0xAD}};
    for (const auto& [entity, code] : named)
        if (entity == name) {
            appendUtf8(text, code);
            break;
        }
    return text;
}

// Text with no markup, no references and no blanks to fold: the most of the sites' reviews.
bool isPlain(std::string_view html) {
    if (html.empty() || html.front() == ' ' || html.back() == ' ')
        return html.empty();
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<' || c == '&' || (isSpace(c) && (c != ' ' || html[i + 1] == ' ')))
            return false;
    }
    return true;
}

} // namespace

std::string htmlText::plain(std::string_view html) {
    if (isPlain(html))
        return std::string(html);
    std::string text;
    text.reserve(html.size());
    bool blank = false, lineEnd = false;
    // A piece of text, after the blank or the sentence's end that stands before it.
    auto put = [&](std::string_view piece) {
        if (!text.empty() && lineEnd)
            text +=
                std::string_view(".!?:;,").find(text.back()) == std::string_view::npos ? ". " : " ";
        else if (!text.empty() && blank)
            text += ' ';
        blank = lineEnd = false;
        text += piece;
    };
    const std::size_t size = html.size();
    // Where the next '>' stands, at or after the tag being read: found once for every tag
    // before it, so that a text of many '<' and no '>' is read once, not once for each.
    std::size_t tagEnd = html.find('>');
    for (std::size_t at = 0; at < size;) {
        const char c = html[at];
        if (c == '<' && at + 1 < size &&
            (isLetter(html[at + 1]) || html[at + 1] == '/' || html[at + 1] == '!')) {
            if (html.substr(at, 4) == "<!--") {
                const std::size_t end = html.find("-->", at + 4);
                at = end == std::string_view::npos ? size : end + 3;
                continue;
            }
            if (tagEnd != std::string_view::npos && tagEnd < at)
                tagEnd = html.find('>', at);
            const std::size_t end = tagEnd;
            if (end == std::string_view::npos) {
                put("<");
                ++at;
                continue;
            }
            std::size_t nameAt = at + 1 + (html[at + 1] == '/');
            std::string name;
            while (nameAt < end &&
                   (isLetter(html[nameAt]) || (html[nameAt] >= '0' && html[nameAt] <= '9')))
                name += lower(html[nameAt++]);
            at = end + 1;
            if (breaksLine(name))
                lineEnd = true;
            else if ((name == "script" || name == "style") && html[at - 2] != '/') {
                // Their content is no text; it ends at the element's end tag.
                const std::string close = "</" + name;
                std::size_t closeAt = at;
                while (closeAt < size) {
                    closeAt = html.find("</", closeAt);
                    if (closeAt == std::string_view::npos)
                        break;
                    std::string tag;
                    for (std::size_t i = 0; i < close.size() && closeAt + i < size; ++i)
                        tag += lower(html[closeAt + i]);
                    if (tag == close)
                        break;
                    closeAt += 2;
                }
                const std::size_t closeEnd =
                    closeAt == std::string_view::npos ? closeAt : html.find('>', closeAt);
                at = closeEnd == std::string_view::npos ? size : closeEnd + 1;
            }
            continue;
        }
        if (c == '&') {
            // A reference is short: its ';' is looked for among the next few bytes only.
            const std::size_t end = html.substr(0, at + longestReference).find(';', at + 1);
            if (end != std::string_view::npos) {
                const std::string character = referenced(html.substr(at + 1, end - at - 1));
                if (!character.empty()) {
                    if (character.size() == 1 && isSpace(character[0]))
                        blank = true;
                    else
                        put(character);
                    at = end + 1;
                    continue;
                }
            }
            put("&");
            ++at;
            continue;
        }
        if (isSpace(c)) {
            blank = true;
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < size && html[end] != '<' && html[end] != '&' && !isSpace(html[end]))
            ++end;
        put(html.substr(at, end - at));
        at = end;
    }
    return text;
}

}  // namespace folianto
