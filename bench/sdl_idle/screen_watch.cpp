// SPDX-License-Identifier: GPL-3.0-or-later
// Watches a rectangle of a virtual X server's screen, read straight from the
// frame buffer that `Xvfb -fbdir` keeps in a file, at a fifth of a
// millisecond. Three ways:
//   screen_watch FB X0 Y0 X1 Y1 key NAME       ms from sending the key with
//                                              xdotool to the rectangle changing
//   screen_watch FB X0 Y0 X1 Y1 change MS      when it changes, as ns since the
//                                              epoch (nothing within MS: exit 1)
//   screen_watch FB X0 Y0 X1 Y1 colour RRGGBB  when all of it shows that colour, as
//                                              ns since the epoch (not in 10 s: exit 1)
//   screen_watch FB X0 Y0 X1 Y1 count SECONDS  how often it changes a second, and
//                                              how far apart; changes closer than
//                                              100 ms are one
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Screen {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t pixelsAt = 0, lineBytes = 0, width = 0, height = 0;
};

uint32_t big32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// An XWD file: a header of 25 big-endian words, the colour map, the pixels.
bool openScreen(const char* path, Screen& screen) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < 100) return false;
    screen.size = static_cast<size_t>(info.st_size);
    void* map = mmap(nullptr, screen.size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    screen.data = static_cast<const uint8_t*>(map);
    const uint8_t* h = screen.data;
    if (big32(h + 11 * 4) != 32) return false;  // 32 bits a pixel
    screen.pixelsAt = big32(h) + big32(h + 19 * 4) * 12;
    screen.lineBytes = big32(h + 12 * 4);
    screen.width = big32(h + 4 * 4);
    screen.height = big32(h + 5 * 4);
    return true;
}

struct Area {
    uint32_t x0, y0, x1, y1;
};

void copyArea(const Screen& s, const Area& a, std::vector<uint8_t>& out) {
    out.clear();
    for (uint32_t y = a.y0; y <= a.y1; ++y) {
        const uint8_t* row = s.data + s.pixelsAt + size_t{y} * s.lineBytes + size_t{a.x0} * 4;
        out.insert(out.end(), row, row + (a.x1 - a.x0 + 1) * 4);
    }
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void nap() {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: screen_watch FB X0 Y0 X1 Y1 key NAME|change MS|colour RRGGBB|count SECONDS\n");
        return 2;
    }
    Screen screen;
    if (!openScreen(argv[1], screen)) {
        std::fprintf(stderr, "screen_watch: %s is no 32-bit XWD frame buffer\n", argv[1]);
        return 2;
    }
    Area area{static_cast<uint32_t>(std::atoi(argv[2])), static_cast<uint32_t>(std::atoi(argv[3])),
              static_cast<uint32_t>(std::atoi(argv[4])), static_cast<uint32_t>(std::atoi(argv[5]))};
    if (area.x0 > area.x1 || area.y0 > area.y1 || area.x1 >= screen.width || area.y1 >= screen.height ||
        screen.pixelsAt + size_t{area.y1 + 1} * screen.lineBytes > screen.size) {
        std::fprintf(stderr, "screen_watch: the rectangle is not on the screen\n");
        return 2;
    }
    const std::string mode = argv[6];
    const char* arg = argv[7];
    std::vector<uint8_t> before, now;
    copyArea(screen, area, before);
    auto changed = [&] {
        copyArea(screen, area, now);
        if (now == before) return false;
        before.swap(now);
        return true;
    };

    if (mode == "key") {
        const char* xdotool[] = {"xdotool", "key", arg, nullptr};
        pid_t pid = 0;
        auto start = Clock::now();
        if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(xdotool), environ) != 0) {
            std::fprintf(stderr, "screen_watch: cannot run xdotool\n");
            return 2;
        }
        while (!changed() && msSince(start) < 2000) nap();
        double ms = msSince(start);
        int status = 0;
        waitpid(pid, &status, 0);
        if (ms >= 2000) return 1;
        std::printf("%.1f\n", ms);
        return 0;
    }
    if (mode == "change") {
        auto start = Clock::now();
        while (!changed()) {
            if (msSince(start) >= std::atof(arg)) return 1;
            nap();
        }
        auto at = std::chrono::system_clock::now().time_since_epoch();
        std::printf("%lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at).count()));
        return 0;
    }
    if (mode == "colour") {
        const auto rgb = static_cast<uint32_t>(std::strtoul(arg, nullptr, 16));
        auto all = [&] {
            copyArea(screen, area, now);
            for (size_t i = 0; i + 2 < now.size(); i += 4) {
                if ((uint32_t{now[i + 2]} << 16 | uint32_t{now[i + 1]} << 8 | now[i]) != rgb) return false;
            }
            return true;
        };
        auto start = Clock::now();
        while (!all()) {
            if (msSince(start) >= 10000) return 1;
            nap();
        }
        auto at = std::chrono::system_clock::now().time_since_epoch();
        std::printf("%lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at).count()));
        return 0;
    }
    if (mode == "count") {
        const double seconds = std::atof(arg);
        auto start = Clock::now();
        int bursts = 0;
        double first = 0, begun = -1000, last = -1000;
        while (msSince(start) < seconds * 1000) {
            if (changed()) {
                double t = msSince(start);
                if (t - last > 100) {
                    if (bursts++ == 0) first = t;
                    begun = t;
                }
                last = t;
            }
            nap();
        }
        if (bursts < 2) {
            std::printf("%d change%s\n", bursts, bursts == 1 ? "" : "s");
            return 0;
        }
        std::printf("%.2f a second, %.1f ms apart\n", bursts / seconds, (begun - first) / (bursts - 1));
        return 0;
    }
    std::fprintf(stderr, "screen_watch: unknown way %s\n", mode.c_str());
    return 2;
}
