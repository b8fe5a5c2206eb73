// SPDX-License-Identifier: GPL-3.0-or-later
// The generated map, drawn by the campaign screen: every area that is
// painted is closed and holds only its own seed, every piece of a county's
// land changes with it, the counties hold their markers and most of their
// boxes, the fleet's places lie on water, the raids start on foreign land with
// loot to walk over, and the picture uses the outline colour only for lines.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/picture_files.h"
#include "campaign/main_screen.h"
#include "support/harness.h"
#include "support/outline_fill.h"

namespace {

using Pixels = std::vector<uint8_t>;

// The map picture on the screen: it starts at (mapLeft, mapTop) and is 500×360.
constexpr int mapRight = 519, mapBottom = 379;

// Centres of the raid homes by place (Virumaa, Sakala, Ugandi and the three
// landing places) and a seed of the foreign land each raid plunders.
constexpr struct {
    int place;
    Point home;
    Point land;
} raidHomes[] = {{6, {504, 106}, {510, 40}},   {13, {274, 302}, {230, 370}}, {14, {472, 340}, {510, 250}},
                 {15, {506, 194}, {510, 250}}, {16, {66, 344}, {30, 370}},   {17, {232, 368}, {230, 370}}};

Point screenPoint(Point p) {
    return {static_cast<int16_t>(p.x + mapLeft), static_cast<int16_t>(p.y + mapTop)};
}

size_t at(int x, int y) {
    return static_cast<size_t>(y * screenWidth + x);
}

// A county's fill point and the points of its islands, on the screen.
std::vector<Point> countySeeds(int county) {
    std::vector<Point> seeds = {screenPoint(countyFillPoint[county])};
    for (const CountyIsland& island : countyIslands) {
        if (island.county == county) seeds.push_back(screenPoint(island.at));
    }
    return seeds;
}

// Everything the campaign screen floods, grouped: seeds of one group may
// share an area, seeds of different groups never.
struct SeedGroup {
    std::string name;
    std::vector<Point> seeds;
    bool onMap;  // must stay inside the map frame
};

std::vector<SeedGroup> seedGroups() {
    std::vector<SeedGroup> groups;
    for (int c = 1; c <= countyCount; ++c) {
        groups.push_back({std::string("county ") + countyNames[c], countySeeds(c), true});
    }
    groups.push_back({"Order land 15", {{30, 370}}, true});
    groups.push_back({"Order land 16", {{230, 370}}, true});
    groups.push_back({"Russia", {{510, 250}, {510, 40}}, true});
    groups.push_back({"water", {{120, 377}, {510, 300}, {345, 250}, {460, 140}}, true});
    groups.push_back({"background", {{0, 0}}, false});
    groups.push_back({"map frame band", {{17, 50}}, false});
    groups.push_back({"status frame band", {{17, 430}}, false});
    groups.push_back({"free swatch", {{540, 385}}, false});
    groups.push_back({"Order swatch", {{540, 415}}, false});
    groups.push_back({"Russia swatch", {{540, 445}}, false});
    return groups;
}

class MapTest : public HeadlessTest {
protected:
    CampaignState state{};
    Pixels screen;
    std::vector<bool> water, foreign, anyCounty;
    std::vector<std::vector<bool>> county;  // 1..14

    void SetUp() override {
        HeadlessTest::SetUp();
        newGame(state);
        for (int c = 1; c <= countyCount; ++c) state.counties[c].hasFortress = 0;
        std::string error;
        ASSERT_TRUE(mainScreen(error)) << error;
        for (int c = 1; c <= countyCount; ++c) paintCounty(state, c, paintFree);
        screen.assign(framebuffer(), framebuffer() + screenWidth * screenHeight);

        water = unionOf({{120, 377}, {510, 300}, {345, 250}, {460, 140}});
        foreign = unionOf({{30, 370}, {230, 370}, {510, 250}, {510, 40}});
        county.assign(countyCount + 1, {});
        anyCounty.assign(screen.size(), false);
        for (int c = 1; c <= countyCount; ++c) {
            county[c].assign(screen.size(), false);
            for (Point seed : countySeeds(c)) county[c] = orOf(county[c], fillArea(screen, seed));
            anyCounty = orOf(anyCounty, county[c]);
        }
    }

