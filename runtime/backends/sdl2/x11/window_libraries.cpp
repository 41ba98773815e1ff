// The window's libraries, loaded when a window opens. Each function the
// window takes from them is defined here as a jump through a slot of its
// own: `jmp *slot(%rip)`. A slot starts at its function's first-call stub,
// which keeps the argument registers, loads both libraries and fills every
// slot (load_window_libraries), and jumps on through the slot it came from;
// every later call is the one indirect jump a call through the dynamic
// linker's PLT costs. The jumps keep the arguments and the stack as they
// were, so they serve every signature, variadic ones included.
//
// The lists below are every SDL and Xlib function that the window calls: a
// call to one not listed is an undefined reference when the program links.

#include "x11/window_libraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <mutex>

#define LOCUS_SDL_FUNCTIONS(F)            \
    F(SDL_CloseAudioDevice)               \
    F(SDL_CreateRGBSurfaceWithFormatFrom) \
    F(SDL_CreateRenderer)                 \
    F(SDL_CreateTexture)                  \
    F(SDL_CreateWindow)                   \
    F(SDL_Delay)                          \
    F(SDL_DestroyRenderer)                \
    F(SDL_DestroyTexture)                 \
    F(SDL_DestroyWindow)                  \
    F(SDL_EventState)                     \
    F(SDL_FlushEvents)                    \
    F(SDL_FreeSurface)                    \
    F(SDL_GetCurrentVideoDriver)          \
    F(SDL_GetDisplayBounds)               \
    F(SDL_GetDisplayUsableBounds)         \
    F(SDL_GetError)                       \
    F(SDL_GetHint)                        \
    F(SDL_GetNumVideoDisplays)            \
    F(SDL_GetQueuedAudioSize)             \
    F(SDL_GetRendererOutputSize)          \
    F(SDL_GetWindowDisplayIndex)          \
    F(SDL_GetWindowID)                    \
    F(SDL_GetWindowPosition)              \
    F(SDL_GetWindowSize)                  \
    F(SDL_GetWindowWMInfo)                \
    F(SDL_InitSubSystem)                  \
    F(SDL_LockTexture)                    \
    F(SDL_OpenAudioDevice)                \
    F(SDL_PauseAudioDevice)               \
    F(SDL_PollEvent)                      \
    F(SDL_PumpEvents)                     \
    F(SDL_PushEvent)                      \
    F(SDL_QueueAudio)                     \
    F(SDL_Quit)                           \
    F(SDL_QuitSubSystem)                  \
    F(SDL_RaiseWindow)                    \
    F(SDL_RenderClear)                    \
    F(SDL_RenderCopy)                     \
    F(SDL_RenderPresent)                  \
    F(SDL_SetHint)                        \
    F(SDL_SetHintWithPriority)            \
    F(SDL_SetRenderDrawColor)             \
    F(SDL_SetTextureScaleMode)            \
    F(SDL_SetWindowFullscreen)            \
    F(SDL_SetWindowIcon)                  \
    F(SDL_SetWindowMaximumSize)           \
    F(SDL_SetWindowMinimumSize)           \
    F(SDL_SetWindowModalFor)              \
    F(SDL_SetWindowTitle)                 \
    F(SDL_ShowCursor)                     \
    F(SDL_ShowSimpleMessageBox)           \
    F(SDL_ShowWindow)                     \
    F(SDL_StartTextInput)                 \
    F(SDL_UnlockTexture)                  \
    F(SDL_UpdateTexture)                  \
    F(SDL_WaitEvent)                      \
    F(SDL_WaitEventTimeout)               \
    F(SDL_strcasecmp)                     \
    F(SDL_strncasecmp)

#define LOCUS_XLIB_FUNCTIONS(F) \
    F(XChangeProperty)          \
    F(XFlush)                   \
    F(XGetWindowAttributes)     \
    F(XInternAtom)              \
    F(XMapRaised)               \
    F(XSetErrorHandler)         \
    F(XSetIOErrorHandler)

// The trampoline, the slot and the first-call stub of one function. The
// symbols are hidden: they serve this program's own calls, and a library
// that has its own copy of a function keeps calling that one.
// clang-format off
#define LOCUS_TRAMPOLINE(name)                                  \
    asm(".pushsection .data.rel.local,\"aw\",@progbits\n"      \
        ".p2align 3\n"                                          \
        ".globl locus_slot_" #name "\n"                         \
        ".hidden locus_slot_" #name "\n"                        \
        "locus_slot_" #name ":\n"                               \
        "    .quad locus_stub_" #name "\n"                      \
        ".popsection\n"                                         \
        ".pushsection .text\n"                                  \
        ".globl " #name "\n"                                    \
        ".hidden " #name "\n"                                   \
        ".type " #name ",@function\n"                           \
        #name ":\n"                                             \
        "    jmp *locus_slot_" #name "(%rip)\n"                 \
        ".size " #name ",.-" #name "\n"                         \
        "locus_stub_" #name ":\n"                               \
        "    leaq locus_slot_" #name "(%rip), %r11\n"           \
        "    jmp locus_window_libraries_first_call\n"           \
        ".popsection\n");
