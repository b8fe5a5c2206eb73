// SPDX-License-Identifier: GPL-3.0-or-later
// The real machine: an SDL2 window showing the 640x480 framebuffer, scaled as
// picture_fit.h says, the host's keyboard and mouse, the speaker as a square
// wave.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "backends/backends.h"
#include "backends/clicks.h"
#include "backends/pacing.h"
#include "backends/picture_fit.h"
#include "backends/sdl/sound_device.h"
#include "backends/sdl/window_icon.h"
#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "host/png_writer.h"
#include "host/settings.h"
#include "pc/backend.h"
#include "pc/screen_image.h"

namespace {

// DOS keyboard scan codes of the keys that reach the game as 0 and a code.
uint8_t extendedScanCode(SDL_Keycode key, bool numLock) {
    switch (key) {
        case SDLK_UP:
            return scanCode::up;
        case SDLK_DOWN:
            return scanCode::down;
        case SDLK_LEFT:
            return scanCode::left;
        case SDLK_RIGHT:
            return scanCode::right;
        case SDLK_HOME:
            return 71;
        case SDLK_PAGEUP:
            return 73;
        case SDLK_END:
            return 79;
        case SDLK_PAGEDOWN:
            return 81;
        case SDLK_INSERT:
            return 82;
        case SDLK_DELETE:
            return 83;
        case SDLK_F1:
            return 59;
        case SDLK_F2:
            return 60;
        case SDLK_F3:
            return 61;
        case SDLK_F4:
            return 62;
        case SDLK_F5:
            return 63;
        case SDLK_F6:
            return 64;
        case SDLK_F7:
            return 65;
        case SDLK_F8:
            return 66;
        case SDLK_F9:
            return 67;
        case SDLK_F10:
            return 68;
        case SDLK_F11:
            return 133;
        default:
            break;
    }
    // Without Num Lock the keypad is a second set of cursor keys; with it the
    // digits arrive as typed text.
    if (numLock) return 0;
    switch (key) {
        case SDLK_KP_8:
            return scanCode::up;
        case SDLK_KP_2:
            return scanCode::down;
        case SDLK_KP_4:
            return scanCode::left;
        case SDLK_KP_6:
            return scanCode::right;
        case SDLK_KP_7:
            return 71;
        case SDLK_KP_9:
            return 73;
        case SDLK_KP_1:
            return 79;
        case SDLK_KP_3:
            return 81;
        case SDLK_KP_0:
            return 82;
        case SDLK_KP_PERIOD:
            return 83;
        default:
            return 0;
    }
}

// The mouse driver's bits: left 0, right 1.
uint16_t buttonBit(Uint8 button) {
    return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

// The length of the UTF-8 sequence that starts with `lead`.
// One character of UTF-8 from `text` at `at`, which moves past it; a byte
// that starts no character gives 0xFFFD.
uint32_t nextCodePoint(const std::string& text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if ((lead >= 0x80 && extra == 0) || lead >= 0xF8) return 0xFFFD;
    uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    }
    return c;
}

// Mesa's software rasterisers claim to be accelerated. Through them every
// frame costs far more CPU than SDL's own software renderer.
bool softwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    std::string text(reinterpret_cast<const char*>(name));
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
           text.find("software") != std::string::npos || text.find("swr") != std::string::npos;
}

// On Linux a machine without a render node has no GPU to offer, so the GL
// renderer would be Mesa's software one; skip trying it.
bool noRenderNode() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
    }
    return true;
#else
    return false;
#endif
}

bool isSet(const char* value) {
    return value && *value;
}

// SDL's last resort when no display opens: the picture goes nowhere and the
// game would wait for a player who cannot see it.
bool invisibleVideoDriver(const char* name) {
    return !name || SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
           SDL_strcasecmp(name, "evdev") == 0;
}

std::string noDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (isSet(x)) return std::string("cannot open DISPLAY ") + x;
    if (isSet(wayland)) return std::string("cannot open WAYLAND_DISPLAY ") + wayland;
    return "DISPLAY is not set";
}