    std::vector<bool> unionOf(std::initializer_list<Point> seeds) const {
        std::vector<bool> in(screen.size(), false);
        for (Point s : seeds) in = orOf(in, fillArea(screen, s));
        return in;
    }
    static std::vector<bool> orOf(std::vector<bool> a, const std::vector<bool>& b) {
        for (size_t i = 0; i < a.size(); ++i) a[i] = a[i] || b[i];
        return a;
    }

    // Share of the w x h box at (x, y) that lies in `area`, 0..1.
    static double share(const std::vector<bool>& area, int x, int y, int w, int h) {
        int in = 0;
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) in += area[at(col, row)];
        }
        return static_cast<double>(in) / (w * h);
    }
};

}  // namespace

TEST_F(MapTest, EverySeedFillsAClosedAreaOfItsOwn) {
    const std::vector<SeedGroup> groups = seedGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t k = 0; k < groups[g].seeds.size(); ++k) {
            const Point s = groups[g].seeds[k];
            const std::string what =
                groups[g].name + " seed " + std::to_string(s.x) + "," + std::to_string(s.y);
            ASSERT_NE(screen[at(s.x, s.y)], outlineColour) << what;
            const std::vector<bool> area = fillArea(screen, s);
            for (size_t h = 0; h < groups.size(); ++h) {
                if (h == g) continue;
                for (Point o : groups[h].seeds) {
                    EXPECT_FALSE(area[at(o.x, o.y)]) << what << " reaches " << groups[h].name;
                }
            }
            if (!groups[g].onMap) continue;
            int outside = 0, size = 0;
            for (size_t i = 0; i < area.size(); ++i) {
                if (!area[i]) continue;
                ++size;
                const int x = static_cast<int>(i % screenWidth), y = static_cast<int>(i / screenWidth);
                outside += x < mapLeft || x > mapRight || y < mapTop || y > mapBottom;
            }
            EXPECT_EQ(outside, 0) << what << " leaks out of the map frame";
            // An island is small, but still land a player sees.
            EXPECT_GT(size, k == 0 ? 150 : 8) << what;
        }
    }
}

TEST_F(MapTest, CountiesHoldTheirMarkersAndMostOfTheirBoxes) {
    for (int c = 1; c <= countyCount; ++c) {
        const std::string name = countyNames[c];
        const Point army = screenPoint(armyMarkerPos[c]);
        EXPECT_GE(share(county[c], army.x, army.y, 30, 25), 0.75) << name << " army marker";
        if (fortressSite[c] == 1) {
            const Point fort = screenPoint(fortressMarkerPos[c]);
            EXPECT_EQ(share(county[c], fort.x, fort.y, 30, 25), 1.0) << name << " fortress marker";
        }
        // Hit boxes reach over the sea and into the neighbours; of the land
        // in the box, the county itself must hold the most.
        const Box b = countyHitBox[c];
        int land = 0, own = 0;
        for (int y = b.top + mapTop; y <= b.bottom + mapTop; ++y) {
            for (int x = b.left + mapLeft; x <= b.right + mapLeft; ++x) {
                land += anyCounty[at(x, y)] || foreign[at(x, y)];
                own += county[c][at(x, y)];
            }
        }
        EXPECT_GT(own * 2, land) << name << " hit box: " << own << " of " << land << " land pixels";
    }
}

TEST_F(MapTest, TheFleetsPlacesLieOnWater) {
    // Ugandi's, Vaiga's, Soopoolitse's and the Russian shore's places are on
    // Lake Peipus; all others on the one sea around the coast.
    const std::vector<bool> sea = fillArea(screen, {120, 377});
    const std::vector<bool> peipus = fillArea(screen, {460, 140});
    for (int p = 1; p <= placeCount; ++p) {
        const Point pos = seaPositions[p];
        if (pos.x == 0) continue;
        const bool onLake = p == 10 || p == 12 || p == 14 || p == 15;
        // The ship picture, 32 x 26, stands at (x + 17, y + 18).
        EXPECT_GE(share(water, pos.x + 17, pos.y + 18, 32, 26), 0.8) << "sea position " << p;
        EXPECT_TRUE((onLake ? peipus : sea)[at(pos.x + 33, pos.y + 31)]) << "middle of sea position " << p;
    }
}

