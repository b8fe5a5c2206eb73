// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the map. Every pixel first gets the area it belongs to (sea, a lake,
// a county, the Order's land, Russia); the outline is then put wherever two
// 4-neighbours belong to different areas, so every area is closed by a
// 4-connected line and no flood fill can pass from one into the next. Every
// piece of land is painted with its region: an island that the fill from the
// region's seed cannot reach has a seed of its own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

#include "campaign/state.h"
#include "map.h"
#include "mkdata.h"

namespace {

constexpr int seaArea = 0;
constexpr int unsetLand = -1;
constexpr int outsideFrame = -2;
constexpr int lakeBase = 1000;
constexpr int lagoonBase = 2000;
constexpr int isletArea = 3000;
constexpr uint8_t outline = 6;

struct Grid {
    std::vector<int> area = std::vector<int>(mapWidth * mapHeight, seaArea);
    std::vector<uint8_t> wall = std::vector<uint8_t>(mapWidth * mapHeight, 0);
    int& at(int x, int y) { return area[static_cast<size_t>(y * mapWidth + x)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < mapWidth && y < mapHeight; }
};

size_t index(int x, int y) {
    return static_cast<size_t>(y * mapWidth + x);
}

// Scanline fill of one closed ring at pixel centres.
template <typename Set>
void fillRing(const std::vector<MapPoint>& ring, Set set) {
    if (ring.size() < 3) return;
    double top = 1e9, bottom = -1e9;
    for (const MapPoint& p : ring) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(mapHeight - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < ring.size(); ++i) {
            const MapPoint& a = ring[i];
            const MapPoint& b = ring[(i + 1) % ring.size()];
            if ((a.y <= cy) != (b.y <= cy)) xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int xa = std::max(0, static_cast<int>(std::ceil(xs[i] - 0.5)));
            const int xb = std::min(mapWidth - 1, static_cast<int>(std::ceil(xs[i + 1] - 0.5)) - 1);
            for (int x = xa; x <= xb; ++x) set(x, y);
        }
    }
}

// Every pixel a segment passes through, in order; consecutive pixels share an
// edge, never only a corner.
template <typename Set>
void tracePath(const std::vector<MapPoint>& path, Set set) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const MapPoint a = path[i], b = path[i + 1];
        int x = static_cast<int>(std::floor(a.x)), y = static_cast<int>(std::floor(a.y));
        const int xEnd = static_cast<int>(std::floor(b.x)), yEnd = static_cast<int>(std::floor(b.y));
        const double dx = b.x - a.x, dy = b.y - a.y;
        const int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
        double tMaxX = dx != 0 ? ((stepX > 0 ? x + 1 - a.x : a.x - x) / std::fabs(dx)) : 1e30;
        double tMaxY = dy != 0 ? ((stepY > 0 ? y + 1 - a.y : a.y - y) / std::fabs(dy)) : 1e30;
        const double tDeltaX = dx != 0 ? 1 / std::fabs(dx) : 1e30;
        const double tDeltaY = dy != 0 ? 1 / std::fabs(dy) : 1e30;
        set(x, y);
        // Exactly one step per cell boundary crossed, so the walk always ends
        // in the end point's cell.
        int stepsX = std::abs(xEnd - x), stepsY = std::abs(yEnd - y);
        while (stepsX + stepsY > 0) {
            if (stepsY == 0 || (stepsX > 0 && tMaxX < tMaxY)) {
                tMaxX += tDeltaX;
                x += stepX;
                --stepsX;
            } else {
                tMaxY += tDeltaY;
                y += stepY;
                --stepsY;
            }
            set(x, y);
        }
    }
}

// Lengthens both ends of a line a little, so that a border meets the border
// or coast it ends on; what runs on past it is swallowed by the areas.
std::vector<MapPoint> overshoot(std::vector<MapPoint> path, double by) {
    auto extend = [by](MapPoint end, MapPoint before) {
        const double dx = end.x - before.x, dy = end.y - before.y;
        const double len = std::hypot(dx, dy);
        if (len < 1e-9) return end;
        return MapPoint{end.x + dx / len * by, end.y + dy / len * by};
    };
    const size_t n = path.size();
    path.insert(path.begin(), extend(path[0], path[1]));
    path.push_back(extend(path[n], path[n - 1]));
    return path;
}

