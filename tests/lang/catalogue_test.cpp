// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue: the .po reader and compiler of the data generator, the
// game's reader of what they write, damaged files, and the choice of language.
#include <filesystem>
#include <fstream>

#include "pc/cp437.h"
#include "po.h"
#include "program/run_program.h"
#include "support/harness.h"
#include "ui/testing.h"
#include "ui/translation.h"

namespace fs = std::filesystem;

namespace {

// EXPECT_TRUE marks the calling test failed but lets it run on, so a refused text still returns
// whatever entries hold. GoogleTest's ASSERT macros cannot stand in a function that returns a
// value.
std::vector<PoEntry> parsed(const std::string& text) {
    std::vector<PoEntry> entries;
    std::string error;
    EXPECT_TRUE(parsePo(text, entries, error)) << error;
    return entries;
}

TEST(PoReader, ReadsContextsContinuationsEscapesAndFlags) {
    // Four entries with different traps: the header with its empty msgid, one with a context, one
    // joined from several quoted lines, and a fuzzy one whose lines end in \r\n.
    const std::vector<PoEntry> entries = parsed(
        "# header\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Language: en\\n\"\n"
        "\n"
        "#. a comment\n"
        "#: src/a.cpp\n"
        "msgctxt \"month\"\n"
        "msgid \"mai\"\n"
        "msgstr \"May\"\n"
        "\n"
        "msgid \"\"\n"
        "\"kaks\\n\"\n"
        "\"rida\"\n"
        "msgstr \"two\\n\"\n"
        "\"lines\"\n"
        "\"\\t\\\"quoted\\\" \\\\\"\n"
        "#, fuzzy\n"
        "msgid \"Tõrv\"\r\n"
        "msgstr \"Tar\"\r\n");
    // Fatal on purpose: the checks below index up to entries[3], which a shorter list would not
    // have.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, "");
    EXPECT_EQ(entries[0].text, "Language: en\n");
    EXPECT_EQ(entries[1].context, "month");
    EXPECT_EQ(entries[1].id, "mai");
    EXPECT_EQ(entries[1].text, "May");
    EXPECT_FALSE(entries[1].fuzzy);
    EXPECT_EQ(entries[2].id, "kaks\nrida");
    // The context "month" belongs to the entry before and must not carry over into this one.
    EXPECT_EQ(entries[2].context, "");
    EXPECT_EQ(entries[2].text, "two\nlines\t\"quoted\" \\");
    // The carriage return after the closing quote is neither part of the id nor an error.
    EXPECT_EQ(entries[3].id, "Tõrv");
    EXPECT_TRUE(entries[3].fuzzy);
}

TEST(PoReader, RefusesWhatItCannotReadWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"msgid \"a\nmsgstr \"b\"\n", "line 1: the string has no closing quote"},
        {"msgid \"a\" x\nmsgstr \"b\"\n", "line 1: text after the closing quote"},
        {"msgid \"a\\q\"\nmsgstr \"b\"\n", "line 1: unknown escape \\q"},
        {"msgstr \"b\"\n", "line 1: a msgstr without its msgid"},
        {"\"b\"\n", "line 1: a continuation line belongs to no keyword"},
        {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", "line 2: a msgid has no msgstr"},
        {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n",
         "line 2: plural forms are not used by the game"},
        {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "line 3: a msgstr without its msgid"},
        {"msgctxt \"x\"\n", "at the end: a msgctxt has no msgid"},
        {"msgid \"a\"\n", "at the end: a msgid has no msgstr"},
        {"msgid\"a\"\nmsgstr \"b\"\n", "line 1: unknown keyword"},
    };
    for (const Case& c : cases) {
        // One blank entry goes in beforehand, so that a refused text that cleared the list, or
        // left half its entries in it, would show in the size check below.
        std::vector<PoEntry> entries{PoEntry{}};
        std::string error;
        EXPECT_FALSE(parsePo(c.text, entries, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(entries.size(), 1u) << "kept as it was";
    }
}

std::vector<uint8_t> compiled(const std::vector<PoEntry>& entries) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(compileCatalogue(entries, bytes, error)) << error;
    return bytes;
}

// Gives "(none)" for a key that is not found, which keeps that apart from a key found with an
// empty text. Keys are given in the game's code page, with a context put before the id and byte 4
// between them.
std::string lookUp(const Catalogue& catalogue, const std::string& key) {
    std::string_view text;
    return findTranslation(catalogue, key, text) ? std::string(text) : "(none)";
}

TEST(CatalogueFile, KeepsTranslatedTextsInTheCodePageAndFindsEach) {
    // Seven entries go in and four come out: the header, the one with an empty text and the fuzzy
    // one are left out.
    const std::vector<uint8_t> bytes = compiled({
        {"", "", "Language: en\n", false},  // the header
        {"", "Vesi", "Water", false},
        {"month", "mai", "May", false},
        {"", "mai", "", false},     // not translated
        {"", "Tõrv", "Tar", true},  // fuzzy
        {"", "Sõdur", "Soldier", false},
        {"", "Süütamine", "Ü õ", false},
    });
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(readCatalogue(bytes, catalogue, error)) << error;
    EXPECT_EQ(catalogue.count, 4u);
    EXPECT_EQ(lookUp(catalogue, "Vesi"), "Water");
    EXPECT_EQ(lookUp(catalogue, "month\x04mai"), "May");
    // The plain "mai" has no translation, and the one under "month" must not answer for it: the
    // context is part of the key.
    EXPECT_EQ(lookUp(catalogue, "mai"), "(none)");
    EXPECT_EQ(lookUp(catalogue, "T\x93rv"), "(none)");
    // The literal is split because a hex escape takes in every hex digit that follows: the d of
    // "dur" would otherwise be read as part of \x93.
    EXPECT_EQ(lookUp(catalogue,
                     "S\x93"
                     "dur"),
              "Soldier");
    // Both key and text are stored in the code page: ü is 0x81, Ü is 0x9A, and õ takes 0x93, where
    // the standard code page 437 has ô.
    EXPECT_EQ(lookUp(catalogue, "S\x81\x81tamine"), "\x9A \x93");
    EXPECT_EQ(lookUp(catalogue, ""), "(none)");
    EXPECT_EQ(lookUp(catalogue, "Vesi "), "(none)");
}

TEST(CatalogueFile, RefusesTextsTheGameCannotShowAndKeysGivenTwice) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(compileCatalogue({{"", "Vesi", "Wasser \xE2\x82\xAC", false}}, bytes, error));
    EXPECT_EQ(error, "\"Wasser \xE2\x82\xAC\" has a letter that code page 437 lacks");
    // Both entries have the same id and no context, so their keys are equal. The second is refused
    // even though its text differs, and neither text wins silently.
    EXPECT_FALSE(compileCatalogue({{"", "Vesi", "Water", false}, {"", "Vesi", "Sea", false}}, bytes, error));
    EXPECT_EQ(error, "\"Vesi\" is translated twice");
}