TEST_F(MapTest, RaidsStartOnForeignLandWithLootToWalkOver) {
    for (const auto& r : raidHomes) {
        const std::string what = "raid home of place " + std::to_string(r.place);
        const int hx = r.home.x, hy = r.home.y;
        const std::vector<bool> land = fillArea(screen, r.land);
        int inside = 0, outline = 0;
        for (int y = hy - 10; y <= hy + 9; ++y) {
            for (int x = hx - 10; x <= hx + 9; ++x) {
                inside += land[at(x, y)];
                outline += screen[at(x, y)] == outlineColour;
            }
        }
        EXPECT_EQ(inside, 400) << what;
        EXPECT_EQ(outline, 0) << what;

        // Walk the marker everywhere the raid's border test lets it go and
        // count the dots its test lines pass over.
        std::vector<bool> seen(screen.size(), false), loot(screen.size(), false);
        std::vector<Point> todo = {{static_cast<int16_t>(hx), static_cast<int16_t>(hy)}};
        seen[at(hx, hy)] = true;
        int dots = 0;
        while (!todo.empty() && todo.size() < 100000) {
            const Point c = todo.back();
            todo.pop_back();
            const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& s : steps) {
                std::vector<size_t> testLine;
                for (int k = -10; k <= 9; ++k) {
                    const int x = s[0] != 0 ? c.x + 10 * s[0] : c.x + k;
                    const int y = s[1] != 0 ? c.y + 10 * s[1] : c.y + k;
                    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) continue;
                    testLine.push_back(at(x, y));
                }
                bool blocked = false;
                for (size_t i : testLine) blocked = blocked || screen[i] == outlineColour;
                if (blocked) continue;
                for (size_t i : testLine) {
                    if ((screen[i] == 12 || screen[i] == 14) && !loot[i]) {
                        loot[i] = true;
                        ++dots;
                    }
                }
                const int nx = c.x + s[0], ny = c.y + s[1];
                if (!seen[at(nx, ny)]) {
                    seen[at(nx, ny)] = true;
                    todo.push_back({static_cast<int16_t>(nx), static_cast<int16_t>(ny)});
                }
            }
        }
        EXPECT_GE(dots, 300) << what;
    }
}

TEST_F(MapTest, ThePictureKeepsItsColoursToItsPurposes) {
    // The bare picture: no loot colours, the outline colour only in lines,
    // and every pixel that no fill will reach is a lake with waves: no land
    // is left that keeps its colour whoever holds it.
    clearDevice();
    PictureBuffer unused;
    std::string error;
    ASSERT_TRUE(loadSprite(mapLeft, mapTop, "eesti1.spr", unused, spriteDraw, error)) << error;
    ASSERT_TRUE(loadSprite(mapLeft, 270, "eesti2.spr", unused, spriteDraw, error)) << error;
    const Pixels bare(framebuffer(), framebuffer() + screenWidth * screenHeight);
    int loot = 0, blobs = 0;
    for (int y = mapTop; y <= mapBottom; ++y) {
        for (int x = mapLeft; x <= mapRight; ++x) {
            loot += bare[at(x, y)] == 12 || bare[at(x, y)] == 14;
            if (x + 2 > mapRight || y + 2 > mapBottom) continue;
            bool solid = true;
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = 0; dx < 3; ++dx) solid = solid && bare[at(x + dx, y + dy)] == outlineColour;
            }
            blobs += solid;
        }
    }
    EXPECT_EQ(loot, 0);
    EXPECT_EQ(blobs, 0) << "3 x 3 blocks of the outline colour";

    std::vector<bool> reached(screen.size(), false);
    for (const SeedGroup& g : seedGroups()) {
        for (Point s : g.seeds) reached = orOf(reached, fillArea(screen, s));
    }
    int bad = 0;
    for (int y = mapTop; y <= mapBottom; ++y) {
        for (int x = mapLeft; x <= mapRight; ++x) {
            const size_t i = at(x, y);
            if (reached[i] || screen[i] == outlineColour) continue;
            // Unreached: waves, colour 1 on the pattern's bits, 0 elsewhere.
            const bool wave = (waterPattern[y % 8] >> (7 - x % 8)) & 1;
            bad += bare[i] != (wave ? 1 : 0);
        }
    }
    EXPECT_EQ(bad, 0) << "pixels no fill reaches that are not lake";
}