// A steady hand: the line is cut into short pieces that swing gently to
// either side, the ends staying where they were put.
std::vector<MapPoint> wobble(const std::vector<MapPoint>& path, double amplitude, int seed) {
    if (amplitude <= 0) return path;
    std::vector<MapPoint> out;
    double travelled = 0;
    const double phase1 = seed * 1.7, phase2 = seed * 0.61 + 2.0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const MapPoint a = path[i], b = path[i + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const int pieces = std::max(1, static_cast<int>(len / 3.0));
        const double nx = len > 0 ? -(b.y - a.y) / len : 0, ny = len > 0 ? (b.x - a.x) / len : 0;
        for (int k = 0; k < pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const double s = travelled + t * len;
            // Fade the swing out towards each vertex so junctions stay put.
            const double fade = std::min(1.0, std::min(t, 1 - t) * len / 6.0);
            const double w =
                amplitude * fade * (0.7 * std::sin(s * 0.21 + phase1) + 0.3 * std::sin(s * 0.53 + phase2));
            out.push_back({a.x + t * (b.x - a.x) + nx * w, a.y + t * (b.y - a.y) + ny * w});
        }
        travelled += len;
    }
    out.push_back(path.back());
    return out;
}

// Douglas-Peucker: drops the points that stray less than `tolerance` from
// the line through their neighbours, so the coast is drawn, not traced.
void simplify(const std::vector<MapPoint>& in, size_t first, size_t last, double tolerance,
              std::vector<uint8_t>& keep) {
    if (last <= first + 1) return;
    const MapPoint a = in[first], b = in[last];
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    double worst = -1;
    size_t worstAt = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = len > 1e-9 ? std::fabs((in[i].x - a.x) * dy - (in[i].y - a.y) * dx) / len
                                    : std::hypot(in[i].x - a.x, in[i].y - a.y);
        if (d > worst) worst = d, worstAt = i;
    }
    if (worst <= tolerance) return;
    keep[worstAt] = 1;
    simplify(in, first, worstAt, tolerance, keep);
    simplify(in, worstAt, last, tolerance, keep);
}

std::vector<MapPoint> project(const Warp& warp, const std::vector<MapPoint>& lonLat, double tolerance = 0) {
    std::vector<MapPoint> out;
    out.reserve(lonLat.size());
    for (const MapPoint& p : lonLat) out.push_back(warpPoint(warp, p.x, p.y));
    if (tolerance <= 0 || out.size() < 4) return out;
    std::vector<uint8_t> keep(out.size(), 0);
    keep.front() = keep.back() = 1;
    // A closed ring is split at its far point so both halves keep their shape.
    size_t far = 0;
    double farDist = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        const double d = std::hypot(out[i].x - out[0].x, out[i].y - out[0].y);
        if (d > farDist) farDist = d, far = i;
    }
    keep[far] = 1;
    simplify(out, 0, far, tolerance, keep);
    simplify(out, far, out.size() - 1, tolerance, keep);
    std::vector<MapPoint> kept;
    for (size_t i = 0; i < out.size(); ++i) {
        if (keep[i]) kept.push_back(out[i]);
    }
    return kept;
}

bool touchesPicture(const std::vector<MapPoint>& ring) {
    for (const MapPoint& p : ring) {
        if (p.x > -20 && p.y > -20 && p.x < mapWidth + 20 && p.y < mapHeight + 20) return true;
    }
    return false;
}

// Calls visit(x, y) for the four neighbours of pixel p inside the picture.
template <typename Visit>
void forEachNeighbour(int p, const Visit& visit) {
    const int x = p % mapWidth, y = p / mapWidth;
    if (x + 1 < mapWidth) visit(x + 1, y);
    if (x > 0) visit(x - 1, y);
    if (y + 1 < mapHeight) visit(x, y + 1);
    if (y > 0) visit(x, y - 1);
}

