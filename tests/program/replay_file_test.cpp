// SPDX-License-Identifier: GPL-3.0-or-later
// The replay file read as outside input: a whole file gives back what was
// written, and every damaged or hand-edited one is refused with its line.
#include "program/replay_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands replay texts to parseReplay and checks either the fields it fills in or the error it
// reports. The texts are built from the header below, some input lines and the end line;
// sealReplay closes them with a sum line where the case needs a valid one. The damaged files form
// a table that runs through a single parameterised test, each with a part of the message it must
// cause. The last tests cover the helpers for mark names, checksums, hashes and base64.
const std::vector<std::string> names = {"A.BIN", "B.BIN"};

// One six-byte saved game, "SAVED!" in base64.
const std::string header =
    "SIRVETU-REPLAY 2\n"
    "program sirvetu 9.9\n"
    "seed 4294967295\n"
    "day 3600000\n"
    "continue 1\n"
    "data B.BIN 0000ffff\n"
    "data A.BIN 1c291ca3\n"
    "save SEISUD.VRK 6 U0FWRUQh\n"
    "save autosave.vrk none\n"
    "input\n";

// Starts with a space so that it can follow the last field of a line directly. The first hash is
// the state, the second the screen.
const std::string hashes = " 0123456789abcdef fedcba9876543210";
// Must stay below hashes, since constants in one source file are built in the order they are
// written.
const std::string end = "end 10 stop 0" + hashes + "\n";

// Fixes the list of data files to names, which the header must cover exactly: one too few, a
// repeated one and a foreign one are each refused in the cases below.
bool parse(const std::string& text, ReplayFile& file, std::string& error) {
    return parseReplay(text, names, file, error);
}

TEST(ReplayFile, GivesBackEveryRecordOfAWholeFile) {
    ReplayFile file;
    std::string error;
    // ASSERT, because the checks after it index into the lists that a failed parse may leave
    // short. The text also mixes in a CRLF ending and a blank line, which must do no harm.
    ASSERT_TRUE(parse(sealReplay(header +
                                 "0 m 639 479 3\n"
                                 "c 5 0*3\n"
                                 "7 k 13 @2500\n"
                                 "7 x 72\n"
                                 "c 0 0*2 10\r\n"
                                 "\n"
                                 "8 month 1205 12 00000000000000ff\n"
                                 "9 mark after-battle" +
                                 hashes +
                                 " @2600\n"
                                 "9 mark by-hand\n"
                                 "end 12 exit 3600123" +
                                 hashes + "\n"),
                      file, error))
        << error;
    EXPECT_EQ(file.format, 2);
    EXPECT_EQ(file.program, "sirvetu 9.9");
    // The largest seed that fits 32 bits; one more is refused in the damage cases.
    EXPECT_EQ(file.seed, 4294967295u);
    EXPECT_EQ(file.dayStart, 3600000u);
    EXPECT_TRUE(file.continued);
    ASSERT_EQ(file.data.size(), 2u);
    // Data files keep the order of the file, not that of names: B.BIN was written first, so A.BIN
    // is the second.
    EXPECT_EQ(file.data[1].name, "A.BIN");
    EXPECT_EQ(file.data[1].crc, 0x1c291ca3u);
    ASSERT_EQ(file.saves.size(), 2u);
    EXPECT_TRUE(file.saves[0].present);
    EXPECT_EQ(std::string(file.saves[0].bytes.begin(), file.saves[0].bytes.end()), "SAVED!");
    EXPECT_FALSE(file.saves[1].present);

    // Mouse, key, extended key and two marks. Clock and month lines go to lists of their own and
    // do not count here.
    ASSERT_EQ(file.events.size(), 5u);
    EXPECT_EQ(file.events[0].input, ReplayInput::mouse);
    EXPECT_EQ(file.events[0].a, 639);
    EXPECT_EQ(file.events[0].b, 479);
    EXPECT_EQ(file.events[0].c, 3);
    EXPECT_EQ(file.events[1].poll, 7u);
    EXPECT_EQ(file.events[1].a, 13);
    EXPECT_EQ(file.events[1].time, 2500u);
    EXPECT_EQ(file.events[2].time, 0u);  // none given
    EXPECT_EQ(file.events[2].input, ReplayInput::extendedKey);
    EXPECT_EQ(file.events[3].input, ReplayInput::mark);
    EXPECT_EQ(file.events[3].time, 2600u);
    // For a mark, the event's a is an index into file.marks, where the name and hashes are kept.
    const ReplayMark& battle = file.marks.at(file.events[3].a);
    EXPECT_EQ(battle.name, "after-battle");
    EXPECT_TRUE(battle.checked);
    EXPECT_EQ(battle.state, 0x0123456789abcdefu);
    EXPECT_EQ(battle.screen, 0xfedcba9876543210u);
    // The mark by-hand was written without hashes, so there is nothing to compare on playback and
    // it counts as unchecked.
    EXPECT_FALSE(file.marks.at(file.events[4].a).checked);

    ASSERT_EQ(file.months.size(), 1u);
    EXPECT_EQ(file.months[0].poll, 8u);
    EXPECT_EQ(file.months[0].year, 1205u);
    EXPECT_EQ(file.months[0].month, 12u);
    // A month line carries one hash, the state, and not the screen as well.
    EXPECT_EQ(file.months[0].state, 0xffu);

    // 5, then six readings of 0 across two lines, then 10.
    ASSERT_EQ(file.clock.size(), 3u);
    // Each entry is a run, a delta and how often it repeats. Equal deltas are joined even across
    // lines: 3 from the first line and 1 and 2 from the second make the 6 below.
    EXPECT_EQ(file.clock[0].delta, 5u);
    EXPECT_EQ(file.clock[1].delta, 0u);
    EXPECT_EQ(file.clock[1].count, 6u);
    EXPECT_EQ(file.clock[2].delta, 10u);
    EXPECT_EQ(file.endPoll, 12u);
    // The end line says exit here, not stop, and that is what this flag tells apart.
    EXPECT_FALSE(file.endedFromOutside);
    EXPECT_EQ(file.lengthMs, 3600123u);
    EXPECT_TRUE(file.endChecked);
    EXPECT_EQ(file.endState, 0x0123456789abcdefu);
}