// A catalogue of three texts, then changed by `damage`: each must be refused
// whole with its reason, never read past its end.
struct Damage {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*damage)(std::vector<uint8_t>&);
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and names the failing row with it; without it
// the parameter would be printed as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.what;
}

// Writes 32 bits with the lowest byte first: 4 becomes 04 00 00 00. There is no bounds check, so
// at + 3 must lie inside bytes.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Entry k (0-based) starts at 16 + 16 k: key offset, key length, text offset, text length.
const Damage damages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not a catalogue"},
    {"another magic", [](std::vector<uint8_t>& b) { b[7] = '2'; }, "not a catalogue"},
    {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(15); }, "not a catalogue"},
    {"cut in the pool", [](std::vector<uint8_t>& b) { b.pop_back(); }, "82 bytes, where its counts need 83"},
    {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); },
     "84 bytes, where its counts need 83"},
    {"a count past the entries", [](std::vector<uint8_t>& b) { putWord(b, 8, 4); },
     "83 bytes, where its counts need 99"},
    {"a huge count", [](std::vector<uint8_t>& b) { putWord(b, 8, 0xFFFFFFFF); },
     "it claims 4294967295 texts"},
    {"a huge pool", [](std::vector<uint8_t>& b) { putWord(b, 12, 0xFFFFFFF0); },
     "83 bytes, where its counts need 4294967344"},
    {"a key past the pool", [](std::vector<uint8_t>& b) { putWord(b, 16 + 16, 27); },
     "text 2 lies outside the file"},
    {"a text running past the pool", [](std::vector<uint8_t>& b) { putWord(b, 16 + 12, 0xFFFFFFFF); },
     "text 1 lies outside the file"},
    {"keys out of order", [](std::vector<uint8_t>& b) { b[64 + 0] = 'z'; }, "text 2 is out of order"},
};

