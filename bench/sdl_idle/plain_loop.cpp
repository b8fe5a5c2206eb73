// SPDX-License-Identifier: GPL-3.0-or-later
// The floor to compare the game with: a minimal SDL program that shows one
// 640x480 picture and waits for events in SDL_WaitEventTimeout(10), as an
// ordinary SDL game idles. The picture is its own pixels put through a
// streaming texture, as any program that draws its own frame shows it, on the
// software renderer straight to the X server as the game's is when there is
// no GPU. A key turns the picture to another colour, so that the time from
// key to picture can be measured on it too. Runs until the window is closed
// or it is killed.
//
//   plain_loop [--fullscreen]
//
// With SIRVETU_STAMP_FIRST_FRAME set, it tells on stderr when its first
// frame was presented, as the game does.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void stampFirstFrame() {
    const char* asked = std::getenv("SIRVETU_STAMP_FIRST_FRAME");
    if (!asked || !*asked) return;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "plain_loop: first frame presented at %lld ns since the epoch\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
}

}  // namespace

int main(int argc, char** argv) {
    const bool fullScreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect at{0, 0, 640, 480};
    Uint32 flags = 0;
    if (fullScreen) {
        SDL_GetDisplayBounds(0, &at);
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow("plain SDL loop", at.x, at.y, at.w, at.h, flags);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                 : nullptr;
    if (!texture) {
        std::fprintf(stderr, "plain_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    Uint32 shade = 0x5555AA;
    bool redraw = true, first = true;
    for (;;) {
        if (redraw) {
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
                for (int y = 0; y < 480; ++y) {
                    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
                    for (int x = 0; x < 640; ++x) row[x] = shade;
                }
                SDL_UnlockTexture(texture);
            }
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            if (first) stampFirstFrame();
            first = false;
            redraw = false;
        }
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, 10)) continue;
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) {
            shade ^= 0xFFFF00;
            redraw = true;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) redraw = true;
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
