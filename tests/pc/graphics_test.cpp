// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing calls the screens rely on: fills that respect outlines, patterns
// tied to the screen, images that restore what they saved.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "reference_drawing.h"
#include "support/harness.h"

namespace {

// Draws through the graphics calls into a framebuffer of one byte per pixel and judges the result
// by reading pixels back. Some tests look at a few chosen pixels; others compare the whole screen
// with a slower, independent answer, from reachable() for fills or from reference_drawing.h for
// lines and arcs. Where real and reference drawing share the screen, the reference goes first, is
// kept by snapshot(), and the screen is cleared before the real call. Colour, line style and fill
// style carry over from call to call, so each setter has to run before the drawing it is meant
// for.
class GraphicsTest : public HeadlessTest {};

// Returns a copy, so later drawing cannot change it. Pixel (x, y) lies at y * screenWidth + x, the
// index the helpers below take apart again.
std::vector<uint8_t> snapshot() {
    const uint8_t* fb = framebuffer();
    return std::vector<uint8_t>(fb, fb + screenWidth * screenHeight);
}

// Where two screens first differ, or nothing when they are the same.
std::string firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // This form of std::mismatch reads want as far as got goes, so want must be at least as long.
    // The index splits back into a position: on a 640-wide screen 1285 is pixel 5,2.
    const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    // Has to come before the message is built, since at the end there is no got[at] to read.
    // Callers compare the result with "", which keeps a failure to one short line.
    if (at == static_cast<long>(got.size())) return "";
    return "pixel " + std::to_string(at % screenWidth) + "," + std::to_string(at / screenWidth) + " is " +
           std::to_string(got[at]) + ", not " + std::to_string(want[at]);
}

// Independent reference: which pixels a 4-connected fill from (x, y) bounded by
// `border` must reach.
std::vector<bool> reachable(const std::vector<uint8_t>& pixels, int x, int y, int border) {
    std::vector<bool> seen(pixels.size());
    // A seed on the border reaches nothing, so every flag stays false. The seed itself is not
    // checked against the screen and must lie on it.
    if (pixels[y * screenWidth + x] == border) return seen;
    std::deque<std::pair<int, int>> queue{{x, y}};
    // Pixels are marked when they join the queue, not when they leave it, so none is queued twice.
    seen[y * screenWidth + x] = true;
    while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int nx = px + dx[k], ny = py + dy[k];
            // The column has to be tested before the index is formed. At width 640, (640, 4) would
            // give 3200, which is pixel (0, 5), and the fill would leak round the edge into the
            // next row.
            if (nx < 0 || ny < 0 || nx >= screenWidth || ny >= screenHeight) continue;
            int at = ny * screenWidth + nx;
            // Nothing but the border colour stops the walk; pixels of other colours count as
            // reached.
            if (seen[at] || pixels[at] == border) continue;
            seen[at] = true;
            queue.emplace_back(nx, ny);
        }
    }
    return seen;
}

// A closed outline made of every kind of stroke the screens use, with litter of
// other colours on both sides of it.
void drawFixture(int thickness) {
    setColor(3);
    // The litter goes down before the outline, because some of it lies on the outline's path:
    // putPixel(110, 200) falls on the left side. Drawn afterwards it would punch holes in the
    // border.
    line(150, 150, 250, 250);  // other colours are filled over
    putPixel(20, 20, 9);
    // Runs through the 16 colours but puts 7 in place of 6, since a stray 6 would count as border.
    // The points lie at x 110 to 306 and y 200 to 206.
    for (int i = 0; i < 50; ++i) putPixel(110 + i * 4, 200 + (i % 7), i % 16 == 6 ? 7 : i % 16);
    setLineStyle(SolidLn, 0, thickness);
    setColor(6);
    line(100, 100, 300, 60);    // shallow diagonal
    line(300, 60, 340, 250);    // steep diagonal
    // Runs from (300, 290) to (340, 250), the same ends as the chord drawn next, so the two shut
    // in a small pocket that a fill from either side must leave alone.
    arc(300, 250, 270, 0, 40);  // a quarter outside the chord below
    line(340, 250, 300, 290);
    line(300, 290, 120, 300);
    line(120, 300, 100, 100);
    circle(200, 180, 30);  // an island inside
}

