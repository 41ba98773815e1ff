// Compares the ways SDL2 can put the 640x430 picture into a window, outside
// the program, so every way is measured on the same footing:
//
//   surface      the window surface, blitted (and scaled) by SDL's software
//                blitter and sent with SDL_UpdateWindowSurface;
//   software     SDL's software renderer, with a streaming texture;
//   opengl, opengles2
//                SDL's GPU renderers (under Xvfb: Mesa's llvmpipe), with a
//                streaming texture.
//
// Whether SDL backs the window surface with a GPU texture is SDL's own choice
// (SDL_FRAMEBUFFER_ACCELERATION); the caller sets that in the environment.
//
//   locus_sdl_present_probe MODE SCALE FRAMES LAUNCHED_NS
//
// It opens a window, then presents FRAMES frames at 60 per second, each with a
// changed picture (a moving bar, as an animation changes a little of the
// picture), and prints "name value unit" lines: the time from LAUNCHED_NS
// (CLOCK_REALTIME when the caller started it) to the first frame shown, the
// CPU time per frame, the CPU share of one core, and the peak resident memory.

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int PictureWidthPx = 640;
constexpr int PictureHeightPx = 430;
constexpr double FrameSeconds = 1.0 / 60.0;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto const seconds = [](timeval const& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

void print_figure(std::string const& name, double value, std::string const& unit) {
    std::printf("%s %.3f %s\n", name.c_str(), value, unit.c_str());
}

// One way of showing the picture.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void show(std::vector<std::uint32_t>& pixels) = 0;
};

class SurfacePresenter final : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : m_window(window) {}

    void show(std::vector<std::uint32_t>& pixels) override {
        auto* target = SDL_GetWindowSurface(m_window);
        if (target == nullptr) {
            throw std::runtime_error(SDL_GetError());
        }
        // The picture's pixels are wrapped, not copied.
        auto* source =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), PictureWidthPx, PictureHeightPx, 32,
                                               PictureWidthPx * 4, SDL_PIXELFORMAT_RGB888);
        SDL_Rect whole{0, 0, target->w, target->h};
        if (target->w == PictureWidthPx && target->h == PictureHeightPx) {
            SDL_BlitSurface(source, nullptr, target, nullptr);
        } else {
            SDL_BlitScaled(source, nullptr, target, &whole);
        }
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(m_window);
    }

private:
    SDL_Window* m_window;
};

class RendererPresenter final : public Presenter {
public:
    explicit RendererPresenter(SDL_Window* window) {
        m_renderer = SDL_CreateRenderer(window, -1, 0);
        if (m_renderer == nullptr) {
            throw std::runtime_error(SDL_GetError());
        }
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, PictureWidthPx, PictureHeightPx);
        if (m_texture == nullptr) {
            throw std::runtime_error(SDL_GetError());
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(m_renderer, &info);
        m_name = info.name;
    }
    ~RendererPresenter() override {
        SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }
    RendererPresenter(RendererPresenter const&) = delete;
    RendererPresenter& operator=(RendererPresenter const&) = delete;

    void show(std::vector<std::uint32_t>& pixels) override {
        SDL_UpdateTexture(m_texture, nullptr, pixels.data(), PictureWidthPx * 4);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    std::string const& name() const { return m_name; }

private:
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    std::string m_name;
};

int run(std::string const& mode, int scale, int frames, long long launched_ns) {
    if (mode != "surface") {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, mode.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(SDL_GetError());
    }
    auto* window =
        SDL_CreateWindow("present probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         PictureWidthPx * scale, PictureHeightPx * scale, SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        throw std::runtime_error(SDL_GetError());
    }
    std::unique_ptr<Presenter> presenter;
    if (mode == "surface") {
        presenter = std::make_unique<SurfacePresenter>(window);
    } else {
        auto renderer = std::make_unique<RendererPresenter>(window);
        if (renderer->name() != mode) {
            throw std::runtime_error("SDL gave the " + renderer->name() + " renderer instead");
        }
        presenter = std::move(renderer);
    }

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(PictureWidthPx) * PictureHeightPx,
                                      0);
    presenter->show(pixels);
    SDL_ShowWindow(window);
    presenter->show(pixels);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    auto const shown_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    print_figure("start_to_first_frame", static_cast<double>(shown_ns - launched_ns) / 1e6, "ms");

    auto const cpu_before = cpu_seconds();
    auto const started = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // A bar moves down the picture, as an animation changes a part of it.
        auto const row = frame % PictureHeightPx;
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * PictureWidthPx,
                    PictureWidthPx, 0xFFFFFFu * static_cast<std::uint32_t>(frame % 2));
        presenter->show(pixels);
        while (SDL_PollEvent(&event) != 0) {
        }
        std::this_thread::sleep_until(started +
                                      std::chrono::duration<double>(FrameSeconds * (frame + 1)));
    }
    auto const cpu_used = cpu_seconds() - cpu_before;
    auto const wall_used =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    print_figure("cpu_per_frame", 1000 * cpu_used / frames, "ms");
    print_figure("cpu_at_60_frames_per_second", 100 * cpu_used / wall_used, "%");
    print_figure("peak_rss", peak_resident_mb(), "MB");
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: locus_sdl_present_probe surface|software|opengl|opengles2 "
                     "SCALE FRAMES LAUNCHED_NS\n");
        return 2;
    }
    try {
        return run(argv[1], std::max(1, std::stoi(argv[2])), std::max(1, std::stoi(argv[3])),
                   std::stoll(argv[4]));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "locus_sdl_present_probe: %s\n", error.what());
        return 1;
    }
}