class SdlBackend : public Backend {
public:
    explicit SdlBackend(InputSink& sink) : input(sink), clicks(sink) {}
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    bool start(const BackendOptions& options, std::string& error);
    bool noDisplay = false;  // why start failed: nowhere to show the game

    uint64_t now() override;
    void sleep(unsigned milliseconds) override;
    void poll(PollKind kind, bool keyBufferEmpty) override;
    void clockQuietFor(unsigned hundredths) override;
    void toneOn(unsigned hertz) override;
    void toneOff() override;
    void show(const Screen& given) override;
    void caption(const std::string& text) override;
    void flush() override;

private:
    bool createRenderer(std::string& error);
    bool createTextures(std::string& error);
    // Handles what is waiting; true when anything arrived.
    bool pumpEvents();
    // Where the cursor is drawn: the host's pointer, or a replay's.
    int cursorAtX() const { return latest.replaying ? latest.cursorX : clicks.x(); }
    int cursorAtY() const { return latest.replaying ? latest.cursorY : clicks.y(); }
    // Sleeps on the event queue until `until` or the first event; true when
    // an event came.
    bool waitForEvents(uint64_t until);
    uint64_t frameDue();
    void handle(const SDL_Event& event);
    void keyDown(const SDL_KeyboardEvent& key);
    void typed(const char* utf8);
    void mouseEvent(const SDL_Event& event);
    void toggleFullScreen();
    int fittingScale(int top, int left, int bottom, int right);
    void fitWindow(int top, int left, int bottom, int right);
    void startSettling();
    void settleWindow();
    void fitScale();
    void windowResized(int w, int h);
    void screenshot();
    // Presents when something changed and a frame's time has passed; true
    // when it did.
    bool presentIfDue(bool force);
    bool changed();
    bool nothingToShowYet();
    void present();
    void fillScreenTexture(const uint32_t (&colours)[16]);
    void drawCursorImage();

    InputSink& input;
    Screen latest;  // what the PC last gave to show
    std::string saveDir;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;
    // The frame enlarged by whole pixels, which the renderer shrinks smoothly
    // to the room: where no whole step fills it nearly.
    SDL_Texture* sharp = nullptr;
    int sharpFactor = 0;  // 0 while the whole steps need none
    bool wholeScale = false;
    SDL_Texture* cursor = nullptr;
    const char* const* cursorDrawn = nullptr;  // the image the cursor texture holds
    Uint32 screenFormat = SDL_PIXELFORMAT_RGB888;
    bool shown = false;
    bool exposed = true;  // the window needs its picture again
    int wantedScale = 0;  // --scale or the settings, then the size the player gave; 0 for the largest
    bool scaleTold = false;
    uint64_t settleUntil = 0;  // the window waits for its borders until then
    // The settings file follows the window once the player has changed it:
    // by Alt+Enter, or by a size the game did not ask for.
    bool followWindow = false;
    int askedW = 0, askedH = 0;  // the window size the game last asked for
    int windowScale = 0;         // the window's, kept while full screen; 0 before it had one

    uint64_t counterStart = 0;
    uint64_t counterFrequency = 1;
    uint64_t lastPresent = 0;
    bool presentedOnce = false;

    uint32_t shownGeneration = 0;
    uint32_t blackGeneration = 0;  // a picture not shown, since all of it is black
    uint8_t blackColours[16][3] = {};
    uint8_t shownPalette[16][3] = {};
    bool shownCursor = false;
    int shownX = -1, shownY = -1;

    ClickPairing clicks;

    // Opens beside the window; none when muted.
    std::unique_ptr<SoundDevice> sound;

    PollPacing pacing;
};