// clang-format on

LOCUS_SDL_FUNCTIONS(LOCUS_TRAMPOLINE)
LOCUS_XLIB_FUNCTIONS(LOCUS_TRAMPOLINE)

// The first call through any slot, with the slot's address in r11. It is
// entered by a jump from the function's trampoline, so the stack is as the
// caller left it (8 bytes past a 16-byte boundary). It keeps the registers
// that carry arguments (rdi, rsi, rdx, rcx, r8, r9, the vector count in al,
// xmm0-7) and r11, loads the libraries, and jumps through the now filled
// slot with everything as the caller set it.
asm(".pushsection .text\n"
    ".type locus_window_libraries_first_call,@function\n"
    "locus_window_libraries_first_call:\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    pushq %r11\n"
    "    subq $136, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    call locus_window_libraries_load_or_end\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $136, %rsp\n"
    "    popq %r11\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    jmp *(%r11)\n"
    ".size locus_window_libraries_first_call,.-locus_window_libraries_first_call\n"
    ".popsection\n");

#define LOCUS_DECLARE_SLOT(name) extern "C" void* locus_slot_##name;
LOCUS_SDL_FUNCTIONS(LOCUS_DECLARE_SLOT)
LOCUS_XLIB_FUNCTIONS(LOCUS_DECLARE_SLOT)

namespace runtime::sdl2 {
namespace {

// The libraries by the names their packages install them under (their
// sonames), which stay the same as long as their interfaces do.
constexpr char const* SdlLibrary = "libSDL2-2.0.so.0";
constexpr char const* XlibLibrary = "libX11.so.6";

struct Slot {
    char const* name;
    void** slot;
};

#define LOCUS_SLOT_ENTRY(name) Slot{#name, &locus_slot_##name},
constexpr std::array SdlSlots{LOCUS_SDL_FUNCTIONS(LOCUS_SLOT_ENTRY)};
constexpr std::array XlibSlots{LOCUS_XLIB_FUNCTIONS(LOCUS_SLOT_ENTRY)};

struct Loading {
    std::once_flag once;
    bool loaded = false;
    std::string error;
};
Loading loading;

std::string dl_error() {
    char const* const reason = dlerror();
    return reason != nullptr ? reason : "unknown error";
}

// Finds every function of one library before any slot changes, so that a
// library that lacks one leaves every slot at its stub.
template <std::size_t Count>
bool resolve(char const* library, std::array<Slot, Count> const& slots,
             std::array<void*, Count>& found, std::string& error) {
    void* const handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = dl_error();
        return false;
    }
    for (std::size_t i = 0; i < Count; ++i) {
        dlerror();
        found[i] = dlsym(handle, slots[i].name);
        if (found[i] == nullptr) {
            error = std::string(library) + " has no " + slots[i].name;
            return false;
        }
    }
    return true;
}

void load() {
    std::array<void*, SdlSlots.size()> sdl{};
    std::array<void*, XlibSlots.size()> xlib{};
    if (!resolve(SdlLibrary, SdlSlots, sdl, loading.error) ||
        !resolve(XlibLibrary, XlibSlots, xlib, loading.error)) {
        return;
    }
    for (std::size_t i = 0; i < sdl.size(); ++i) {
        *SdlSlots[i].slot = sdl[i];
    }
    for (std::size_t i = 0; i < xlib.size(); ++i) {
        *XlibSlots[i].slot = xlib[i];
    }
    loading.loaded = true;
}

}  // namespace

bool load_window_libraries(std::string& error) {
    std::call_once(loading.once, load);
    if (!loading.loaded) {
        error = loading.error;
    }
    return loading.loaded;
}

}  // namespace runtime::sdl2

// Called by the first call through a slot. Without the libraries no call
// can go on, so it ends the process as a window that cannot open ends it;
// nothing may unwind through the first-call stub, which has no unwind
// information.
extern "C" [[gnu::visibility("hidden"), gnu::used]] void
locus_window_libraries_load_or_end() noexcept {
    std::string error;
    if (runtime::sdl2::load_window_libraries(error)) {
        return;
    }
    std::string const message = "locus: cannot load the window's libraries: " + error + '\n';
    [[maybe_unused]] auto const written = write(STDERR_FILENO, message.data(), message.size());
    _exit(1);
}