// Pattern rows are indexed by y % 8, and the high bit of each is the leftmost pixel.
const uint8_t solidRows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// 0xCC is 11001100 and 0x33 is 00110011, so even rows colour columns 0, 1, 4 and 5 of each eight,
// and odd rows the other four.
const uint8_t interleaveRows[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

// Fills from (sx, sy) in colour 12 and checks every pixel against the reference:
// the pattern where the fill must reach, the picture as it was everywhere else.
void expectFillAsReference(int sx, int sy, int style, const uint8_t rows[8]) {
    // The picture and the set of reachable pixels must both be taken before floodFill changes the
    // screen. Colour 6 is the border throughout.
    auto before = snapshot();
    auto expected = reachable(before, sx, sy, 6);
    setFillStyle(style, 12);
    floodFill(sx, sy, 6);
    auto after = snapshot();
    for (size_t i = 0; i < after.size(); ++i) {
        int x = static_cast<int>(i % screenWidth), y = static_cast<int>(i / screenWidth);
        // A clear pattern bit means colour 0 is written, not that the old pixel stays. With
        // interleaveRows at (10, 3) the row is 0x33, shifted right by 5 it leaves 1, so 12 is
        // wanted; at (8, 3) the shift is 7 and 0 is wanted.
        int want = expected[i] ? (((rows[y % 8] >> (7 - x % 8)) & 1) ? 12 : 0) : before[i];
        // Stops at the first wrong pixel instead of reporting a whole screen of them. ASSERT
        // returns from this helper alone; the calling test carries on with its next seed.
        ASSERT_EQ(after[i], want) << (expected[i] ? "missed" : "leaked to") << " pixel " << x << "," << y
                                  << " filling from " << sx << "," << sy;
    }
}

TEST_F(GraphicsTest, FloodFillReachesExactlyTheFourConnectedRegion) {
    for (int thickness : {NormWidth, ThickWidth}) {
        SCOPED_TRACE(thickness == NormWidth ? "thin outline" : "thick outline");
        clearDevice();
        drawFixture(thickness);
        // The seeds lie between outline and circle, inside the circle, and outside everything. The
        // screen is not cleared between them, so each fill must also leave the earlier ones as
        // they were.
        for (auto [sx, sy] : {std::pair{160, 120}, std::pair{200, 180}, std::pair{5, 5}})
            expectFillAsReference(sx, sy, SolidFill, solidRows);
    }
}

TEST_F(GraphicsTest, FloodFillFollowsEveryTwistOfAMaze) {
    // Scattered border pixels make one-pixel channels, dead ends and spans
    // that reach past their parents on both sides.
    for (uint32_t density : {30u, 42u, 50u}) {
        SCOPED_TRACE("density " + std::to_string(density));
        clearDevice();
        // Seeding the generator with the density gives the same maze on every run, so a failing
        // pixel can be found again. The unsigned arithmetic wraps at 32 bits.
        uint32_t r = density;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                r = r * 1103515245u + 12345u;
                // Makes roughly density percent of the pixels border. About one in seven of the
                // others gets colour 3, which a fill must pass over as if it were empty.
                if ((r >> 16) % 100 < density)
                    putPixel(x, y, 6);
                else if ((r >> 8) % 7 == 0)
                    putPixel(x, y, 3);
            }
        }
        for (auto [sx, sy] :
             {std::pair{320, 240}, std::pair{0, 0}, std::pair{639, 479}, std::pair{17, 400}}) {
            // The generator may have put border on a seed, and that case has a test of its own.
            // Later seeds start on a screen that already holds the pattern of earlier fills.
            if (getPixel(sx, sy) != 6) expectFillAsReference(sx, sy, InterleaveFill, interleaveRows);
        }
    }
}

TEST_F(GraphicsTest, OutlinesHoldAFillInside) {
    struct Case {
        const char* name;
        int thickness;
    } cases[] = {{"thin", NormWidth}, {"thick", ThickWidth}};
    for (const auto& c : cases) {
        clearDevice();
        drawFixture(c.thickness);
        setFillStyle(SolidFill, 12);
        floodFill(160, 120, 6);
        EXPECT_NE(getPixel(5, 5), 12) << c.name << ": the fill escaped the outline";
        EXPECT_NE(getPixel(200, 180), 12) << c.name << ": the fill entered the circle";
        // The circle closes on its own as well.
        clearDevice();
        setLineStyle(SolidLn, 0, c.thickness);
        setColor(6);
        // The seed 5 above the centre is clear of even the thick stroke, which begins 8.5 out, and
        // (540, 370) lies beyond its outer side. The fill style set before clearDevice is expected
        // to hold still.
        circle(540, 390, 10);
        floodFill(540, 385, 6);
        EXPECT_EQ(getPixel(540, 390), 12) << c.name;
        EXPECT_EQ(getPixel(540, 370), 0) << c.name << ": a legend circle leaked";
    }
}