SdlBackend::~SdlBackend() {
    sound.reset();
    if (cursor) SDL_DestroyTexture(cursor);
    if (sharp) SDL_DestroyTexture(sharp);
    if (screen) SDL_DestroyTexture(screen);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

// The desktop icon at 64 px, for the task bar and the window switcher.
void setWindowIcon(SDL_Window* window) {
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(windowIconPixels), windowIconSize,
                                           windowIconSize, 32, windowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool SdlBackend::start(const BackendOptions& options, std::string& error) {
    saveDir = options.saveDir;
    // Blurred pixels are never wanted, whatever the environment asks for.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Sirvetu");
    // A game in full screen stays there when the player looks elsewhere.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Wayland's client library complains on standard error when it finds no
    // compositor, on its way to the X server.
    int status = 0;
    withErrorsSilenced([&status] { status = SDL_Init(SDL_INIT_VIDEO); });
    if (status != 0) {
        error = std::string("no display: ") + SDL_GetError() + "; use --headless for scripted runs";
        noDisplay = true;
        return false;
    }
    // A driver named in SDL_VIDEODRIVER is the user's own choice, seen or not.
    if (!isSet(SDL_GetHint(SDL_HINT_VIDEODRIVER)) && invisibleVideoDriver(SDL_GetCurrentVideoDriver())) {
        error = "no display: " + noDisplayReason() + "; use --headless for scripted runs";
        noDisplay = true;
        return false;
    }
    counterStart = SDL_GetPerformanceCounter();
    counterFrequency = std::max<uint64_t>(1, SDL_GetPerformanceFrequency());

    wantedScale = options.scale;
    windowScale = options.scale;
    wholeScale = options.wholeScale;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.window) {
        // The borders are known only once the window shows; startSettling
        // takes them into account then.
        int scale = fittingScale(0, 0, 0, 0);
        askedW = screenWidth * scale;
        askedH = screenHeight * scale;
        windowScale = scale;
        window = SDL_CreateWindow("Sirvetu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  screenWidth * scale, screenHeight * scale, flags);
    } else {
        // Without a window manager nobody makes a full-screen window as large
        // as the screen, so it is made that large to begin with.
        SDL_Rect desktop{0, 0, screenWidth, screenHeight};
        if (SDL_GetDisplayBounds(0, &desktop) != 0) desktop = {0, 0, screenWidth, screenHeight};
        window = SDL_CreateWindow("Sirvetu", desktop.x, desktop.y, desktop.w, desktop.h,
                                  flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (!window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, screenWidth / 2, screenHeight / 2);
    setWindowIcon(window);
    if (!createRenderer(error) || !createTextures(error)) return false;
    // Once the textures' format is known.
    fitScale();
    SDL_ShowCursor(SDL_DISABLE);
    if (!options.mute) sound = std::make_unique<SoundDevice>([this] { return now(); });
    return true;
}

bool SdlBackend::createRenderer(std::string& error) {
    // SDL_RENDER_DRIVER in the environment picks the renderer outright.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool choose = !asked || !*asked;
    if (choose && !noRenderNode()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && softwareGl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!renderer && (choose || SDL_strcasecmp(asked, "software") == 0)) {
        // SDL would put the software renderer's picture through a GL texture
        // of its own, which again is Mesa's rasteriser; draw to the X server
        // directly instead.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        error = std::string("SDL renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer, screenWidth, screenHeight);
    return true;
}

// The largest whole scale, up to the player's, at which the window and its
// borders fit the part of the screen that panels and docks leave free.
int SdlBackend::fittingScale(int top, int left, int bottom, int right) {
    int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_Rect usable{0, 0, screenWidth, screenHeight};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, screenWidth, screenHeight};
    int scale = std::min((usable.w - left - right) / screenWidth, (usable.h - top - bottom) / screenHeight);
    if (wantedScale > 0) scale = std::min(scale, wantedScale);
    return std::clamp(scale, 1, 16);
}

// Sizes the window for the borders given and centres it, frame and all, in
// the usable part of the screen.
void SdlBackend::fitWindow(int top, int left, int bottom, int right) {
    int scale = fittingScale(top, left, bottom, right);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    askedW = screenWidth * scale;
    askedH = screenHeight * scale;
    if (w == askedW && h == askedH) return;
    SDL_SetWindowSize(window, screenWidth * scale, screenHeight * scale);
    SDL_Rect usable{0, 0, screenWidth * scale, screenHeight * scale};
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable);
    int framedW = screenWidth * scale + left + right, framedH = screenHeight * scale + top + bottom;
    SDL_SetWindowPosition(window, usable.x + std::max(0, (usable.w - framedW) / 2) + left,
                          usable.y + std::max(0, (usable.h - framedH) / 2) + top);
    exposed = true;
}

// A window manager puts its frame round a window a moment after it shows, and
// only then are the borders known; without one they stay at nothing. So the
// window is fitted again when they come, or once a second has gone by.
void SdlBackend::settleWindow() {
    if (settleUntil == 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    bool known = SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
                 top + left + bottom + right > 0;
    if (!known && now() < settleUntil) return;
    settleUntil = 0;
    if (!known) top = left = bottom = right = 0;
    fitWindow(top, left, bottom, right);
    int scale = fittingScale(top, left, bottom, right);
    windowScale = scale;
    if (followWindow) rememberWindowMode(false, scale);
    if (wantedScale > scale && !scaleTold) {
        writeErrorLine("sirvetu: a window at --scale " + std::to_string(wantedScale) +
                       " does not fit the screen; using --scale " + std::to_string(scale));
        scaleTold = true;
    }
}

void SdlBackend::startSettling() {
    settleUntil = now() + 1000000;
    settleWindow();
}

// While the window settles, its sizes are the game's own doing. After that a
// size the game did not ask for is the player's, and the window keeps it.
void SdlBackend::windowResized(int w, int h) {
    if (settleUntil != 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
    if (w != askedW || h != askedH) followWindow = true;
    if (!followWindow) return;
    windowScale = std::max(1, std::min(w / screenWidth, h / screenHeight));
    wantedScale = windowScale;
    rememberWindowMode(false, windowScale);
}

// Whole steps where one nearly fills the room, else the room filled by the
// smooth step over a whole enlargement; a room smaller than the screen
// shrinks the picture rather than cut it off.
void SdlBackend::fitScale() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
    const PictureFit fit = pictureFit(w, h, wholeScale);
    SDL_RenderSetIntegerScale(renderer, fit.whole ? SDL_TRUE : SDL_FALSE);
    const int factor = fit.whole ? 0 : sharpPrescale(fit.scale);
    if (factor == sharpFactor) return;
    if (sharp) SDL_DestroyTexture(sharp);
    sharp = nullptr;
    sharpFactor = 0;
    if (factor > 0) {
        sharp = SDL_CreateTexture(renderer, screenFormat, SDL_TEXTUREACCESS_STREAMING, screenWidth * factor,
                                  screenHeight * factor);
        // Without it the frame is shown at the renderer's own scale.
        if (sharp && SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear) == 0) {
            sharpFactor = factor;
        } else if (sharp) {
            SDL_DestroyTexture(sharp);
            sharp = nullptr;
        }
    }
    // The texture now shown holds no frame yet.
    shownGeneration = latest.generation - 1;
    exposed = true;
}

bool SdlBackend::createTextures(std::string& error) {
    // The window's own format saves a conversion on every frame.
    screenFormat = SDL_PIXELFORMAT_RGB888;
    Uint32 windowFormat = SDL_GetWindowPixelFormat(window);
    if (windowFormat != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(windowFormat) &&
        SDL_BYTESPERPIXEL(windowFormat) == 4 && !SDL_ISPIXELFORMAT_ALPHA(windowFormat)) {
        screenFormat = windowFormat;
    }
    screen =
        SDL_CreateTexture(renderer, screenFormat, SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    if (!screen) {
        error = std::string("SDL texture: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);

    cursor = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, cursorWidth,
                               cursorHeight);
    if (!cursor) {
        error = std::string("SDL texture: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureBlendMode(cursor, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(cursor, SDL_ScaleModeNearest);
    return true;
}

uint64_t SdlBackend::now() {
    uint64_t ticks = SDL_GetPerformanceCounter() - counterStart;
    return ticks / counterFrequency * 1000000 + ticks % counterFrequency * 1000000 / counterFrequency;
}

void SdlBackend::sleep(unsigned milliseconds) {
    uint64_t end = now() + static_cast<uint64_t>(milliseconds) * 1000;
    for (;;) {
        pumpEvents();
        presentIfDue(false);
        uint64_t t = now();
        if (t >= end) return;
        uint64_t left = end - t;
        // Short waits, as of a 1 ms tone, are kept precise; long ones sleep
        // on the event queue, waking for a frame that is due.
        if (left >= 2000) {
            uint64_t wake = t + left / 1000 * 1000;
            if (uint64_t due = frameDue()) wake = std::min(wake, due);
            if (settleUntil) wake = std::min(wake, settleUntil);
            waitForEvents(wake);
        } else if (left >= 200) {
            SDL_Delay(1);
        }
    }
}

void SdlBackend::poll(PollKind kind, bool keyBufferEmpty) {
    pacing.pollBegins(kind);
    bool inputNow = pumpEvents();
    presentIfDue(false);
    // The game reads the mouse state as soon as this returns.
    if (kind == PollKind::mouse) clicks.gameReadMouse();
    const uint64_t t = now();
    const bool inputWaiting = inputNow || clicks.due() || (kind == PollKind::keyboard && !keyBufferEmpty);
    const uint64_t wake =
        pacing.wakeAt(kind, t, inputWaiting, clicks.buttons() != 0, frameDue(), settleUntil);
    if (wake > t && waitForEvents(wake)) inputNow = true;
    pacing.pollEnds(kind, now(), inputNow, inputWaiting);
}

void SdlBackend::clockQuietFor(unsigned hundredths) {
    pacing.clockQuietFor(hundredths);
}

bool SdlBackend::waitForEvents(uint64_t until) {
    uint64_t t = now();
    if (until <= t) return false;
    // Whole milliseconds, rounded up, so that the moment waited for has come.
    auto ms = static_cast<int>(std::min<uint64_t>((until - t + 999) / 1000, 1000));
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, ms)) return false;
    pacing.inputCame();
    handle(event);
    pumpEvents();
    return true;
}

// When a changed picture may be shown; 0 when there is none.
uint64_t SdlBackend::frameDue() {
    if (!latest.graphics || !changed() || nothingToShowYet()) return 0;
    return presentedOnce ? lastPresent + frameMicros : now();
}

void SdlBackend::toneOn(unsigned hertz) {
    if (sound) sound->change(hertz);
}

void SdlBackend::toneOff() {
    if (sound) sound->change(0);
}

void SdlBackend::show(const Screen& given) {
    latest = given;
}

void SdlBackend::caption(const std::string& text) {
    SDL_SetWindowTitle(window, text.empty() ? "Sirvetu" : ("Sirvetu - " + text).c_str());
}

// No events are taken here: this runs while the program ends, where a
// second close of the window must not throw again.
void SdlBackend::flush() {
    presentIfDue(true);
}

bool SdlBackend::pumpEvents() {
    bool any = clicks.release();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        any = true;
        handle(event);
    }
    settleWindow();
    if (any) pacing.inputCame();
    return any;
}

void SdlBackend::mouseEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        clicks.reading(event.motion.x, event.motion.y, clicks.buttons());
        return;
    }
    const uint16_t bit = buttonBit(event.button.button);
    const uint16_t down = event.type == SDL_MOUSEBUTTONDOWN ? static_cast<uint16_t>(clicks.buttons() | bit)
                                                            : static_cast<uint16_t>(clicks.buttons() & ~bit);
    clicks.reading(event.button.x, event.button.y, down);
}

void SdlBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramExit{0};
        case SDL_KEYDOWN:
            keyDown(event.key);
            break;
        case SDL_TEXTINPUT:
            typed(event.text.text);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseEvent(event);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                fitScale();
                windowResized(event.window.data1, event.window.data2);
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                exposed = true;
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Buttons let go outside the window never come back up.
                clicks.letGo();
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            exposed = true;
            shownGeneration = latest.generation - 1;
            break;
        default:
            break;
    }
}

