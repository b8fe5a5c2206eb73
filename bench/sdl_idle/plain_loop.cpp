// SPDX-License-Identifier: GPL-3.0-or-later
// The floor to compare the game with: a minimal SDL program that shows one
// 640x480 picture and waits for events in SDL_WaitEventTimeout(10), as an
// ordinary SDL game idles. A key turns the picture to another colour, so that
// the time from key to picture can be measured on it too. Runs until the
// window is closed or it is killed.
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain SDL loop", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "plain_loop: %s\n", SDL_GetError());
        return 1;
    }
    Uint8 shade = 0x55;
    bool redraw = true;
    for (;;) {
        if (redraw) {
            SDL_SetRenderDrawColor(renderer, shade, shade, 0xAA, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            redraw = false;
        }
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, 10)) continue;
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) {
            shade = static_cast<Uint8>(shade ^ 0xFF);
            redraw = true;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) redraw = true;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
