// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the geography and the map's own art file, and the warp between them.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "map.h"
#include "mkdata.h"

namespace {

// Parses two line-based text formats, one of named blocks of lon/lat points and one of keyword
// lines, and fits a smooth warp from lon/lat to picture pixels. The control lines that readMapArt
// collects are what fitWarp takes; it builds a linear system, solves it for x and for y, and
// stores the result in a Warp. warpPoint then evaluates that Warp for one position, so fitWarp
// must have succeeded first. Both go through affineStart, and a change there affects the fit and
// its evaluation alike. The readers and fitWarp report failure by returning false with a message
// in error.
std::string tagValue(const std::string& header, const std::string& key) {
    const std::string needle = " " + key + "=";
    size_t at = header.find(needle);
    if (at == std::string::npos) return "";
    at += needle.size();
    size_t end = header.find(' ', at);
    return header.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Requiring strtod to stop exactly at the comma rejects stray characters in x: "120.5,40" gives
// 120.5 and 40, while "12x,40" fails because parsing stops at the x. The second check does the
// same for y at the end of the word.
bool parsePoint(const std::string& word, MapPoint& point) {
    size_t comma = word.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    point.x = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + comma) return false;
    point.y = std::strtod(word.c_str() + comma + 1, &end);
    return *end == '\0';
}

// Takes the squared distance, which saves a square root: 0.5 * r2 * log(r2) equals r * r * log(r).
// For r = 2 that is 0.5 * 4 * log(4), about 2.77. Zero is handled apart because 0 * log(0) would
// give NaN, while the limit is 0.
double kernel(double r2) {
    return r2 <= 0 ? 0 : 0.5 * r2 * std::log(r2);
}

// Gaussian elimination with partial pivoting; false when singular.
bool solve(std::vector<std::vector<double>>& a, std::vector<double>& b) {
    // Both arguments are overwritten: b ends as the solution and a is reduced to its diagonal.
    // Rows above the pivot are cleared as well as those below, so no back substitution follows.
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row) {
            // Choosing the largest entry matters here, since fitWarp's matrix has zeros in its
            // lower right corner and, with zero stiffness, on its whole diagonal.
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        }
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (size_t row = 0; row < n; ++row) {
            if (row == col) continue;
            const double f = a[row][col] / a[col][col];
            if (f == 0) continue;
            // Columns left of col are already zero in the pivot row, so the subtraction can start
            // at col.
            for (size_t k = col; k < n; ++k) a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    for (size_t i = 0; i < n; ++i) b[i] /= a[i][i];
    return true;
}

}  // namespace