// Labels the 4-connected components of pixels for which `member` holds.
template <typename Member>
int components(const Member& member, std::vector<int>& comp) {
    comp.assign(mapWidth * mapHeight, -1);
    int count = 0;
    std::vector<int> stack;
    for (int start = 0; start < mapWidth * mapHeight; ++start) {
        if (comp[static_cast<size_t>(start)] >= 0 || !member(start % mapWidth, start / mapWidth)) continue;
        comp[static_cast<size_t>(start)] = count;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            forEachNeighbour(p, [&](int x, int y) {
                const size_t qi = index(x, y);
                if (comp[qi] >= 0 || !member(x, y)) return;
                comp[qi] = count;
                stack.push_back(static_cast<int>(qi));
            });
        }
        ++count;
    }
    return count;
}

// Hands every pixel for which `open` holds and whose area is `unset` the area
// of the nearest pixel that has one, spreading through open pixels only.
template <typename Open>
void spread(Grid& grid, const Open& open, int unset) {
    std::deque<int> queue;
    for (int p = 0; p < mapWidth * mapHeight; ++p) {
        if (grid.area[static_cast<size_t>(p)] != unset && open(p % mapWidth, p / mapWidth))
            queue.push_back(p);
    }
    while (!queue.empty()) {
        const int p = queue.front();
        queue.pop_front();
        forEachNeighbour(p, [&](int x, int y) {
            if (grid.at(x, y) != unset || !open(x, y)) return;
            grid.at(x, y) = grid.area[static_cast<size_t>(p)];
            queue.push_back(static_cast<int>(index(x, y)));
        });
    }
}

bool isLand(int area) {
    return area == unsetLand || (area >= 1 && area < lakeBase) || area == isletArea;
}

// Screen position of the picture's top-left corner, for pattern alignment.
constexpr int screenLeft = 20, screenTop = 20;

struct Regions {
    std::map<std::string, int> ids;
    std::vector<std::string> names = {""};  // by area number 1..
    bool has(int area) const { return area >= 1 && area < static_cast<int>(names.size()); }
};

void note(std::string& to, const char* format, auto... args) {
    char line[200];
    std::snprintf(line, sizeof line, format, args...);
    to += line;
}

// Land, then the lakes cut out of it, then the islands in the lakes.
void layGround(const MapArt& art, const Warp& warp, const std::vector<GeoBlock>& coast,
               const std::vector<GeoBlock>& lakes, Grid& grid) {
    for (const GeoBlock& block : coast) {
        if (block.type != "land" || block.areaKm2 < art.minIslandKm2) continue;
        const std::vector<MapPoint> ring = project(warp, block.points, art.coastTolerance);
        if (!touchesPicture(ring)) continue;
        fillRing(ring, [&](int x, int y) { grid.at(x, y) = unsetLand; });
    }
    for (const auto& bridge : art.bridges) {
        tracePath(bridge, [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (grid.inside(x + dx, y + dy)) grid.at(x + dx, y + dy) = unsetLand;
                }
            }
        });
    }
    int lakeCount = 0;
    for (const GeoBlock& block : lakes) {
        if (block.type != "lake" || block.areaKm2 < art.minLakeKm2) continue;
        if (std::find(art.droppedLakes.begin(), art.droppedLakes.end(), block.name) !=
            art.droppedLakes.end()) {
            continue;
        }
        const int lake = lakeBase + lakeCount++;
        fillRing(project(warp, block.points, art.coastTolerance),
                 [&](int x, int y) { grid.at(x, y) = lake; });
    }
    for (const GeoBlock& block : lakes) {
        if (block.type != "island-in-lake" || block.areaKm2 < art.minIslandKm2) continue;
        fillRing(project(warp, block.points), [&](int x, int y) { grid.at(x, y) = unsetLand; });
    }
}

// Borders on land only: the national ones from the geography, the counties' own.
void raiseWalls(const MapArt& art, const Warp& warp, const std::vector<GeoBlock>& borders, Grid& grid) {
    auto raise = [&](const std::vector<MapPoint>& path) {
        tracePath(overshoot(path, 4.0), [&](int x, int y) {
            if (grid.inside(x, y) && grid.at(x, y) == unsetLand) grid.wall[index(x, y)] = 1;
        });
    };
    for (const GeoBlock& block : borders) raise(project(warp, block.points));
    for (size_t i = 0; i < art.borders.size(); ++i) {
        raise(wobble(art.borders[i], art.borderWobble, static_cast<int>(i) + 1));
    }
}

