// SPDX-License-Identifier: GPL-3.0-or-later
// The player's guides show screenshots that scripts of docs/scripts/ make,
// in Estonian for docs/juhend.md and in English for docs/guide.md. Each
// script is played again here in both languages and every picture it takes
// must match the committed one pixel for pixel, so the guides cannot drift
// from the game.
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "county_map.h"
#include "program/run_program.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Replays each documentation script once per guide language through runProgram, decodes the
// pictures it takes and the committed ones to plain RGB, and compares them pixel by pixel. The
// county maps come from writeCountyMap instead of a script and go through the same comparison. The
// remaining tests match names rather than pixels: what the scripts make, what lies under
// docs/images, and what the Markdown guides show must agree. The guides table ties these together,
// giving the language used for playing, for the picture folder and for the guide to read.
const fs::path docsDir = fs::path(SIRVETU_SOURCE_DIR) / "docs";
const char* const countyMap = "county-map.png";

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Reads in libpng's two steps: the first opens the file and fills in the size from its header, the
// second decodes the pixels. A missing file and one that is not a PNG both give nullopt, so
// callers cannot tell them apart.
std::optional<Picture> readPicture(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Has to be set before PNG_IMAGE_SIZE, which reckons from it: at three bytes a pixel a 640x480
    // picture needs 921600 bytes. It also makes libpng convert what it reads, so a palette PNG and
    // an RGB one of the same colours compare equal.
    image.format = PNG_FORMAT_RGB;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
    return picture;
}

struct DocsScript {
    std::string name;
    // Stays 0 when the script has no seed line, which the replay test takes as an error.
    uint32_t seed = 0;
    std::vector<std::string> shots;
    // Empty as docsScripts() returns it; docsRuns() fills it in.
    std::string language;
};

// GoogleTest finds this by its name and the argument's type, and uses it to show the parameter in
// its messages.
void PrintTo(const DocsScript& script, std::ostream* os) {
    *os << script.language << "/" << script.name;
}

// The guide that shows each language's pictures.
struct Guide {
    const char* file;
    const char* language;
};
// A language code serves as the --lang value, the folder name under docs/images and the start of a
// test name, so it must suit all three.
constexpr Guide guides[] = {{"juhend.md", "et"}, {"guide.md", "en"}};

std::vector<DocsScript> docsScripts() {
    std::vector<DocsScript> scripts;
    for (const auto& entry : fs::directory_iterator(docsDir / "scripts")) {
        if (entry.path().extension() != ".txt") continue;
        DocsScript script{entry.path().filename().string(), 0, {}, ""};
        std::ifstream in(entry.path());
        // The whole line must match, so "# seed 7" counts but a trailing space or a further word
        // makes it an ordinary comment.
        const std::regex seedLine(R"(^# seed (\d+)$)");
        // Takes the name up to the next white space and only from a line that starts with the
        // command, so an indented shot is not listed.
        const std::regex shotLine(R"(^shot (\S+))");
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            // The first seed other than 0 wins; once it is set, later seed lines fall through to
            // the shot pattern, which they do not match.
            if (script.seed == 0 && std::regex_match(line, match, seedLine))
                script.seed = static_cast<uint32_t>(std::stoul(match[1]));
            else if (std::regex_search(line, match, shotLine))
                script.shots.push_back(match[1]);
        }
        scripts.push_back(script);
    }
    // A directory is listed in no fixed order, so sorting keeps the order of the tests the same on
    // every machine.
    std::sort(scripts.begin(), scripts.end(),
              [](const DocsScript& a, const DocsScript& b) { return a.name < b.name; });
    return scripts;
}

// Pairs every guide with every script, Estonian runs first: three scripts would give six runs. The
// loop takes each script by value, so the language is written into a copy.
std::vector<DocsScript> docsRuns() {
    std::vector<DocsScript> runs;
    for (const Guide& guide : guides)
        for (DocsScript script : docsScripts()) {
            script.language = guide.language;
            runs.push_back(script);
        }
    return runs;
}

// The number of differing pixels and where the first one lies.
std::string difference(const Picture& made, const Picture& kept) {
    // Must come before the loop, which indexes both buffers by the size of the first and would
    // read past the end of a smaller second one.
    if (made.width != kept.width || made.height != kept.height)
        return "a " + std::to_string(made.width) + "x" + std::to_string(made.height) + " picture against " +
               std::to_string(kept.width) + "x" + std::to_string(kept.height);
    int count = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < made.width * made.height; ++i) {
        const size_t at = static_cast<size_t>(i) * 3;
        if (made.rgb[at] == kept.rgb[at] && made.rgb[at + 1] == kept.rgb[at + 1] &&
            made.rgb[at + 2] == kept.rgb[at + 2])
            continue;
        // The old count is 0 only at the first difference, so later ones leave the place alone. In
        // a picture 640 wide, i = 1285 is x = 5, y = 2, and its bytes start at 3855.
        if (count++ == 0) firstX = i % made.width, firstY = i / made.width;
    }
    // An empty text means equal pictures; the tests compare against it and print anything else as
    // the reason.
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + ")";
}

class DocsImages : public ::testing::TestWithParam<DocsScript> {};