void SdlBackend::keyDown(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    Uint16 mod = key.keysym.mod;
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!key.repeat) toggleFullScreen();
        return;
    }
    if (code == SDLK_F12) {
        // With Shift, a mark in the recording instead of a screenshot.
        if (!key.repeat && (mod & KMOD_SHIFT))
            input.mark();
        else if (!key.repeat)
            screenshot();
        return;
    }
    switch (code) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            input.key(13);
            return;
        case SDLK_ESCAPE:
            input.key(27);
            return;
        case SDLK_BACKSPACE:
            input.key(8);
            return;
        case SDLK_TAB:
            if (mod & KMOD_SHIFT) {
                input.extendedKey(15);
            } else {
                input.key(9);
            }
            return;
        default:
            break;
    }
    if (uint8_t scan = extendedScanCode(code, (mod & KMOD_NUM) != 0)) {
        input.extendedKey(scan);
        return;
    }
    // Ctrl with a letter gives its control code, as on the PC; the host
    // sends no text for it.
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && code >= SDLK_a && code <= SDLK_z) {
        input.key(static_cast<uint8_t>(code - SDLK_a + 1));
    }
    // Everything else arrives as text, in the host's keyboard layout.
}

void SdlBackend::typed(const char* utf8) {
    const std::string text(utf8);
    for (size_t at = 0; at < text.size();) input.typed(nextCodePoint(text, at));
}