// Areas of land between the walls take the region of the seed inside them;
// walls and unseeded scraps go to the nearest region, and land that no
// region reaches is an islet of its own, which checkLand refuses.
void assignRegions(const MapArt& art, Grid& grid, Regions& regions, std::string& notes) {
    for (const MapSeed& seed : art.seeds) {
        if (seed.kind == SeedKind::land && !regions.ids.count(seed.region)) {
            regions.ids[seed.region] = static_cast<int>(regions.names.size());
            regions.names.push_back(seed.region);
        }
    }
    std::vector<int> comp;
    const int compCount =
        components([&](int x, int y) { return grid.at(x, y) == unsetLand && !grid.wall[index(x, y)]; }, comp);
    std::vector<int> compRegion(static_cast<size_t>(compCount), 0);
    for (const MapSeed& seed : art.seeds) {
        if (seed.kind != SeedKind::land || !grid.inside(seed.x, seed.y)) continue;
        const int c = comp[index(seed.x, seed.y)];
        if (c < 0) {
            note(notes, "land seed %s (%d, %d) is not on open land\n", seed.region.c_str(), seed.x, seed.y);
            continue;
        }
        int& owner = compRegion[static_cast<size_t>(c)];
        const int id = regions.ids[seed.region];
        if (owner != 0 && owner != id) {
            note(notes, "seeds of %s and %s share one area\n",
                 regions.names[static_cast<size_t>(owner)].c_str(), seed.region.c_str());
        }
        owner = id;
    }
    for (size_t p = 0; p < grid.area.size(); ++p) {
        if (comp[p] >= 0 && compRegion[static_cast<size_t>(comp[p])] != 0) {
            grid.area[p] = compRegion[static_cast<size_t>(comp[p])];
        }
    }
    spread(
        grid, [&](int x, int y) { return isLand(grid.at(x, y)); }, unsetLand);
    for (int& a : grid.area) {
        if (a == unsetLand) a = isletArea;
    }
}

// Water cut off from every seeded sea or lake: small pockets become the land
// around them, larger ones stay as lagoons of their own.
void settleCutOffWater(const MapArt& art, Grid& grid, std::string& notes) {
    std::vector<int> comp;
    const int count = components([&](int x, int y) { return !isLand(grid.at(x, y)); }, comp);
    std::vector<int> size(static_cast<size_t>(count), 0);
    std::vector<uint8_t> seeded(static_cast<size_t>(count), 0), sea(static_cast<size_t>(count), 0);
    for (size_t p = 0; p < grid.area.size(); ++p) {
        if (comp[p] < 0) continue;
        ++size[static_cast<size_t>(comp[p])];
        if (grid.area[p] == seaArea) sea[static_cast<size_t>(comp[p])] = 1;
    }
    for (const MapSeed& seed : art.seeds) {
        if (seed.kind == SeedKind::water && grid.inside(seed.x, seed.y) && comp[index(seed.x, seed.y)] >= 0) {
            seeded[static_cast<size_t>(comp[index(seed.x, seed.y)])] = 1;
        }
    }
    constexpr int pocketLimit = 40;
    std::vector<uint8_t> noted(static_cast<size_t>(count), 0);
    for (size_t p = 0; p < grid.area.size(); ++p) {
        const int c = comp[p];
        if (c < 0 || seeded[static_cast<size_t>(c)]) continue;
        if (size[static_cast<size_t>(c)] <= pocketLimit) {
            grid.area[p] = unsetLand;
            continue;
        }
        grid.area[p] = lagoonBase + c;
        if (sea[static_cast<size_t>(c)] && !noted[static_cast<size_t>(c)]) {
            note(notes, "%d pixels of water at (%d, %d) are cut off from every water seed\n",
                 size[static_cast<size_t>(c)], static_cast<int>(p) % mapWidth,
                 static_cast<int>(p) / mapWidth);
            noted[static_cast<size_t>(c)] = 1;
        }
    }
    spread(
        grid, [&](int x, int y) { return isLand(grid.at(x, y)); }, unsetLand);
}