TEST_P(DocsImages, MatchTheCommittedScreenshots) {
    const DocsScript& script = GetParam();
    ASSERT_NE(script.seed, 0U) << script.name << " has no \"# seed N\" line";
    ASSERT_FALSE(script.shots.empty()) << script.name << " takes no screenshot";
    const std::string dir = scratchDir("shots");
    // The shots go straight into the scratch folder, where the loop below looks for them under the
    // names read from the script. The seed is passed because the same script must play out the
    // same way each time.
    const int code =
        runProgram({"sirvetu", "--headless", "--script", (docsDir / "scripts" / script.name).string(),
                    "--shots", dir, "--data", SIRVETU_DATA_DIR, "--save-dir", dir + "/save", "--seed",
                    std::to_string(script.seed), "--lang", script.language});
    ASSERT_EQ(code, 0) << script.name << " did not play to its end";
    for (const std::string& shot : script.shots) {
        const fs::path keptPath = docsDir / "images" / script.language / shot;
        const auto made = readPicture(fs::path(dir) / shot);
        // An assertion rather than an expectation, as the optional is dereferenced below.
        ASSERT_TRUE(made) << shot << " was not written";
        const auto kept = readPicture(keptPath);
        ASSERT_TRUE(kept) << keptPath << " is missing or not a PNG: run `make docs` and commit it";
        const std::string diff = difference(*made, *kept);
        EXPECT_EQ(diff, "") << shot << " no longer matches " << keptPath
                            << ". If the game changed on purpose, run `make docs`, look at the new pictures "
                               "and at what the guides say of them, and commit them.";
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DocsImages, ::testing::ValuesIn(docsRuns()),
                         [](const ::testing::TestParamInfo<DocsScript>& param) {
                             // GoogleTest allows only letters, digits and underscores here and
                             // wants each name once. A script first-year.txt becomes et_first_year
                             // and en_first_year; two stems that differ only in punctuation would
                             // collide.
                             const std::string stem = fs::path(param.param.name).stem().string();
                             return param.param.language + "_" +
                                    std::regex_replace(stem, std::regex("[^A-Za-z0-9]"), "_");
                         });

TEST(DocsImageFolder, CountyMapsMatchTheCommittedOnes) {
    for (const Guide& guide : guides) {
        SCOPED_TRACE(guide.language);
        const fs::path made = fs::path(scratchDir(guide.language)) / countyMap;
        std::string error;
        ASSERT_TRUE(writeCountyMap(SIRVETU_DATA_DIR, guide.language, made.string(), error)) << error;
        const auto picture = readPicture(made);
        ASSERT_TRUE(picture) << made << " was not written";
        const fs::path keptPath = docsDir / "images" / guide.language / countyMap;
        const auto kept = readPicture(keptPath);
        ASSERT_TRUE(kept) << keptPath << " is missing or not a PNG: run `make docs` and commit it";
        EXPECT_EQ(difference(*picture, *kept), "")
            << "the county map no longer matches " << keptPath
            << ". If the map changed on purpose, run `make docs`, look at the new picture and commit it.";
    }
}

// A picture that no script makes any more would stay in the guides unchecked.
TEST(DocsImageFolder, EveryCommittedScreenshotIsMadeByAScript) {
    // Starts with the county map, which no script takes; the test above checks its pixels.
    std::set<std::string> made{countyMap};
    // Names are gathered without a language, since every script is played in each of them and
    // makes the same file names.
    for (const DocsScript& script : docsScripts()) made.insert(script.shots.begin(), script.shots.end());
    std::set<std::string> languages;
    for (const Guide& guide : guides) languages.insert(guide.language);
    for (const auto& folder : fs::directory_iterator(docsDir / "images")) {
        const std::string language = folder.path().filename().string();
        EXPECT_TRUE(folder.is_directory() && languages.count(language))
            << folder.path() << " is not the folder of a guide's language";
        // A stray file has been reported just above, and iterating over it as a folder would
        // throw.
        if (!folder.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_TRUE(made.count(entry.path().filename().string()))
                << entry.path() << " is made by no script of docs/scripts/: remove it or add its shot";
    }
}

// Each guide shows every screenshot of its language, and none that is not there.
TEST(DocsImageFolder, EachGuideShowsEveryScreenshotOfItsLanguage) {
    for (const Guide& guide : guides) {
        std::set<std::string> kept;
        for (const auto& entry : fs::directory_iterator(docsDir / "images" / guide.language))
            kept.insert(entry.path().filename().string());
        std::ifstream in(docsDir / guide.file);
        ASSERT_TRUE(in) << guide.file << " is missing";
        std::stringstream text;
        text << in.rdbuf();
        const std::string markdown = text.str();
        std::set<std::string> shown;
        // Captures what follows images/ in a Markdown picture: ![Map](images/et/county-map.png)
        // gives et/county-map.png. Pictures linked from elsewhere are not looked at.
        const std::regex picture(R"(!\[[^\]]*\]\(images/([^)]+)\))");
        for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), picture);
             it != std::sregex_iterator(); ++it)
            shown.insert((*it)[1]);
        const std::string prefix = std::string(guide.language) + "/";
        // The prefix is tested first, because substr throws when it starts beyond the end of a
        // short path. In the English guide et/county-map.png already fails on the prefix, even if
        // a picture of that name exists in en.
        for (const std::string& path : shown)
            EXPECT_TRUE(path.rfind(prefix, 0) == 0 && kept.count(path.substr(prefix.size())))
                << guide.file << " shows images/" << path << ", which is not one of its language's pictures";
        for (const std::string& name : kept)
            EXPECT_TRUE(shown.count(prefix + name))
                << guide.file << " does not show images/" << prefix << name;
    }
}

}  // namespace