TEST(ReplayFile, ReadsTheFirstFormatWithoutItsChecks) {
    ReplayFile file;
    std::string error;
    // Format 1 has no sum line, so the text is parsed unsealed. Its end line may lack the length
    // and hashes that format 2 insists on.
    ASSERT_TRUE(
        parse("SIRVETU-REPLAY 1\nprogram p\nseed 1\nday 0\ncontinue 0\ndata A.BIN 00000000\n"
              "data B.BIN 00000000\nsave SEISUD.VRK 5e1f0b22\nsave autosave.vrk none\ninput\n"
              "3 k 13\n4 mark m\nend 10 stop\n",
              file, error))
        << error;
    EXPECT_EQ(file.format, 1);
    ASSERT_EQ(file.saves.size(), 2u);
    EXPECT_TRUE(file.saves[0].present);
    // The first format names a save by its checksum alone, so the save is present but has no
    // bytes.
    EXPECT_EQ(file.saves[0].crc, 0x5e1f0b22u);
    EXPECT_TRUE(file.saves[0].bytes.empty());
    EXPECT_FALSE(file.marks.at(0).checked);
    EXPECT_FALSE(file.endChecked);
}

TEST(ReplayFile, AFileEditedByHandSaysSoInItsSum) {
    ReplayFile file;
    std::string error;
    // The word edited in place of a checksum is accepted, so a recording can be changed by hand
    // without working out a new sum.
    EXPECT_TRUE(parse(header + "3 k 13\n" + end + "sum edited\n", file, error)) << error;
    // A sealed file keeps its sum through a CRLF copy.
    std::string crlf;
    // The text is sealed with plain line ends and converted afterwards, so the sum still matches
    // only if carriage returns are left out of it.
    for (const char c : sealReplay(header + end)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(parse(crlf, file, error)) << error;
}

// One broken file and the complaint it must cause. The what text also becomes the test's name once
// everything but letters and digits is dropped, so two cases must not differ in punctuation or
// spaces alone.
struct Damage {
    const char* what;
    // A std::string and not a plain pointer, because some cases hold NUL bytes that would cut a C
    // string short.
    std::string text;
    const char* message;  // a part of the error
};

// GoogleTest finds this overload through the type's namespace and prints the short name in place
// of the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.what;
}

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