// Spurs, tails and specks one pixel thin would come out as solid outline:
// they go to the area around them.
void dropThinFeatures(Grid& grid) {
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int> next = grid.area;
        for (int y = 0; y < mapHeight; ++y) {
            for (int x = 0; x < mapWidth; ++x) {
                const int a = grid.at(x, y);
                int same = 0;
                std::map<int, int> others;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || !grid.inside(x + dx, y + dy)) continue;
                        const int b = grid.at(x + dx, y + dy);
                        if (b == a)
                            ++same;
                        else
                            ++others[b];
                    }
                }
                if (same > 2 || others.empty()) continue;
                int best = a, bestCount = 0;
                for (const auto& [b, n] : others) {
                    if (n > bestCount) best = b, bestCount = n;
                }
                next[index(x, y)] = best;
            }
        }
        grid.area = next;
    }
}

// One outline pixel wherever two areas meet, the left or upper one of the
// pair; the frontier with foreign land takes both, a heavier line.
void drawOutlines(const MapArt& art, const Regions& regions, Grid& grid, MapPixels& pixels) {
    for (int y = 0; y < mapHeight; ++y) {
        for (int x = 0; x < mapWidth; ++x) {
            if (!insideMapFrame(x, y)) grid.at(x, y) = outsideFrame;
        }
    }
    pixels.assign(mapWidth * mapHeight, 0);
    auto differs = [&](int a, int x, int y) {
        return grid.inside(x, y) && grid.at(x, y) != a && grid.at(x, y) != outsideFrame;
    };
    for (int y = 0; y < mapHeight; ++y) {
        for (int x = 0; x < mapWidth; ++x) {
            const int a = grid.at(x, y);
            if (a == outsideFrame) continue;
            if (differs(a, x + 1, y) || differs(a, x, y + 1)) pixels[index(x, y)] = outline;
        }
    }
    std::vector<uint8_t> foreign(regions.names.size(), 0);
    for (size_t r = 1; r < regions.names.size(); ++r) {
        foreign[r] = std::find(art.foreignRegions.begin(), art.foreignRegions.end(), regions.names[r]) !=
                     art.foreignRegions.end();
    }
    for (int y = 0; y < mapHeight; ++y) {
        for (int x = 0; x < mapWidth; ++x) {
            const int a = grid.at(x, y);
            if (!regions.has(a)) continue;
            const int next[2][2] = {{x + 1, y}, {x, y + 1}};
            for (const auto& q : next) {
                if (!grid.inside(q[0], q[1])) continue;
                const int b = grid.at(q[0], q[1]);
                if (!regions.has(b) || foreign[static_cast<size_t>(a)] == foreign[static_cast<size_t>(b)])
                    continue;
                pixels[index(x, y)] = outline;
                pixels[index(q[0], q[1])] = outline;
            }
        }
    }
}

// Fills from every seed as the campaign screen will. A seed on the outline or
// one that reaches another region's seed is a fault of the art.
std::vector<int> fillFromSeeds(const MapArt& art, const MapPixels& pixels, std::string& problems) {
    std::vector<int> fillOf(mapWidth * mapHeight, -1);
    std::vector<int> stack;
    for (size_t s = 0; s < art.seeds.size(); ++s) {
        const MapSeed& seed = art.seeds[s];
        if (!insideMapFrame(seed.x, seed.y) || pixels[index(seed.x, seed.y)] == outline) {
            note(problems, "seed %s (%d, %d) lies on the outline\n", seed.region.c_str(), seed.x, seed.y);
            continue;
        }
        const int other = fillOf[index(seed.x, seed.y)];
        if (other >= 0) {
            const MapSeed& o = art.seeds[static_cast<size_t>(other)];
            if (o.region != seed.region) {
                note(problems, "seed %s (%d, %d) fills the area of %s\n", seed.region.c_str(), seed.x, seed.y,
                     o.region.c_str());
            }
            continue;
        }
        stack.push_back(static_cast<int>(index(seed.x, seed.y)));
        fillOf[index(seed.x, seed.y)] = static_cast<int>(s);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            forEachNeighbour(p, [&](int x, int y) {
                if (!insideMapFrame(x, y)) return;
                const size_t qi = index(x, y);
                if (fillOf[qi] >= 0 || pixels[qi] == outline) return;
                fillOf[qi] = static_cast<int>(s);
                stack.push_back(static_cast<int>(qi));
            });
        }
    }
    return fillOf;
}