class DamagedCatalogue : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedCatalogue, IsRefusedWithItsReason) {
    std::vector<uint8_t> bytes =
        compiled({{"", "Ei", "No", false}, {"", "Jah", "Yes", false}, {"", "Vesi", "Water", false}});
    // The table's offsets and byte counts hold for exactly this file: 16 of header, 48 of entries
    // and a pool of 19. A count of 4 thus needs 16 + 64 + 19 = 99 bytes, and a pool of 0xFFFFFFF0
    // needs 4294967280 + 64 = 4294967344, a sum that no longer fits 32 bits. Byte 64 starts the
    // pool, where 'z' turns "Ei" into "zi", which sorts after "Jah". Change these texts and the
    // table must change too.
    ASSERT_EQ(bytes.size(), 83u);  // 16 + 3 x 16 + "EiNoJahYesVesiWater"
    GetParam().damage(bytes);
    Catalogue catalogue;
    // A value no reading of this file could give, so that a refusal that had already written into
    // the catalogue is caught.
    catalogue.count = 99;
    std::string error;
    EXPECT_FALSE(readCatalogue(bytes, catalogue, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(catalogue.count, 99u) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedCatalogue, ::testing::ValuesIn(damages));

TEST(FillIn, PutsThePartsInOrderAndSurvivesAHandEditedPattern) {
    // %s and %d both take the next part as it is. A place with no part left becomes empty, so "%s,
    // %s and %s" with one part gives "one,  and "; a part with no place is dropped. An unknown %x
    // and a lone % at the end stay as written.
    struct Case {
        const char* pattern;
        std::vector<std::string> parts;
        const char* result;
    };
    const Case cases[] = {
        {"%s stays German", {"Ugandi"}, "Ugandi stays German"},
        {"A storm sank %d ships !", {"3"}, "A storm sank 3 ships !"},
        {"%s and %d", {"a", "7"}, "a and 7"},
        {"100%% sure", {}, "100% sure"},
        {"no place", {"dropped"}, "no place"},
        {"%s, %s and %s", {"one"}, "one,  and "},
        {"%x stays", {"a"}, "%x stays"},
        {"ends in %", {"a"}, "ends in %"},
    };
    for (const Case& c : cases) {
        // The views point into the strings of c.parts, which live as long as the table.
        const std::vector<std::string_view> views(c.parts.begin(), c.parts.end());
        std::string out;
        // The braced list in a call has its length fixed when compiled, so each number of parts
        // needs its own call. The default passes two; a row with three parts would need a new
        // case.
        switch (views.size()) {
            case 0:
                out = fillIn(c.pattern, {});
                break;
            case 1:
                out = fillIn(c.pattern, {views[0]});
                break;
            default:
                out = fillIn(c.pattern, {views[0], views[1]});
                break;
        }
        EXPECT_EQ(out, c.result) << c.pattern;
    }
}

// The whole program with --lang: the title's words tell the language.
struct Started {
    int code;
    std::string err;
    std::string titleWord;  // the second text of the title
};

// Plays a script that only waits, in this process, and gathers the exit code, what went to stderr
// and the title's text from the run log. The extra arguments go after the fixed ones.
Started startWith(const std::vector<std::string>& extra, const std::string& dataDir = SIRVETU_DATA_DIR) {
    const std::string dir = scratchDir("lang-run");
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the program reads it.
    std::ofstream(dir + "/title.txt") << "wait 10\n";
    std::vector<std::string> args{"sirvetu", "--headless", "--script",   dir + "/title.txt",
                                  "--data",  dataDir,      "--save-dir", dir + "/save",
                                  "--seed",  "1",          "--log",      dir + "/log.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    ::testing::internal::CaptureStderr();
    const int code = runProgram(args);
    Started run{code, ::testing::internal::GetCapturedStderr(), ""};
    const std::string log = readTextFile(dir + "/log.txt");
    // Finds the text drawn at x 320, y 276 and takes what stands between the next two quotes. If
    // the title was never drawn, titleWord stays empty.
    const size_t at = log.find("text 320 276 ");
    if (at != std::string::npos) {
        const size_t open = log.find('"', at);
        run.titleWord = log.substr(open + 1, log.find('"', open + 1) - open - 1);
    }
    // The chosen language outlives the run within this process; without this, a test that follows
    // an English run would start in English.
    useEstonian();
    return run;
}

TEST(LanguageOption, ChoosesTheLanguageOfTheTitle) {
    EXPECT_EQ(startWith({}).titleWord, "Eesti muistne vabadusvõitlus");
    EXPECT_EQ(startWith({"--lang", "et"}).titleWord, "Eesti muistne vabadusvõitlus");
    const Started english = startWith({"--lang", "en"});
    EXPECT_EQ(english.code, 0);
    EXPECT_EQ(english.err, "");
    EXPECT_EQ(english.titleWord, "Estonia's Fight for Freedom");
}

TEST(LanguageOption, AnyOtherLanguageIsABadCommandLine) {
    // An unknown language, a known one in capitals, and the option with no value: the names are
    // matched by case.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--lang", "fi"}, std::vector<std::string>{"--lang", "EN"},
          std::vector<std::string>{"--lang"}}) {
        const Started run = startWith(args);
        EXPECT_EQ(run.code, 2) << args.size();
        // The program stops before it draws the title, instead of falling back to Estonian as it
        // does for a damaged catalogue.
        EXPECT_EQ(run.titleWord, "");
    }
    EXPECT_NE(startWith({"--lang", "fi"}).err.find("--lang is et (Estonian) or en (English), not \"fi\""),
              std::string::npos);
}

// The data folder with EN.CAT made by `make`; nothing when it stays out.
std::string dataWithCatalogue(const std::string& name,
                              const std::function<void(std::vector<uint8_t>&)>& make) {
    std::string dir = scratchDir(name);
    // EN.CAT is left out here, so it exists in the new folder only if it is written below.
    // copy_file takes no folders, so the data folder has to be flat.
    for (const auto& entry : fs::directory_iterator(SIRVETU_DATA_DIR))
        if (entry.path().filename() != "EN.CAT")
            fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
    std::ifstream in(fs::path(SIRVETU_DATA_DIR) / "EN.CAT", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty function, as made from nullptr, tests false: then no EN.CAT is written and the file
    // is missing.
    if (make) {
        make(bytes);
        std::ofstream(fs::path(dir) / "EN.CAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return dir;
}

TEST(LanguageOption, AMissingOrDamagedCatalogueLeavesTheGameEstonianWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> make;
        // The exact output expected, or null where only the number of lines and their beginning
        // are checked.
        const char* line;
    };
    // Byte 9 is the second byte of the count, so 0x7F there claims at least 0x7F00 = 32512 texts.
    // Byte 16 + 3 is the top byte of the first key's offset, which 0x40 lifts to at least
    // 1073741824.
    const Case cases[] = {
        {"missing", nullptr,
         "sirvetu: EN.CAT: the file is missing or cannot be read; the game stays in Estonian\n"},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, nullptr},
        {"a bad count", [](std::vector<uint8_t>& b) { b[9] = 0x7F; }, nullptr},
        {"an offset out of range", [](std::vector<uint8_t>& b) { b[16 + 3] = 0x40; }, nullptr},
    };
    for (const Case& c : cases) {
        // The case's name also names its data folder, which keeps the cases from sharing an
        // EN.CAT.
        const Started run = startWith({"--lang", "en"}, dataWithCatalogue(c.what, c.make));
        // A catalogue that cannot be used is no failure of the program: it plays on and exits with
        // 0.
        EXPECT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(run.titleWord, "Eesti muistne vabadusvõitlus") << c.what;
        if (c.line) {
            EXPECT_EQ(run.err, c.line) << c.what;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test of the prefix.
        EXPECT_EQ(run.err.rfind("sirvetu: EN.CAT: ", 0), 0u) << c.what << ": " << run.err;
    }
}

TEST(Estonian, IsTheSourceTextInTheCodePageWithNoCatalogue) {
    useEstonian();
    EXPECT_FALSE(translating());
    EXPECT_EQ(tr("Kas oled kindel ?"), "Kas oled kindel ?");
    // Without a catalogue tr still converts: the source is UTF-8, and what comes back is in the
    // game's code page.
    EXPECT_EQ(tr("Tõrv on otsas !"), "T\x93rv on otsas !");
    // The context helps to find a text and is not part of what comes back.
    EXPECT_EQ(trc("month", "märts"), "m\x84rts");
    EXPECT_EQ(fillIn(tr("Tormi ajal hukkus %d laeva !"), {"3"}), "Tormi ajal hukkus 3 laeva !");
    // Showing the source text in Estonian does not count as a missing translation.
    EXPECT_TRUE(missingTranslations().empty());
}

}  // namespace