void SdlBackend::toggleFullScreen() {
    exposed = true;
    followWindow = true;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        fitWindow(0, 0, 0, 0);
        // The settings are written once the window has its borders.
        startSettling();
        return;
    }
    // A window still settling would fit itself and be remembered after the
    // full screen has come.
    settleUntil = 0;
    rememberWindowMode(true, windowScale);
    // As at the start: no window manager may be there to make it cover the
    // screen.
    SDL_Rect desktop{0, 0, screenWidth, screenHeight};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &desktop) == 0) {
        SDL_SetWindowPosition(window, desktop.x, desktop.y);
        SDL_SetWindowSize(window, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlBackend::screenshot() {
    if (!latest.graphics) return;
    std::error_code ec;
    std::filesystem::create_directories(hostPath(saveDir), ec);
    std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localTime(t, local)) local = std::tm{};
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = hostName(hostPath(saveDir) / (std::string("sirvetu-") + stamp));
    const std::vector<uint8_t> png = encodePng(screenWidth, screenHeight, screenRgb(latest));
    // A new name each time: whatever stands under one, a link or a file, is
    // left as it is.
    FileStatus status;
    std::string path = base + ".png";
    for (int n = 2; n <= 100; ++n) {
        if (createNewFile(path, png, status) || status.fault != FileFault::taken) break;
        path = base + "-" + std::to_string(n) + ".png";
    }
    if (status.fault == FileFault::none) {
        writeErrorLine("sirvetu: screenshot kept in " + path);
        input.pictureKept();
        return;
    }
    writeErrorLine("sirvetu: screenshot not written to " + path + ": " + status.reason);
}

bool SdlBackend::changed() {
    if (exposed || latest.generation != shownGeneration) return true;
    if (std::memcmp(latest.colours, shownPalette, sizeof shownPalette) != 0) return true;
    bool visible = latest.cursorVisible;
    if (visible != shownCursor) return true;
    return visible && (cursorAtX() != shownX || cursorAtY() != shownY);
}

// Benchmarks time the start from outside; the window appearing is seen there
// only coarsely, so the moment of the first present is told on request.
void stampFirstFrame() {
    if (!isSet(std::getenv("SIRVETU_STAMP_FIRST_FRAME"))) return;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    writeErrorLine("sirvetu: first frame presented at " +
                   std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) +
                   " ns since the epoch");
}