// What no fill reaches must not stay bare: specks join the outline, lakes
// carry the waves of the filled ones. Land that is left is a fault of the art
// (checkLand).
void coverUnreached(Grid& grid, const std::vector<int>& fillOf, MapPixels& pixels) {
    std::vector<int> comp;
    const int count = components(
        [&](int x, int y) {
            const size_t i = index(x, y);
            return insideMapFrame(x, y) && pixels[i] == 0 && fillOf[i] < 0;
        },
        comp);
    std::vector<int> size(static_cast<size_t>(count), 0);
    for (int c : comp) {
        if (c >= 0) ++size[static_cast<size_t>(c)];
    }
    auto wave = [](size_t p) -> uint8_t {
        static const uint8_t waves[8] = {0x70, 0x88, 0x07, 0x00, 0x70, 0x88, 0x07, 0x00};
        const int sx = static_cast<int>(p) % mapWidth + screenLeft,
                  sy = static_cast<int>(p) / mapWidth + screenTop;
        return (waves[sy % 8] >> (7 - sx % 8)) & 1;
    };
    for (size_t p = 0; p < pixels.size(); ++p) {
        const int c = comp[p];
        if (c < 0) continue;
        if (size[static_cast<size_t>(c)] <= 4)
            pixels[p] = outline;
        else if (!isLand(grid.area[p]))
            pixels[p] = wave(p);
    }
    // The pixel in the middle of a solid 3 x 3 clot of outline is shut in
    // anyway, too small to be land: it shows as water, so no blot of outline
    // remains and no speck of land stays unpainted.
    for (int y = 1; y + 1 < mapHeight; ++y) {
        for (int x = 1; x + 1 < mapWidth; ++x) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy) {
                for (int dx = -1; dx <= 1 && solid; ++dx) solid = pixels[index(x + dx, y + dy)] == outline;
            }
            if (!solid) continue;
            pixels[index(x, y)] = wave(index(x, y));
            grid.at(x, y) = seaArea;
        }
    }
}

// The counties' seeds are the game's own fill points: each county's fill
// point must be a land seed of the art, and its islands join that region.
// Gives the region name of every county 1..14.
bool seedCounties(MapArt& art, std::vector<std::string>& countyRegion, std::string& error) {
    countyRegion.assign(countyCount + 1, "");
    for (int c = 1; c <= countyCount; ++c) {
        const Point p = countyFillPoint[c];
        for (const MapSeed& seed : art.seeds) {
            if (seed.kind == SeedKind::land && seed.x == p.x && seed.y == p.y) countyRegion[c] = seed.region;
        }
        if (countyRegion[c].empty()) {
            error = "no land seed of the art lies at the fill point (" + std::to_string(p.x) + ", " +
                    std::to_string(p.y) + ") of " + countyNames[c];
            return false;
        }
    }
    for (const CountyIsland& island : countyIslands) {
        if (island.county < 1 || island.county > countyCount) {
            error = "an island of the game's table names no county";
            return false;
        }
        art.seeds.push_back({countyRegion[island.county], SeedKind::land, island.at.x, island.at.y});
    }
    return true;
}

// Every pixel of land left in the picture is painted by a fill of its own
// region; what is not is named, with its size and place, so that it can be
// given a seed (an island of a county goes into the game's table).
void checkLand(const MapArt& art, const Regions& regions, const Grid& grid, const std::vector<int>& fillOf,
               const MapPixels& pixels, std::string& problems) {
    std::vector<int> comp;
    const int count = components(
        [&](int x, int y) {
            const size_t i = index(x, y);
            if (!insideMapFrame(x, y) || pixels[i] == outline || !isLand(grid.area[i])) return false;
            return fillOf[i] < 0 || !regions.has(grid.area[i]) ||
                   art.seeds[static_cast<size_t>(fillOf[i])].region !=
                       regions.names[static_cast<size_t>(grid.area[i])];
        },
        comp);
    std::vector<int> size(static_cast<size_t>(count), 0), first(static_cast<size_t>(count), -1);
    for (size_t p = 0; p < comp.size(); ++p) {
        const int c = comp[p];
        if (c < 0) continue;
        if (size[static_cast<size_t>(c)]++ == 0) first[static_cast<size_t>(c)] = static_cast<int>(p);
    }
    for (int c = 0; c < count; ++c) {
        const int p = first[static_cast<size_t>(c)];
        const int area = grid.area[static_cast<size_t>(p)];
        note(problems, "no fill of %s reaches %d pixels of land at (%d, %d)\n",
             regions.has(area) ? regions.names[static_cast<size_t>(area)].c_str() : "any region",
             size[static_cast<size_t>(c)], p % mapWidth, p / mapWidth);
    }
}

}  // namespace