// The generator's own record of which county every pixel of land belongs to,
// islands included: whoever holds a county, all of it shows so, and nothing
// else on the map changes with it.
TEST_F(MapTest, EveryLandPixelOfACountyChangesWithIt) {
    std::ifstream in(SIRVETU_COUNTY_LAND, std::ios::binary);
    const std::vector<uint8_t> land{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr int width = mapRight - mapLeft + 1, height = mapBottom - mapTop + 1;
    ASSERT_EQ(land.size(), static_cast<size_t>(width * height));
    auto countyAt = [&](int x, int y) {
        return land[static_cast<size_t>((y - mapTop) * width + x - mapLeft)];
    };
    for (const CountyIsland& island : countyIslands) {
        const Point p = screenPoint(island.at);
        EXPECT_EQ(countyAt(p.x, p.y), island.county) << "island at " << island.at.x << "," << island.at.y;
    }

    const struct {
        int style, colour;
        const uint8_t* pattern;  // nullptr: solid
    } styles[] = {{paintOrder, 14, orderPattern}, {paintHighlight, 15, nullptr}, {paintFree, 10, nullptr}};
    constexpr uint8_t hatch[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
    for (int c = 1; c <= countyCount; ++c) {
        for (const auto& s : styles) {
            const Pixels before(framebuffer(), framebuffer() + screenWidth * screenHeight);
            paintCounty(state, c, s.style);
            const uint8_t* pattern = s.style == paintHighlight ? hatch : s.pattern;
            int size = 0, unpainted = 0, strays = 0;
            Point firstUnpainted{}, firstStray{};
            for (int y = mapTop; y <= mapBottom; ++y) {
                for (int x = mapLeft; x <= mapRight; ++x) {
                    const uint8_t now = framebuffer()[at(x, y)];
                    if (countyAt(x, y) == c) {
                        ++size;
                        const bool bit = pattern == nullptr || ((pattern[y % 8] >> (7 - x % 8)) & 1);
                        if (now != (bit ? s.colour : 0) && unpainted++ == 0)
                            firstUnpainted = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
                    } else if (now != before[at(x, y)] && strays++ == 0) {
                        firstStray = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
                    }
                }
            }
            const std::string what = std::string(countyNames[c]) + " in style " + std::to_string(s.style);
            EXPECT_GT(size, 150) << what;
            EXPECT_EQ(unpainted, 0) << what << ", first at " << firstUnpainted.x << "," << firstUnpainted.y;
            EXPECT_EQ(strays, 0) << what << " changes other pixels, first at " << firstStray.x << ","
                                 << firstStray.y;
        }
    }
}

namespace {

// Art that leaves land no fill paints must not make a map: the generator
// names the piece and fails, so the build stops before a player sees it.
TEST(MapGenerator, RefusesLandThatNoFillPaints) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* line;         // of art/counties.txt
        const char* replacement;  // the line as spoiled
        const char* named;        // in the generator's message
    } cases[] = {
        // The islets between 5 and 12 km2 (Abruka, Piirissaar and another in
        // Lake Peipus) have no fill point of any county.
        {"islets drawn without a fill point", "minisland 12", "minisland 5", "no fill of any region reaches"},
        // Sakala's border running on beside the Liivimaa frontier leaves a
        // sliver of Sakala that the outlines shut off from its fill point.
        {"a sliver cut off by a border", " 331.3,292.4 329,294.5",
         " 331.3,292.4 330.9,297.1 334.4,299.7 336.8,303 339.1,306.2 340.6,310.1 341.1,314 341,318",
         "no fill of Sakala reaches"},
    };
    for (const auto& c : cases) {
        const std::string dir = scratchDir("art");
        fs::copy(fs::path(SIRVETU_SOURCE_DIR) / "art", dir, fs::copy_options::recursive);
        const fs::path counties = fs::path(dir) / "counties.txt";
        std::string text;
        {
            std::ifstream in(counties, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = text.find(c.line);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, std::string(c.line).size(), c.replacement);
        std::ofstream(counties, std::ios::binary | std::ios::trunc) << text;

        const std::string command = std::string(SIRVETU_MKDATA) + " --art " + dir + " --hershey " +
                                    SIRVETU_HERSHEY_DIR + " --out " + scratchDir("out") + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << c.what << ": " << out;
    }
}

// The ship is drawn with XOR: over a coastline it would turn the outline into
// another colour, and the next fill of that county would run out into the sea.
// The ship as drawn at sea positions, with the pixels it draws.
struct Ship {
    PictureBuffer image;
    int width = 0, height = 0;
    std::vector<bool> opaque;
};

Ship loadShip() {
    Ship ship;
    uint16_t size = 0;
    int searchResult = 0;
    bool loaded = false;
    std::string error;
    if (!loadPicture("laev", ship.image, size, searchResult, loaded, error) || !loaded) return ship;
    ship.width = ship.image[0] + ship.image[1] * 256 + 1;
    ship.height = ship.image[2] + ship.image[3] * 256 + 1;
    PictureBuffer under(imageSize(0, 0, ship.width - 1, ship.height - 1));
    getImage(0, 0, ship.width - 1, ship.height - 1, under.data());
    putImage(0, 0, ship.image.data(), CopyPut);
    ship.opaque.resize(static_cast<size_t>(ship.width * ship.height));
    for (int y = 0; y < ship.height; ++y)
        for (int x = 0; x < ship.width; ++x)
            ship.opaque[static_cast<size_t>(y * ship.width + x)] = getPixel(x, y) != 0;
    putImage(0, 0, under.data(), CopyPut);
    return ship;
}

TEST_F(MapTest, TheShipNeverLiesOverAnOutline) {
    const Ship ship = loadShip();
    ASSERT_FALSE(ship.opaque.empty());
    for (int p = 1; p <= placeCount; ++p) {
        const Point pos = seaPositions[p];
        if (pos.x == 0) continue;
        int covered = 0;
        for (int y = 0; y < ship.height; ++y)
            for (int x = 0; x < ship.width; ++x)
                covered += ship.opaque[static_cast<size_t>(y * ship.width + x)] &&
                           screen[at(pos.x + 17 + x, pos.y + 18 + y)] == outlineColour;
        EXPECT_EQ(covered, 0) << "outline pixels under the ship at sea position " << p;
    }
}

// A window's fill stops at colour 5 and every fill of the map at 6: the ship
// drawn over the sea must make neither, or it shows through the next window.
TEST_F(MapTest, TheShipOverTheSeaMakesNoBorderColour) {
    const Ship ship = loadShip();
    ASSERT_FALSE(ship.opaque.empty());
    for (int p = 1; p <= placeCount; ++p) {
        const Point pos = seaPositions[p];
        if (pos.x == 0) continue;
        putImage(pos.x + 17, pos.y + 18, ship.image.data(), XORPut);
        int borders = 0;
        for (int y = 0; y < ship.height; ++y)
            for (int x = 0; x < ship.width; ++x) {
                const int c = getPixel(pos.x + 17 + x, pos.y + 18 + y);
                borders +=
                    ship.opaque[static_cast<size_t>(y * ship.width + x)] && (c == 5 || c == outlineColour);
            }
        putImage(pos.x + 17, pos.y + 18, ship.image.data(), XORPut);
        EXPECT_EQ(borders, 0) << "sea position " << p;
    }
}

}  // namespace
