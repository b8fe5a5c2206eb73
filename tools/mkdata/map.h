// SPDX-License-Identifier: GPL-3.0-or-later
// The campaign map: geography from art/geo, county borders and the places the
// tables need from art/counties.txt, drawn as outline art in colour 6.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int mapWidth = 500;
constexpr int mapHeight = 360;

struct MapPoint {
    double x, y;
};

// One block of a geography file: its tags and its points (lon, lat).
struct GeoBlock {
    std::string name, type, countries;
    bool clipped = false;
    double areaKm2 = 0;
    std::vector<MapPoint> points;
};

bool readGeoFile(const std::string& path, std::vector<GeoBlock>& blocks, std::string& error);

// A place on the ground and where the picture must show it.
struct WarpControl {
    double lon, lat, x, y;
};

// Smooth map from (lon, lat) to picture pixels: a thin-plate spline through
// the control points on top of an affine start.
struct Warp {
    std::vector<MapPoint> centres;  // control points after the affine start
    std::vector<double> weightX, weightY;
    double affineX[3] = {0, 0, 0}, affineY[3] = {0, 0, 0};
};

bool fitWarp(const std::vector<WarpControl>& controls, double stiffness, Warp& warp, std::string& error);
MapPoint warpPoint(const Warp& warp, double lon, double lat);
MapPoint affineStart(double lon, double lat);

// What is painted where: every filled area has a seed; the seed's region
// name ties areas of one region together (Saaremaa and Hiiumaa).
enum class SeedKind { land, water };
struct MapSeed {
    std::string region;
    SeedKind kind;
    int x, y;
};

struct MapArt {
    std::vector<WarpControl> controls;
    double stiffness = 0;
    std::vector<MapSeed> seeds;
    std::vector<std::vector<MapPoint>> borders;  // county borders, picture pixels
    std::vector<std::vector<MapPoint>> bridges;  // land drawn over narrow water
    double borderWobble = 0;
    std::vector<std::string> foreignRegions;  // their borders with the counties are drawn heavier
    double minLakeKm2 = 10;
    std::vector<std::string> droppedLakes;
    double minIslandKm2 = 2;
    double coastTolerance = 0;  // pixels
};

bool readMapArt(const std::string& path, MapArt& art, std::string& error);

// Row-major mapWidth x mapHeight palette indices.
using MapPixels = std::vector<uint8_t>;

// Draws the map; `notes` collects what the self-check found. Fails when a
// seed lies on the outline, its fill would reach another region's seed, or a
// piece of land is left that no fill reaches. `countyLand` gets, for every
// pixel, the county 1..14 whose fills paint it, or 0.
bool drawMap(const std::string& artDir, MapPixels& pixels, MapPixels& countyLand, std::string& notes,
             std::string& error);

// Inside the inner outline of the main screen's map frame (picture pixels).
bool insideMapFrame(int x, int y);

// Run-length sprite of rows [firstRow, firstRow + rowCount).
std::vector<uint8_t> encodeSprite(const MapPixels& pixels, int firstRow, int rowCount);