bool insideMapFrame(int x, int y) {
    if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight) return false;
    // The frame's corner arcs have radius 30 about these centres.
    const int cx = x < 30 ? 30 : x > mapWidth - 30 ? mapWidth - 30 : x;
    const int cy = y < 30 ? 30 : y > mapHeight - 30 ? mapHeight - 30 : y;
    const double d = std::hypot(x - cx, y - cy);
    return d <= 31.0;
}

// The ship is drawn with XOR, which would turn any outline under it into
// another colour and let the next fill of the shore run out to sea. So the
// water at every sea position reaches a pixel beyond the ship's shape.
void clearAnchorages(const Art& ship, Grid& grid) {
    for (int p = 1; p <= placeCount; ++p) {
        const Point at = seaPositions[p];
        if (at.x == 0) continue;
        // The ship's top-left on the screen is (x + 17, y + 18); the picture
        // starts at the screen's (20, 20).
        const int left = at.x - 3, top = at.y - 2;
        const int water = grid.at(left + ship.width / 2, top + ship.height / 2);
        if (isLand(water)) continue;
        for (int y = 0; y < ship.height; ++y) {
            for (int x = 0; x < ship.width; ++x) {
                if (ship.pixels[static_cast<size_t>(y * ship.width + x)] == 0) continue;
                // An outline falls on the left or upper pixel of a pair, so
                // only the right and lower sides need a pixel to spare.
                for (int dy = 0; dy <= 1; ++dy) {
                    for (int dx = 0; dx <= 1; ++dx) {
                        if (grid.inside(left + x + dx, top + y + dy))
                            grid.at(left + x + dx, top + y + dy) = water;
                    }
                }
            }
        }
    }
}

bool drawMap(const std::string& artDir, MapPixels& pixels, MapPixels& countyLand, std::string& notes,
             std::string& error) {
    MapArt art;
    if (!readMapArt(artDir + "/counties.txt", art, error)) return false;
    std::vector<std::string> countyRegion;
    if (!seedCounties(art, countyRegion, error)) return false;
    std::vector<GeoBlock> coast, lakes, borders;
    if (!readGeoFile(artDir + "/geo/coast.txt", coast, error) ||
        !readGeoFile(artDir + "/geo/lakes.txt", lakes, error) ||
        !readGeoFile(artDir + "/geo/borders.txt", borders, error)) {
        return false;
    }
    Warp warp;
    if (!fitWarp(art.controls, art.stiffness, warp, error)) return false;
    Art ship;
    if (!readArt(artDir + "/laev.txt", ship, error)) return false;

    Grid grid;
    Regions regions;
    layGround(art, warp, coast, lakes, grid);
    raiseWalls(art, warp, borders, grid);
    assignRegions(art, grid, regions, notes);
    settleCutOffWater(art, grid, notes);
    dropThinFeatures(grid);
    clearAnchorages(ship, grid);
    drawOutlines(art, regions, grid, pixels);
    std::string problems;
    const std::vector<int> fillOf = fillFromSeeds(art, pixels, problems);
    coverUnreached(grid, fillOf, pixels);
    checkLand(art, regions, grid, fillOf, pixels, problems);
    if (!problems.empty()) {
        error = "the map would not paint right:\n" + problems;
        return false;
    }
    countyLand.assign(pixels.size(), 0);
    for (int c = 1; c <= countyCount; ++c) {
        const int area = regions.ids.at(countyRegion[static_cast<size_t>(c)]);
        for (size_t p = 0; p < pixels.size(); ++p) {
            if (grid.area[p] == area && pixels[p] != outline) countyLand[p] = static_cast<uint8_t>(c);
        }
    }
    return true;
}