TEST_F(GraphicsTest, SeedOnTheBorderOrOffScreenFillsNothing) {
    setColor(6);
    line(0, 10, 639, 10);
    auto before = snapshot();
    setFillStyle(SolidFill, 12);
    // The first seed is on the line itself. The other two have a valid row but a column one step
    // off the screen; turned into an index unchecked, they would land on (639, 4) and (0, 6),
    // which are fillable pixels.
    floodFill(100, 10, 6);
    floodFill(-1, 5, 6);
    floodFill(640, 5, 6);
    EXPECT_EQ(snapshot(), before);
}

// Fills an empty screen from two seeds that differ in their place within the 8 by 8 pattern: (3,
// 5) stays 3, 5 while (317, 222) becomes 5, 6. A pattern laid from the seed would come out shifted
// for at least one of them.
TEST_F(GraphicsTest, PatternsAreTiedToTheScreenNotToTheSeed) {
    const uint8_t hatch[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
    const uint8_t order[8] = {0xC1, 0xDD, 0x08, 0x49, 0x7F, 0x49, 0x08, 0xDD};
    struct Case {
        int style;
        const uint8_t* rows;
    } cases[] = {{HatchFill, hatch}, {InterleaveFill, interleaveRows}, {UserFill, order}};
    for (const auto& c : cases) {
        for (auto [sx, sy] : {std::pair{3, 5}, std::pair{317, 222}}) {
            clearDevice();
            // For UserFill the rows are handed to the drawing code; for the other styles they
            // serve just as the expected answer.
            if (c.style == UserFill)
                setFillPattern(c.rows, 14);
            else
                setFillStyle(c.style, 14);
            floodFill(sx, sy, 6);
            // The steps 7 and 3 share no factor with 8, so the samples still meet every row and
            // column of the pattern.
            for (int y = 0; y < screenHeight; y += 7) {
                for (int x = 0; x < screenWidth; x += 3) {
                    int bit = (c.rows[y % 8] >> (7 - x % 8)) & 1;
                    ASSERT_EQ(getPixel(x, y), bit ? 14 : 0) << "style " << c.style << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(GraphicsTest, BarFillsItsCornersInclusiveAndClips) {
    setFillStyle(SolidFill, 4);
    // Hangs over the right and bottom edges, so the corner pixel must be filled. The second bar
    // covers three columns by two rows, both corners included.
    bar(630, 470, 700, 500);
    bar(10, 20, 12, 21);
    EXPECT_EQ(getPixel(639, 479), 4);
    EXPECT_EQ(getPixel(629, 479), 0);
    EXPECT_EQ(getPixel(10, 20), 4);
    EXPECT_EQ(getPixel(12, 21), 4);
    EXPECT_EQ(getPixel(13, 21), 0);
    EXPECT_EQ(getPixel(12, 22), 0);
}

TEST_F(GraphicsTest, ThickLinesAreThreePixelsAcross) {
    setLineStyle(SolidLn, 0, ThickWidth);
    setColor(6);
    line(100, 100, 200, 100);
    line(300, 100, 300, 200);
    // Each line is probed at its two outer rows or columns and at the pixels just beyond: 99 to
    // 101 are set, 98 and 102 are not.
    EXPECT_EQ(getPixel(150, 98), 0);
    EXPECT_EQ(getPixel(150, 99), 6);
    EXPECT_EQ(getPixel(150, 101), 6);
    EXPECT_EQ(getPixel(150, 102), 0);
    EXPECT_EQ(getPixel(298, 150), 0);
    EXPECT_EQ(getPixel(299, 150), 6);
    EXPECT_EQ(getPixel(301, 150), 6);
    EXPECT_EQ(getPixel(302, 150), 0);
}

// Lines take short cuts (a row at once, no clipping inside the screen);
// they must set the pixels of Bresenham's line, clipped, wherever they lie.
TEST_F(GraphicsTest, LinesAreBresenhamsClippedAtEveryEdge) {
    struct Ends {
        int x1, y1, x2, y2;
    };
    // The ends are chosen around the places where a short cut could go wrong: lines along each
    // edge, lines passing an edge by a single pixel, long diagonals, lines far off at both ends,
    // and single points. Those one pixel inside an edge matter when thick: {1, 5, 1, 200} then
    // covers columns 0 to 2 and just fits, while {0, 0, 0, 479} loses its left column.
    const Ends lines[] = {
        {0, 0, 639, 0},      {0, 479, 639, 479},   {-1, 5, 10, 5},       {630, 7, 640, 7},
        {0, 0, 0, 479},      {639, 0, 639, 479},   {5, -1, 5, 10},       {8, 470, 8, 480},
        {0, 0, 639, 479},    {639, 0, 0, 479},     {1, 1, 638, 478},     {-1, 240, 640, 241},
        {320, -1, 321, 480}, {-50, 30, 30, -50},   {700, 500, -60, -70}, {300, 200, 300, 200},
        {0, 0, 0, 0},        {639, 479, 639, 479}, {640, 100, 640, 100}, {10, 100, 600, 130},
        {10, 100, 40, 400},  {1, 5, 1, 200},       {638, 5, 638, 200},   {5, 1, 200, 1},
        {5, 478, 200, 478},  {-1, 5, 10, 20},      {5, 30, -1, 60},      {630, 5, 640, 20},
        {0, 100, 1, 300},    {639, 100, 638, 300},
    };
    for (bool thick : {false, true}) {
        for (const Ends& e : lines) {
            clearDevice();
            referenceLine(e.x1, e.y1, e.x2, e.y2, thick, 13);
            const std::vector<uint8_t> expected = snapshot();
            clearDevice();
            setColor(13);
            setLineStyle(SolidLn, 0, thick ? ThickWidth : NormWidth);
            line(e.x1, e.y1, e.x2, e.y2);
            // EXPECT, not ASSERT, so one run lists every line that differs.
            EXPECT_EQ(firstDifference(snapshot(), expected), "")
                << (thick ? "thick " : "") << "line " << e.x1 << "," << e.y1 << " to " << e.x2 << "," << e.y2;
        }
    }
}

TEST_F(GraphicsTest, ArcsRunCounterClockwiseFromThreeOClock) {
    setColor(5);
    // Angles turn with y upwards while rows count downwards, so 90 degrees is the pixel above the
    // centre, (320, 190), and 270 the one below.
    arc(320, 240, 0, 90, 50);  // upper right quarter
    EXPECT_EQ(getPixel(370, 240), 5);
    EXPECT_EQ(getPixel(320, 190), 5);
    EXPECT_EQ(getPixel(270, 240), 0);
    EXPECT_EQ(getPixel(320, 290), 0);
    clearDevice();
    arc(320, 240, 270, 0, 50);  // lower right, through 360
    EXPECT_EQ(getPixel(320, 290), 5);
    EXPECT_EQ(getPixel(370, 240), 5);
    EXPECT_EQ(getPixel(320, 190), 0);
}

// The frames' quarter arcs take their points by whole numbers, the rest by
// each point's angle; every arc must take the points its angles give, the
// points on the axes included, thin or thick, wherever it is cut off.
TEST_F(GraphicsTest, ArcsTakeThePointsTheirAnglesGive) {
    struct Span {
        int start, end;
    };
    // Besides plain quarters there are spans that wrap, such as 270 to 0, single directions such
    // as 90 to 90, and angles outside 0 to 359. The reference brings -90 to 90 into range as 270
    // to 90 and then raises the end to 450.
    const Span spans[] = {{0, 90},  {90, 180}, {180, 270}, {270, 360}, {270, 0},  {0, 0},    {90, 90},
                          {0, 180}, {90, 0},   {-90, 90},  {450, 540}, {45, 135}, {10, 350}, {300, 30}};
    for (bool thick : {false, true}) {
        // Radius 0 is the centre pixel alone when thin, taken at angle 0, so a span without that
        // angle draws nothing. A full thick circle of radius 0 is a 3 by 3 block, its corners 1.41
        // away and the limit 1.5.
        for (int radius : {0, 1, 2, 3, 5, 15, 24, 40, 75, 80, 120}) {
            for (const Span& span : spans) {
                // The second centre lies 10 pixels from the left edge and 9 from the bottom row,
                // so radius 15 and up is cut off at both.
                for (auto [cx, cy] : {std::pair{320, 240}, {10, 470}}) {
                    clearDevice();
                    referenceArc(cx, cy, span.start, span.end, radius, thick, false, 5);
                    const std::vector<uint8_t> expected = snapshot();
                    clearDevice();
                    setColor(5);
                    setLineStyle(SolidLn, 0, thick ? ThickWidth : NormWidth);
                    arc(cx, cy, span.start, span.end, radius);
                    ASSERT_EQ(firstDifference(snapshot(), expected), "")
                        << (thick ? "thick " : "") << "arc " << span.start << " to " << span.end << " radius "
                        << radius << " at " << cx << "," << cy;
                }
            }
            clearDevice();
            referenceArc(320, 240, 0, 360, radius, thick, true, 5);
            const std::vector<uint8_t> expected = snapshot();
            clearDevice();
            // The colour is not set again here: circle() draws with the 5 left by the arcs above.
            setLineStyle(SolidLn, 0, thick ? ThickWidth : NormWidth);
            circle(320, 240, radius);
            ASSERT_EQ(firstDifference(snapshot(), expected), "") << "circle radius " << radius;
        }
    }
}

TEST_F(GraphicsTest, ImagesRoundTripAndXorTwiceRestores) {
    drawFixture(ThickWidth);
    setFillStyle(HatchFill, 11);
    floodFill(160, 120, 6);
    auto before = snapshot();
    std::vector<uint8_t> image(imageSize(90, 50, 190, 130));
    getImage(90, 50, 190, 130, image.data());
    // An image opens with its width and height less one, two bytes each, low byte first: 190 - 90
    // is 100 and 130 - 50 is 80.
    EXPECT_EQ(image[0] | image[1] << 8, 100);
    EXPECT_EQ(image[2] | image[3] << 8, 80);

    // The last two positions hang over the right and bottom, then the left and top. Clipping has
    // to skip the same pixels both times or the second XOR would not undo the first.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{123, 77}, std::pair{600, 450}, std::pair{-40, -30}}) {
        putImage(x, y, image.data(), XORPut);
        putImage(x, y, image.data(), XORPut);
        ASSERT_EQ(snapshot(), before) << "XOR twice at " << x << "," << y;
    }
    clearDevice();
    putImage(90, 50, image.data(), CopyPut);
    for (int y = 50; y <= 130; ++y)
        for (int x = 90; x <= 190; ++x) ASSERT_EQ(getPixel(x, y), before[y * screenWidth + x]);
    EXPECT_EQ(getPixel(89, 50), 0);
    EXPECT_EQ(getPixel(191, 130), 0);
}

// Images are copied a row at a time; at the edges what lies off the screen
// reads as 0 and is never written.
TEST_F(GraphicsTest, ImagesAcrossTheEdgesKeepToTheScreen) {
    // Neighbours differ by 7 across and 3 down, modulo 16, so an image shifted by one column or
    // row cannot pass.
    auto shade = [](int x, int y) { return (x * 7 + y * 3) & 15; };
    auto paintShades = [&] {
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) putPixel(x, y, shade(x, y));
    };
    struct Box {
        int x1, y1, x2, y2;
    };
    // Left edges come both even and odd because two pixels share a byte. Other boxes cross an
    // edge, lie wholly off the screen, or hold a single pixel.
    const Box boxes[] = {{10, 10, 40, 20},     {11, 10, 41, 20},     {-5, 30, 20, 40},    {-6, 30, 20, 40},
                         {620, 470, 660, 500}, {621, 5, 639, 9},     {-20, -20, -1, -1},  {640, 0, 700, 10},
                         {-1, -1, 200, 100},   {500, 400, 640, 480}, {300, 200, 300, 200}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(std::to_string(b.x1) + "," + std::to_string(b.y1) + " to " + std::to_string(b.x2) + "," +
                     std::to_string(b.y2));
        paintShades();
        std::vector<uint8_t> image(imageSize(b.x1, b.y1, b.x2, b.y2));
        getImage(b.x1, b.y1, b.x2, b.y2, image.data());
        // Each row starts on a fresh byte: 31 pixels take 16 bytes and leave the last low half
        // unused. The loop below runs over that half too and wants it 0.
        const int w = b.x2 - b.x1 + 1, rowBytes = (w + 1) / 2;
        for (int row = 0; row <= b.y2 - b.y1; ++row) {
            for (int col = 0; col < rowBytes * 2; ++col) {
                const int x = b.x1 + col, y = b.y1 + row;
                const int want =
                    col < w && x >= 0 && y >= 0 && x < screenWidth && y < screenHeight ? shade(x, y) : 0;
                // Skips the four header bytes. Even columns sit in the high half of a byte, odd
                // ones in the low half: column 5 is the low half of byte 2.
                const uint8_t byte = image[4 + static_cast<size_t>(row * rowBytes + col / 2)];
                ASSERT_EQ((col & 1) ? (byte & 15) : (byte >> 4), want) << "image pixel " << col << "," << row;
            }
        }
        // Put back elsewhere, across each edge: the screen shows the image
        // there, clipped, and nothing else.
        const int h = b.y2 - b.y1 + 1;
        auto imagePixel = [&](int col, int row) {
            const uint8_t byte = image[4 + static_cast<size_t>(row * rowBytes + col / 2)];
            return (col & 1) ? (byte & 15) : (byte >> 4);
        };
        // The first place is one up and left of where the image was taken, which swaps odd and
        // even columns. The others cross the right, left, bottom and top edges.
        for (auto [px, py] : {std::pair{b.x1 - 1, b.y1 - 1},
                              {screenWidth - 5, 100},
                              {-5, 100},
                              {100, screenHeight - 3},
                              {100, -3}}) {
            // On a cleared screen XOR with 0 gives the image itself, so both modes must show the
            // same picture.
            for (int mode : {CopyPut, XORPut}) {
                clearDevice();
                putImage(px, py, image.data(), mode);
                for (int y = 0; y < screenHeight; ++y) {
                    for (int x = 0; x < screenWidth; ++x) {
                        const bool inImage = x >= px && x < px + w && y >= py && y < py + h;
                        ASSERT_EQ(getPixel(x, y), inImage ? imagePixel(x - px, y - py) : 0)
                            << "screen pixel " << x << "," << y << " put at " << px << "," << py << " mode "
                            << mode;
                    }
                }
            }
        }
    }
}

TEST_F(GraphicsTest, ImageSizeOfTheLargestWindowFitsSixteenBits) {
    // The window is 301 pixels wide, so 151 bytes a row, and 261 rows high: 39411 bytes and the
    // four of the header.
    EXPECT_EQ(imageSize(20, 300, 320, 560), 4 + 151 * 261);
    EXPECT_LT(4 + 151 * 261, 65536);
    // One pixel still takes a whole byte after the header. The next check has the corners given in
    // reverse order.
    EXPECT_EQ(imageSize(0, 0, 0, 0), 5);
    EXPECT_EQ(imageSize(5, 5, 0, 0), imageSize(0, 0, 5, 5));
}

TEST_F(GraphicsTest, BackgroundColourShowsIndexZeroInAnotherEntry) {
    uint8_t rgb[16][3];
    setPalette(9, 57);
    shownColours(rgb);
    EXPECT_EQ(rgb[0][0] + rgb[0][1] + rgb[0][2], 0);
    // Index 0 is now shown in the colour of entry 9, which was set to 57 above; before this call
    // it was black.
    setBkColor(9);
    shownColours(rgb);
    EXPECT_EQ(rgb[0][0], 0x55);
    EXPECT_EQ(rgb[0][1], 0x55);
    EXPECT_EQ(rgb[0][2], 0xFF);
    EXPECT_EQ(getPixel(0, 0), 0);  // the framebuffer itself is untouched
}

TEST_F(GraphicsTest, DefaultPaletteComesFromTheDisplayFile) {
    const int expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(getPaletteEntry(i), expected[i]) << i;
    uint8_t rgb[16][3];
    shownColours(rgb);
    // Entry 6 is the adapter's brown: red high, green low.
    EXPECT_EQ(rgb[6][0], 0xAA);
    EXPECT_EQ(rgb[6][1], 0x55);
    EXPECT_EQ(rgb[6][2], 0x00);
}

TEST_F(GraphicsTest, DrawingOffScreenIsClipped) {
    setColor(2);
    line(-100, -100, 100, 100);
    circle(0, 0, 50);
    // Unchecked, these two would index one byte before the framebuffer and one past its end, as
    // 479 * 640 + 640 is its full size.
    putPixel(-1, 0, 3);
    putPixel(640, 479, 3);
    EXPECT_EQ(getPixel(0, 0), 2);
    EXPECT_EQ(getPixel(-1, 0), 0);
}

}  // namespace