// Blocks are appended to whatever the caller passes in, and those read before a bad line stay
// there on failure.
bool readGeoFile(const std::string& path, std::vector<GeoBlock>& blocks, std::string& error) {
    std::string text;
    if (!readText(path, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A header opens a block, and the coordinate lines after it belong to that block until the
        // next header. Missing tags leave empty strings, false for clipped and 0 for the area.
        if (line[0] == '>') {
            GeoBlock block;
            block.name = tagValue(line, "name");
            block.type = tagValue(line, "type");
            block.countries = tagValue(line, "countries");
            block.clipped = tagValue(line, "clipped") == "yes";
            block.areaKm2 = std::atof(tagValue(line, "area_km2").c_str());
            blocks.push_back(block);
            continue;
        }
        MapPoint p;
        char* end = nullptr;
        p.x = std::strtod(line.c_str(), &end);
        char* end2 = nullptr;
        p.y = std::strtod(end, &end2);
        // strtod leaves its end pointer at the start when it finds no number, which is how a
        // missing lon or lat shows. A pair before the first header is refused too, because back()
        // on an empty vector is undefined.
        if (end == line.c_str() || end2 == end || blocks.empty()) {
            error = path + ":" + std::to_string(lineNo) + ": not a lon lat pair";
            return false;
        }
        blocks.back().points.push_back(p);
    }
    return true;
}

// List keywords add to art, while a repeated single-number keyword overwrites the earlier value. A
// setting with no line in the file keeps the value art came in with.
bool readMapArt(const std::string& path, MapArt& art, std::string& error) {
    std::string text;
    if (!readText(path, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Returns false so that a caller can set the message and leave in one statement.
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A '#' starts a comment anywhere in the line here, unlike in readGeoFile, where only the
        // first character counts.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword == "control") {
            WarpControl c;
            if (!(words >> c.lon >> c.lat >> c.x >> c.y)) return fail("control needs lon lat x y");
            art.controls.push_back(c);
        } else if (keyword == "stiffness") {
            if (!(words >> art.stiffness)) return fail("stiffness needs a number");
        } else if (keyword == "wobble") {
            if (!(words >> art.borderWobble)) return fail("wobble needs a number");
        } else if (keyword == "minlake") {
            if (!(words >> art.minLakeKm2)) return fail("minlake needs a number");
        } else if (keyword == "minisland") {
            if (!(words >> art.minIslandKm2)) return fail("minisland needs a number");
        } else if (keyword == "smoothcoast") {
            if (!(words >> art.coastTolerance)) return fail("smoothcoast needs a number");
        } else if (keyword == "foreign") {
            std::string name;
            while (words >> name) art.foreignRegions.push_back(name);
        } else if (keyword == "droplake") {
            std::string name;
            if (!(words >> name)) return fail("droplake needs a name");
            art.droppedLakes.push_back(name);
        } else if (keyword == "land" || keyword == "water") {
            MapSeed seed;
            seed.kind = keyword == "land" ? SeedKind::land : SeedKind::water;
            if (!(words >> seed.region >> seed.x >> seed.y)) return fail("seed needs region x y");
            art.seeds.push_back(seed);
        } else if (keyword == "border" || keyword == "bridge") {
            std::vector<MapPoint> points;
            std::string word;
            // Points are separated by spaces, so a point itself may not contain one: "10,20 30,40"
            // is two points.
            while (words >> word) {
                MapPoint p;
                if (!parsePoint(word, p)) return fail("bad point '" + word + "'");
                points.push_back(p);
            }
            if (points.size() < 2) return fail(keyword + " needs two points or more");
            (keyword == "border" ? art.borders : art.bridges).push_back(points);
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
    }
    return true;
}

// A linear first guess in picture pixels; y falls as latitude rises. Lon 25, lat 59 gives x = 1935
// - 191.75 - 1488 = 255.25 and y = 44.5 - 9705.5 + 9754 = 93.
MapPoint affineStart(double lon, double lat) {
    return {77.4 * lon - 3.25 * lat - 1488.0, 1.78 * lon - 164.5 * lat + 9754.0};
}

// The spline works on the residual displacement from the affine start, in
// picture pixels, so `stiffness` is in units of the pixel kernel.
bool fitWarp(const std::vector<WarpControl>& controls, double stiffness, Warp& warp, std::string& error) {
    const size_t n = controls.size();
    warp.centres.clear();
    for (const WarpControl& c : controls) warp.centres.push_back(affineStart(c.lon, c.lat));
    // One unknown weight per control point, plus three for a constant, an x and a y term. The last
    // three rows have zero on the right side, which makes the weights sum to zero and balance out
    // in x and y.
    const size_t m = n + 3;
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const double dx = warp.centres[i].x - warp.centres[j].x;
            const double dy = warp.centres[i].y - warp.centres[j].y;
            a[i][j] = kernel(dx * dx + dy * dy);
        }
        // With zero stiffness the warp passes through each control point exactly; a larger value
        // lets it miss them in return for a smoother surface.
        a[i][i] += stiffness;
        a[i][n] = a[n][i] = 1;
        a[i][n + 1] = a[n + 1][i] = warp.centres[i].x;
        a[i][n + 2] = a[n + 2][i] = warp.centres[i].y;
    }
    // solve destroys its matrix, so the y system needs its own copy.
    std::vector<std::vector<double>> a2 = a;
    std::vector<double> bx(m, 0.0), by(m, 0.0);
    for (size_t i = 0; i < n; ++i) {
        // Only the difference from the first guess is fitted: a control at lon 25, lat 59 with x
        // 260 and y 90 gives 4.75 and -3.
        bx[i] = controls[i].x - warp.centres[i].x;
        by[i] = controls[i].y - warp.centres[i].y;
    }
    // Three points are the least that fix the affine part, and points on one line leave the matrix
    // singular. On failure the centres have already been replaced, so the warp must not be used.
    if (n < 3 || !solve(a, bx) || !solve(a2, by)) {
        error = "the warp's control points do not fix a map";
        return false;
    }
    // The solution holds the n kernel weights first, then the constant, x and y coefficients.
    warp.weightX.assign(bx.begin(), bx.begin() + static_cast<long>(n));
    warp.weightY.assign(by.begin(), by.begin() + static_cast<long>(n));
    for (int k = 0; k < 3; ++k) {
        warp.affineX[k] = bx[n + static_cast<size_t>(k)];
        warp.affineY[k] = by[n + static_cast<size_t>(k)];
    }
    return true;
}

// Distances are measured from the affine start, not from lon/lat, because the centres were stored
// in pixels. The sum is a displacement, so it is added to p at the end.
MapPoint warpPoint(const Warp& warp, double lon, double lat) {
    const MapPoint p = affineStart(lon, lat);
    double dx = warp.affineX[0] + warp.affineX[1] * p.x + warp.affineX[2] * p.y;
    double dy = warp.affineY[0] + warp.affineY[1] * p.x + warp.affineY[2] * p.y;
    for (size_t i = 0; i < warp.centres.size(); ++i) {
        const double ex = p.x - warp.centres[i].x, ey = p.y - warp.centres[i].y;
        const double u = kernel(ex * ex + ey * ey);
        dx += warp.weightX[i] * u;
        dy += warp.weightY[i] * u;
    }
    return {p.x + dx, p.y + dy};
}