// Looks for a fragment of the error, so wording around it may change. The fragment still matters:
// a file refused for some other reason fails the test.
TEST_P(DamagedReplay, IsRefusedWithItsLine) {
    ReplayFile file;
    std::string error;
    EXPECT_FALSE(parse(GetParam().text, file, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Whole but for what each case breaks: sealed, so that only that is wrong.
std::string sealed(const std::string& text) {
    return sealReplay(text);
}

const std::string headerWithout(const std::string& line) {
    std::string text = header;
    text.erase(text.find(line), line.size() + 1);
    return text;
}

// Many cases carry no sum and yet expect a complaint about an earlier line, so the parser must
// report a bad line before it misses the sum. Body lines count from 11, as the header has ten. The
// numbers used to cut the header are lengths: 17 for the first line with its newline, 6 for
// "input" with its own. Cases about a single header line stop right after it, since the error must
// come before the rest is needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedReplay,
    ::testing::Values(
        Damage{"empty", "", "empty file"},
        Damage{"bad magic", sealed("SIRVETU-REPLAY 3\n" + header.substr(17) + end), "line 1: not a replay"},
        Damage{"a saved game instead", std::string("\x05\x00\x01\x02", 4), "not a replay"},
        Damage{"truncated header", header.substr(0, 60), "stops short"},
        Damage{"truncated input", header + "3 k 13\nc 1 1", "no end line"},
        Damage{"truncated inside a line", header + "3 k 1", "no end line"},
        Damage{"no sum", header + end, "no sum line"},
        Damage{"a byte changed in the body",
               [] {
                   std::string text = sealed(header + "3 k 13\n" + end);
                   text[text.find("3 k 13")] = '4';
                   return text;
               }(),
               "line 13: the recording is damaged: its sum is"},
        Damage{"a sum of another kind", header + end + "sum 12345\n", "expected sum CRC"},
        Damage{"lines after the sum", sealed(header + end) + "11 k 13\n", "lines after the end"},
        Damage{"no input line", header.substr(0, header.size() - 6) + end, "unknown header line 'end'"},
        Damage{"header without seed", sealed(headerWithout("seed 4294967295") + end),
               "line 9: the header lacks"},
        Damage{"a data file missing", sealed(headerWithout("data B.BIN 0000ffff") + end), "lacks data files"},
        Damage{"a data file twice",
               header.substr(0, header.size() - 6) + "data A.BIN 00000001\ninput\n" + end,
               "A.BIN is named twice"},
        Damage{"a foreign data name",
               header.substr(0, header.size() - 6) + "data ../../etc/passwd 00000001\ninput\n" + end,
               "not one of the data files"},
        Damage{"a short checksum", header.substr(0, header.size() - 6) + "data A.BIN 1234\ninput\n" + end,
               "expected data NAME CRC"},
        Damage{"a save of another name", "SIRVETU-REPLAY 2\nsave ../x 1 AA==\n", "keeps only SEISUD.VRK"},
        Damage{"a save twice", "SIRVETU-REPLAY 2\nsave SEISUD.VRK none\nsave SEISUD.VRK none\n",
               "named twice"},
        Damage{"a save longer than it says", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 2 U0FWRUQh\n",
               "expected save"},
        Damage{"a save shorter than it says", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 9 U0FWRUQh\n",
               "expected save"},
        Damage{"a save past its limit", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 65537 AA==\n", "at most 65536"},
        Damage{"a save not in base64", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 3 U0*W\n", "expected save"},
        Damage{"a save padded inside", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 6 U0=WRUQh\n", "expected save"},
        Damage{"a save with bits left over", "SIRVETU-REPLAY 2\nsave SEISUD.VRK 1 AB==\n", "expected save"},
        Damage{"a format 1 save by bytes", "SIRVETU-REPLAY 1\nsave SEISUD.VRK 6 U0FWRUQh\n",
               "expected save NAME CRC"},
        Damage{"seed beyond 32 bits", "SIRVETU-REPLAY 2\nseed 4294967296\n", "line 2: bad seed"},
        Damage{"negative seed", "SIRVETU-REPLAY 2\nseed -1\n", "bad seed"},
        Damage{"day past midnight", "SIRVETU-REPLAY 2\nday 8640000\n", "bad day"},
        Damage{"seed twice", "SIRVETU-REPLAY 2\nseed 1\nseed 1\n", "given twice"},
        Damage{"poll going backwards", header + "5 k 13\n4 k 13\n" + end, "line 12: poll 4 goes back"},
        Damage{"end before the last input", header + "50 k 13\n" + end, "end comes before"},
        Damage{"poll beyond any session", header + "99999999999999999999 k 1\n" + end,
               "expected a poll number"},
        Damage{"time that is no number", header + "3 k 1 @soon\n" + end, "bad time of input"},
        Damage{"time past a year", header + "3 k 1 @99999999999999\n" + end, "bad time of input"},
        Damage{"time alone", header + "3 @5\n" + end, "unknown input '@5'"},
        Damage{"key code past a byte", header + "3 k 256\n" + end, "key code 0..255"},
        Damage{"mouse off the screen", header + "3 m 640 0 0\n" + end, "on the screen"},
        Damage{"mouse buttons past two", header + "3 m 1 1 4\n" + end, "on the screen"},
        Damage{"mouse short of a field", header + "3 m 1 1\n" + end, "on the screen"},
        Damage{"mark with a path", header + "3 mark ../x\n" + end, "expected mark NAME"},
        Damage{"mark hidden", header + "3 mark .x\n" + end, "expected mark NAME"},
        Damage{"mark with one hash", header + "3 mark m 0123456789abcdef\n" + end, "expected mark NAME"},
        Damage{"mark hash too short", header + "3 mark m 0123 fedcba9876543210\n" + end,
               "expected mark NAME"},
        Damage{"month thirteen", header + "3 month 1205 13 0123456789abcdef\n" + end, "expected POLL month"},
        Damage{"month going back", header + "5 k 13\n4 month 1205 1 0123456789abcdef\n" + end, "goes back"},
        Damage{"unknown input", header + "3 q 1\n" + end, "unknown input 'q'"},
        Damage{"clock delta past a day", header + "c 86400001\n" + end, "bad clock reading"},
        Damage{"absurd clock count", header + "c 1*4294967296\n" + end, "bad clock reading"},
        Damage{"absurd clock total",
               header + "c" +
                   [] {
                       std::string runs;
                       // Each count is the largest allowed, so every run passes by itself and only
                       // the total of 600 of them is too much. The deltas alternate between 1 and
                       // 2 so that neighbouring runs cannot be joined.
                       for (int i = 0; i < 300; ++i) runs += " 1*4294967295 2*4294967295";
                       return runs;
                   }() +
                   "\n" + end,
               "more clock readings"},
        Damage{"zero clock count", header + "c 1*0\n" + end, "bad clock reading"},
        Damage{"clock sign", header + "c -1\n" + end, "bad clock reading"},
        Damage{"end of another kind", header + "end 10 later 0" + hashes + "\n", "expected end POLL"},
        Damage{"end with a bad length", header + "end 10 stop 1.5" + hashes + "\n", "expected end POLL"},
        Damage{"end without its hashes", header + "end 10 stop 5\n", "expected end POLL"},
        Damage{"lines after the end", header + end + "11 k 13\n", "expected sum CRC after the end"},
        Damage{"a NUL byte", header + std::string("3 k 13\0\n", 8) + end, "NUL"}),
    [](const ::testing::TestParamInfo<Damage>& param) {
        // GoogleTest takes letters, digits and underscores in such names, so "a NUL byte" becomes
        // aNULbyte. The cast to unsigned char is needed because isalnum is undefined for negative
        // values.
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(ReplayFile, MarkNamesStayInsideTheShotsFolder) {
    // Dots, dashes and underscores are fine inside a name, but a leading dot, either kind of
    // slash, a space and an empty name are not. That keeps a name from leading out of its folder
    // or hiding the file.
    for (const char* good : {"mark-1", "after_battle.2", "M"}) EXPECT_TRUE(plainMarkName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a b", "x\\y", ".hidden"})
        EXPECT_FALSE(plainMarkName(bad)) << bad;
    EXPECT_FALSE(plainMarkName(std::string(65, 'a')));
}

TEST(ReplayFile, ChecksumsAndHashesAreTheCommonOnes) {
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // The nine digits are the customary check text for CRC-32, and this is its published result.
    EXPECT_EQ(crc32(bytes, text.size()), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    // Passing the earlier checksum as the third argument carries on from it, so four bytes and
    // then five give the same value as all nine at once.
    EXPECT_EQ(crc32(bytes + 4, 5, crc32(bytes, 4)), 0xCBF43926u);
    // With no input FNV-1a returns its starting value unchanged; the next line checks one full
    // step.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
    // Padded with zeros to 16 digits, the width that the hash fields of a replay have.
    EXPECT_EQ(hex64(0xabc), "0000000000000abc");
    // The lengths 0, 1, 2 and 6 cover each way base64 can end: no text at all, two padding signs,
    // one, and none.
    for (const char* plain : {"", "S", "SA", "SAVED!"}) {
        const std::vector<uint8_t> saved(plain, plain + std::strlen(plain));
        ReplayFile file;
        std::string error;
        // An empty save is written as a size of 0 with no base64 field after it, and must still be
        // read.
        const std::string save = "save SEISUD.VRK " + std::to_string(saved.size()) +
                                 (saved.empty() ? "" : " " + base64(saved)) + "\n";
        // Cuts the header before its first save line, so the autosave line is gone as well and the
        // file must be accepted with one save. The input line has to be added again.
        ASSERT_TRUE(
            parse(sealed(header.substr(0, header.find("save ")) + save + "input\n" + end), file, error))
            << plain << ": " << error;
        EXPECT_EQ(file.saves.at(0).bytes, saved) << plain;
    }
    // The bytes 0x53 0x41 split into the six-bit values 20, 52 and 4, the letters U, 0 and E, and
    // one sign of padding fills the group of four.
    EXPECT_EQ(base64({'S', 'A'}), "U0E=");
}

}  // namespace
