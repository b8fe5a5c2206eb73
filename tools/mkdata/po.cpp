// SPDX-License-Identifier: GPL-3.0-or-later
#include "po.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pc/cp437.h"
#include "ui/translation.h"

namespace {

// Gathers one entry at a time while readLine feeds it lines. The entry stays open until the next
// msgctxt, msgid or fuzzy flag, or the end of the text, calls finish, which appends it to entries.
struct Reader {
    // A reference to parsePo's local list, so the list must outlive the Reader.
    std::vector<PoEntry>& entries;
    PoEntry current;
    std::string* field = nullptr;  // where continuation lines go
    // pendingFuzzy belongs to the entry still to come: finish leaves it alone and start moves it
    // into that entry.
    bool started = false, hasId = false, hasText = false, pendingFuzzy = false;

    bool finish(std::string& error) {
        // With no entry open there is nothing to check, so a call before the first entry does no
        // harm.
        if (!started) return true;
        if (!hasId || !hasText) {
            error = hasId ? "a msgid has no msgstr" : "a msgctxt has no msgid";
            return false;
        }
        entries.push_back(current);
        current = PoEntry{};
        // A quoted line after this has no field to go to and is refused until a keyword sets one.
        field = nullptr;
        started = hasId = hasText = false;
        return true;
    }
    void start() {
        started = true;
        current.fuzzy = pendingFuzzy;
        pendingFuzzy = false;
    }
};

// A "…" string with C escapes, the rest of the line after it blank.
bool unquote(const std::string& line, size_t at, std::string& out, std::string& error) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos || line[at] != '"') {
        error = "a quoted string was expected";
        return false;
    }
    for (size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (line.find_first_not_of(" \t\r", i + 1) != std::string::npos) {
                error = "text after the closing quote";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash that ends the line escapes nothing, so the string counts as unclosed.
        if (++i == line.size()) break;
        switch (line[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                error = std::string("unknown escape \\") + line[i];
                return false;
        }
    }
    error = "the string has no closing quote";
    return false;
}

// The blank after the word is required: it keeps "msgid_plural" from passing as msgid and
// "msgstr[0]" as msgstr, so both reach the plural message in readLine.
bool startsWith(const std::string& line, const char* word) {
    const size_t n = std::strlen(word);
    return line.compare(0, n, word) == 0 && line.size() > n && (line[n] == ' ' || line[n] == '\t');
}

bool readLine(Reader& r, const std::string& line, std::string& error) {
    // A blank line does not close the entry.
    if (line.find_first_not_of(" \t") == std::string::npos) return true;
    if (line[0] == '#') {
        if (line.compare(0, 2, "#,") == 0 && line.find("fuzzy") != std::string::npos) {
            // The flag stands before its entry, so the one above must be complete; a flag between
            // msgid and msgstr is an error.
            if (!r.finish(error)) return false;
            r.pendingFuzzy = true;
        }
        return true;
    }
    if (line[0] == '"') {
        if (!r.field) {
            error = "a continuation line belongs to no keyword";
            return false;
        }
        return unquote(line, 0, *r.field, error);
    }
    if (startsWith(line, "msgctxt")) {
        if (!r.finish(error)) return false;
        r.start();
        r.field = &r.current.context;
        return unquote(line, 7, *r.field, error);
    }
    if (startsWith(line, "msgid")) {
        // After a msgctxt hasId is still false, so this msgid joins the entry already started.
        // Otherwise it closes the previous entry and opens its own.
        if (r.hasId && !r.finish(error)) return false;
        if (!r.started) r.start();
        r.hasId = true;
        r.field = &r.current.id;
        return unquote(line, 5, *r.field, error);
    }
    if (startsWith(line, "msgstr")) {
        if (!r.hasId || r.hasText) {
            error = "a msgstr without its msgid";
            return false;
        }
        r.hasText = true;
        r.field = &r.current.text;
        return unquote(line, 6, *r.field, error);
    }
    if (line.compare(0, 12, "msgid_plural") == 0 || line.compare(0, 7, "msgstr[") == 0) {
        error = "plural forms are not used by the game";
        return false;
    }
    error = "unknown keyword";
    return false;
}

}  // namespace

bool parsePo(const std::string& text, std::vector<PoEntry>& entries, std::string& error) {
    std::vector<PoEntry> read;
    // Entries go to a local list, so the caller's stays unchanged when a line is refused.
    Reader r{read, {}};
    size_t start = 0;
    int number = 1;
    for (; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (!readLine(r, line, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    // No later line closes the last entry, so it is done here, before the list is moved out.
    if (!r.finish(error)) {
        error = "at the end: " + error;
        return false;
    }
    entries = std::move(read);
    return true;
}

bool compileCatalogue(const std::vector<PoEntry>& entries, std::vector<uint8_t>& bytes, std::string& error) {
    std::vector<std::pair<std::string, std::string>> table;
    for (const PoEntry& e : entries) {
        if (e.id.empty() || e.text.empty() || e.fuzzy) continue;
        for (const std::string* s : {&e.context, &e.id, &e.text}) {
            // A letter outside the code page does not survive the trip there and back, so any
            // difference refuses the text.
            if (utf8FromCp437(cp437(*s)) != *s) {
                error = "\"" + *s + "\" has a letter that code page 437 lacks";
                return false;
            }
        }
        // The byte 4 parts context from id, so one id may have different translations under
        // different contexts.
        std::string key = e.context.empty() ? std::string() : cp437(e.context) + '\x04';
        key += cp437(e.id);
        table.emplace_back(std::move(key), cp437(e.text));
    }
    // Sorting puts equal keys side by side, so the check below compares neighbours only. It also
    // makes the output independent of the entries' order.
    std::sort(table.begin(), table.end());
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i].first == table[i - 1].first) {
            error = "\"" + utf8FromCp437(table[i].first) + "\" is translated twice";
            return false;
        }
    }
    std::string pool;
    // Four numbers an entry: key offset, key length, text offset, text length, counted from the
    // pool's start. A first key of 5 bytes with a text of 4 gives 0, 5, 5, 4, and the next key
    // starts at 9.
    std::vector<uint32_t> fields;
    for (const auto& [key, translation] : table) {
        for (const std::string* s : {&key, &translation}) {
            fields.push_back(static_cast<uint32_t>(pool.size()));
            fields.push_back(static_cast<uint32_t>(s->size()));
            pool += *s;
        }
    }
    // Every refusal comes before this, so a failed call leaves bytes as it was.
    bytes.assign(catalogueMagic, catalogueMagic + 8);
    auto put = [&](uint32_t v) {
        // Lowest byte first whatever the host's order: 258 becomes 2, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    };
    put(static_cast<uint32_t>(table.size()));
    put(static_cast<uint32_t>(pool.size()));
    // The pool follows 16 bytes of header and 16 for each entry, so with two entries it starts at
    // byte 48.
    for (uint32_t v : fields) put(v);
    bytes.insert(bytes.end(), pool.begin(), pool.end());
    return true;
}
