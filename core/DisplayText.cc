#include "core/DisplayText.h"

namespace folianto {

namespace {

const char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at the start of text, or 0 when there is
// none: an overlong form, a surrogate, a code point past U+10FFFF, a cut-off sequence or NUL.
std::size_t characterLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x01 && lead <= 0x7F)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(byte(i)))
            return 0;
    return length;
}

} // namespace

std::string repairedText(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    std::size_t valid = 0; // the start of the run of whole characters not yet copied
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = characterLength(text.substr(at));
        if (length > 0) {
            at += length;
            continue;
        }
        repaired.append(text.substr(valid, at - valid));
        repaired.append(replacement);
        valid = ++at;
    }
    if (valid == 0)
        return std::string(text);
    repaired.append(text.substr(valid));
    return repaired;
}

namespace {

// The text repaired, or its first bytes repaired and an ellipsis after them.
std::string cutText(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return repairedText(text);
    std::size_t cut = bytes;
    while (cut > 0 && continuation(static_cast<unsigned char>(text[cut])))
        --cut; // not inside a character
    return repairedText(text.substr(0, cut)) + "\u2026";
}

// The text with each character that ends a line in a text layout (Pango's paragraph and line
// breaks: LF, CR, VT, FF, U+0085, U+2028 and U+2029) made a space. The text is well-formed UTF-8.
std::string onOneLine(std::string text) {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size(); ++kept) {
        const auto byte = [&text, at](std::size_t i) {
            return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
        };
        std::size_t length = 0;
        if (byte(0) == '\n' || byte(0) == '\r' || byte(0) == '\v' || byte(0) == '\f')
            length = 1;
        else if (byte(0) == 0xC2 && byte(1) == 0x85)
            length = 2;
        else if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
            length = 3;
        if (length) {
            text[kept] = ' ';
            at += length;
        } else {
            text[kept] = text[at++];
        }
    }
    text.resize(kept);
    return text;
}

} // namespace

std::string drawnText(std::string_view text) {
    return onOneLine(cutText(text, drawnTextBytes));
}

std::string shownText(std::string_view text) {
    return cutText(text, shownTextBytes);
}

}  // namespace folianto
