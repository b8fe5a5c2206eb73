// SPDX-License-Identifier: GPL-3.0-or-later
// Game texts are stored in code page 437. The code page has no õ; the game
// keeps it in 0x93, the place of ô, and the font draws that byte as õ. The
// capital Õ goes where code page 850 has it, 0xE5, and the font draws it there.
#include "pc/cp437.h"

#include <cstdint>

namespace {

// Unicode of the bytes 0x80..0xFF.
constexpr char32_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t otilde = 0x93;
constexpr uint8_t capitalOtilde = 0xE5;

// õ and Õ are tested before the table, which has neither. The table still gives ô 0x93 and σ 0xE5,
// so those two come back from utf8FromCp437 as õ and Õ.
uint8_t byteFor(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);
    if (c == U'õ') return otilde;
    if (c == U'Õ') return capitalOtilde;
    for (int i = 0; i < 128; ++i)
        if (upperHalf[i] == c) return static_cast<uint8_t>(0x80 + i);
    return '?';
}

// Three bytes are the longest form needed, as no entry of upperHalf is above 0xFFFF: U+2502
// becomes E2 94 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Each turn of the loop reads one lead byte with its continuation bytes and writes one byte, so
// the result is never longer than the input. Text must be converted only once: a 0x93 already in
// place would be read as a stray continuation byte and become '?'.
std::string cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        int extra = 0;
        char32_t c = lead;
        // A four-byte character is in no table here, but is decoded whole so that it gives one '?'
        // and not four.
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            extra = -1;  // a stray continuation byte
        }
        // 0xF8 and above also passed the 0xE0 test, which set extra to 2; no sequence starts with
        // them.
        if (lead >= 0xF8) extra = -1;
        size_t used = 1;
        bool valid = extra >= 0;
        for (int k = 0; valid && k < extra; ++k) {
            if (i + used >= utf8.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<uint8_t>(utf8[i + used]);
            // The byte that breaks a sequence is not counted in used, so it starts the next
            // character: C3 41 gives "?A".
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For õ, C3 B5: the lead leaves 3, and (3 << 6) | 0x35 is 0xF5.
            c = (c << 6) | (next & 0x3F);
            ++used;
        }
        out += static_cast<char>(valid ? byteFor(c) : '?');
        i += used;
    }
    return out;
}

std::string utf8FromCp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b < 0x80)
            out += ch;
        else if (b == otilde)
            appendUtf8(out, U'õ');
        else if (b == capitalOtilde)
            appendUtf8(out, U'Õ');
        else
            appendUtf8(out, upperHalf[b - 0x80]);
    }
    return out;
}

int cp437Code(char32_t codePoint) {
    const uint8_t byte = byteFor(codePoint);
    // byteFor answers '?' for a missing character too, so only a real question mark may keep that
    // byte.
    return byte == '?' && codePoint != U'?' ? -1 : byte;
}