// Whether every pixel shows black, as the screen does before the title comes
// up from its dark palette.
bool allBlack(const Screen& screen) {
    bool black[16];
    for (int i = 0; i < 16; ++i)
        black[i] = screen.colours[i][0] == 0 && screen.colours[i][1] == 0 && screen.colours[i][2] == 0;
    const uint8_t* pixels = screen.pixels;
    for (int i = 0; i < screenWidth * screenHeight; ++i)
        if (!black[pixels[i] & 15]) return false;
    return true;
}

// The window shows with its first picture that has anything to see: a black
// one first would hold the title back by a frame.
bool SdlBackend::nothingToShowYet() {
    if (presentedOnce) return false;
    if (latest.generation == blackGeneration &&
        std::memcmp(latest.colours, blackColours, sizeof blackColours) == 0)
        return true;
    if (!allBlack(latest)) return false;
    blackGeneration = latest.generation;
    std::memcpy(blackColours, latest.colours, sizeof blackColours);
    return true;
}

bool SdlBackend::presentIfDue(bool force) {
    // Before the graphics mode starts the PC shows its text screen; the
    // window waits for the first picture.
    if (!latest.graphics) return false;
    uint64_t t = now();
    if (!force && presentedOnce && t - lastPresent < frameMicros) return false;
    if (!changed()) return false;
    if (!force && nothingToShowYet()) return false;
    present();
    lastPresent = t;
    presentedOnce = true;
    return true;
}

// The cursor's image comes with the screen; it is put into the texture
// whenever the PC hands over another.
void SdlBackend::drawCursorImage() {
    if (latest.cursorShape == cursorDrawn || !latest.cursorShape) return;
    uint32_t pixels[cursorHeight][cursorWidth];
    for (int y = 0; y < cursorHeight; ++y) {
        for (int x = 0; x < cursorWidth; ++x) {
            char c = latest.cursorShape[y][x];
            pixels[y][x] = c == '#' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0u;
        }
    }
    SDL_UpdateTexture(cursor, nullptr, pixels, cursorWidth * static_cast<int>(sizeof(uint32_t)));
    cursorDrawn = latest.cursorShape;
}

// The frame through the palette into the texture that is shown, each pixel
// sharpFactor times over in both directions when that is the sharp one.
void SdlBackend::fillScreenTexture(const uint32_t (&colours)[16]) {
    const int factor = sharp ? sharpFactor : 1;
    SDL_Texture* texture = sharp ? sharp : screen;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    const uint8_t* source = latest.pixels;
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* from = source + y * screenWidth;
        auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * factor * pitch);
        for (int x = 0; x < screenWidth; ++x) {
            const uint32_t colour = colours[from[x] & 15];
            for (int i = 0; i < factor; ++i) first[x * factor + i] = colour;
        }
        for (int i = 1; i < factor; ++i)
            std::memcpy(static_cast<uint8_t*>(pixels) + (y * factor + i) * pitch, first,
                        sizeof(uint32_t) * screenWidth * factor);
    }
    SDL_UnlockTexture(texture);
}

void SdlBackend::present() {
    const uint8_t(&palette)[16][3] = latest.colours;
    uint32_t generation = latest.generation;
    if (generation != shownGeneration || std::memcmp(palette, shownPalette, sizeof palette) != 0) {
        SDL_PixelFormat* format = SDL_AllocFormat(screenFormat);
        uint32_t colours[16];
        for (int i = 0; i < 16; ++i) {
            colours[i] = format ? SDL_MapRGB(format, palette[i][0], palette[i][1], palette[i][2]) : 0;
        }
        if (format) SDL_FreeFormat(format);
        fillScreenTexture(colours);
        shownGeneration = generation;
        std::memcpy(shownPalette, palette, sizeof palette);
    }
    if (!shown) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        shown = true;
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) startSettling();
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, sharp ? sharp : screen, nullptr, nullptr);
    // The pointer's own place: it moves during a sleep too, while the screen
    // the PC handed over stays as it was.
    shownCursor = latest.cursorVisible;
    shownX = cursorAtX();
    shownY = cursorAtY();
    if (shownCursor) {
        drawCursorImage();
        SDL_Rect at{shownX, shownY, cursorWidth, cursorHeight};
        SDL_RenderCopy(renderer, cursor, nullptr, &at);
    }
    SDL_RenderPresent(renderer);
    if (!presentedOnce) stampFirstFrame();
    exposed = false;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options, const BackendServices& services,
                                        std::string& error, int& exitCode) {
    auto backend = std::make_unique<SdlBackend>(services.input);
    if (!backend->start(options, error)) {
        // Having no display is not a bad command line, and scripts tell the
        // two apart by the code.
        exitCode = backend->noDisplay ? 1 : 2;
        return nullptr;
    }
    return backend;
}

void showSdlErrorBox(const std::string& title, const std::string& text) {
    // As when the game starts: the display libraries' complaints of their own
    // (no Wayland compositor, no display at all) stay off the error stream,
    // which has told the player already where anyone reads it.
    withErrorsSilenced(
        [&] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr); });
    SDL_Quit();
}
