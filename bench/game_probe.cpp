// game_probe.cpp -- the real program (main's three steps, the SDL backend,
// StartUp) with SDL, GL, libpng, vorbisfile and the sleep calls wrapped at
// link time, to time its start-up step by step and its presented frames.
//
//   game_probe startup OUT.json      start-up to the first game frame, then exit
//   game_probe frames N OUT.json     the intervals of N presented game frames
//
// The probe starts itself again so that the exec and the dynamic loading are
// timed too. Needs an X server (DISPLAY).
#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/startup.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "timed_launch.h"

namespace {

using timed_launch::Busy;
using timed_launch::Mark;  // what one wrapped call marks when it returns
using timed_launch::Now;
// The whole process's processor time, the driver's rasteriser threads included.
std::int64_t ProcessBusy() { return timed_launch::Read(CLOCK_PROCESS_CPUTIME_ID); }

enum class Mode { kStartup, kFrames };

struct Probe {
  Mode mode = Mode::kStartup;
  int frames_wanted = 0;
  std::string out_path;
  timed_launch::Launch launch;
  long main_thread = 0;
  std::vector<Mark> marks;
  std::int64_t slept = 0;
  bool in_delay = false;
  bool pictures_seen = false;
  bool game_started = false;
  std::vector<std::int64_t> frame_times;
  std::vector<std::int64_t> frame_busy;   // the main thread's processor time at each
  std::vector<std::int64_t> frame_process_busy;  // the process's
  std::vector<std::int64_t> frame_slept;  // ns slept since the frame before
};

Probe& P() {
  static Probe probe;
  return probe;
}

bool OnMainThread() { return syscall(SYS_gettid) == P().main_thread; }

void AddMark(const std::string& step) {
  Probe& p = P();
  if (p.main_thread == 0 || !OnMainThread() || p.game_started) return;
  p.marks.push_back(Mark{step, Now(), Busy(), p.slept});
  p.slept = 0;
}

template <typename F>
F Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "game_probe: no %s to wrap\n", name);
    std::_Exit(2);
  }
  return reinterpret_cast<F>(symbol);
}

void WriteStartup(std::FILE* out) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  timed_launch::WriteMarks(out, P().launch, P().marks, usage.ru_maxrss);
}

void WriteSeries(std::FILE* out, const char* name, const std::vector<std::int64_t>& values,
                 bool differences, bool last) {
  std::fprintf(out, "  \"%s\": [", name);
  for (std::size_t i = 1; i < values.size(); ++i) {
    const std::int64_t value = differences ? values[i] - values[i - 1] : values[i];
    std::fprintf(out, "%s%.4f", i > 1 ? ", " : "", static_cast<double>(value) / 1e6);
  }
  std::fprintf(out, "]%s\n", last ? "" : ",");
}

// Each frame's interval, the main thread's and the process's busy time in
// it, and the main thread's sleep.
void WriteFrames(std::FILE* out) {
  const Probe& p = P();
  std::fprintf(out, "{\n");
  WriteSeries(out, "frame_intervals_ms", p.frame_times, true, false);
  WriteSeries(out, "main_thread_busy_ms", p.frame_busy, true, false);
  WriteSeries(out, "process_busy_ms", p.frame_process_busy, true, false);
  WriteSeries(out, "slept_ms", p.frame_slept, false, true);
  std::fprintf(out, "}\n");
}

[[noreturn]] void Finish() {
  const Probe& p = P();
  std::FILE* out = std::fopen(p.out_path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "game_probe: cannot write %s\n", p.out_path.c_str());
    std::_Exit(1);
  }
  if (p.mode == Mode::kStartup) {
    WriteStartup(out);
  } else {
    WriteFrames(out);
  }
  std::fclose(out);
  std::_Exit(0);
}

// A swap after a picture was loaded shows a game frame.
void AfterSwap() {
  Probe& p = P();
  if (!OnMainThread()) return;
  if (!p.game_started) {
    if (!p.pictures_seen) {
      AddMark("swap");
      return;
    }
    AddMark("first game frame");
    p.game_started = true;
    if (p.mode == Mode::kStartup) Finish();
  }
  p.frame_times.push_back(Now());
  p.frame_busy.push_back(Busy());
  p.frame_process_busy.push_back(ProcessBusy());
  p.frame_slept.push_back(p.slept);
  p.slept = 0;
  if (static_cast<int>(p.frame_times.size()) > p.frames_wanted) Finish();
}

void SleptFor(std::int64_t ns) {
  Probe& p = P();
  if (p.main_thread != 0 && OnMainThread() && !p.in_delay) p.slept += ns;
}

// TUMBLEX_PROBE_WITHOUT names steps to leave out, to measure what they cost:
// "automipmap" (the driver's mipmap generation at texture upload),
// "audioquit" (shutting the audio system after no device opened),
// "bigatlas" (below), "shader" (the renderer's GLSL program: without
// glCreateShader it draws with GL's fixed functions).
bool LeftOut(const char* step) {
  const char* list = std::getenv("TUMBLEX_PROBE_WITHOUT");
  return list != nullptr && std::strstr(list, step) != nullptr;
}

// The renderer reaches its shader calls through SDL_GL_GetProcAddress.
using LinkProgramCall = void(APIENTRY*)(GLuint);
LinkProgramCall real_link_program = nullptr;

void APIENTRY LinkProgramMarked(GLuint program) {
  real_link_program(program);
  AddMark("shader compile and link");
}

int Usage() {
  std::fprintf(stderr, "usage: game_probe startup OUT.json | game_probe frames N OUT.json\n");
  return 2;
}

}  // namespace

// --- the wrapped calls ---------------------------------------------------------

extern "C" {

int SDL_Init(Uint32 flags) {
  static const auto real = Real<int (*)(Uint32)>("SDL_Init");
  const int result = real(flags);
  AddMark("SDL video init");
  return result;
}

int SDL_InitSubSystem(Uint32 flags) {
  static const auto real = Real<int (*)(Uint32)>("SDL_InitSubSystem");
  const int result = real(flags);
  AddMark((flags & SDL_INIT_AUDIO) != 0 ? "SDL audio init" : "SDL pad init");
  return result;
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
  static const auto real =
      Real<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>(
          "SDL_OpenAudioDevice");
  const SDL_AudioDeviceID result = real(device, iscapture, desired, obtained, allowed_changes);
  AddMark("audio device open");
  return result;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause_on) {
  static const auto real = Real<void (*)(SDL_AudioDeviceID, int)>("SDL_PauseAudioDevice");
  real(device, pause_on);
  AddMark("audio device start");
}

void SDL_StopTextInput() {
  static const auto real = Real<void (*)()>("SDL_StopTextInput");
  real();
  AddMark("SDL text input off");
}

int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
  static const auto real = Real<int (*)(SDL_Window*, SDL_GLContext)>("SDL_GL_MakeCurrent");
  const int result = real(window, context);
  AddMark("GL make current");
  return result;
}

void SDL_QuitSubSystem(Uint32 flags) {
  static const auto real = Real<void (*)(Uint32)>("SDL_QuitSubSystem");
  if ((flags & SDL_INIT_AUDIO) != 0 && LeftOut("audioquit")) return;
  real(flags);
  AddMark((flags & SDL_INIT_AUDIO) != 0 ? "SDL audio shut after no device" : "SDL subsystem shut");
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static const auto real =
      Real<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
  SDL_Window* result = real(title, x, y, w, h, flags);
  AddMark("window create");
  return result;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  static const auto real = Real<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
  SDL_GLContext result = real(window);
  AddMark("GL context create");
  return result;
}

void SDL_ShowWindow(SDL_Window* window) {
  static const auto real = Real<void (*)(SDL_Window*)>("SDL_ShowWindow");
  real(window);
  AddMark("renderer init, window show");
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static const auto real = Real<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
  if (!P().game_started) AddMark(P().pictures_seen ? "first game frame's drawing" : "drawing");
  real(window);
  AfterSwap();
}

void* SDL_GL_GetProcAddress(const char* name) {
  static const auto real = Real<void* (*)(const char*)>("SDL_GL_GetProcAddress");
  if (LeftOut("shader") && std::strcmp(name, "glCreateShader") == 0) return nullptr;
  void* function = real(name);
  if (function == nullptr || std::strcmp(name, "glLinkProgram") != 0) return function;
  real_link_program = reinterpret_cast<LinkProgramCall>(function);
  return reinterpret_cast<void*>(&LinkProgramMarked);
}

void SDL_Delay(Uint32 ms) {
  static const auto real = Real<void (*)(Uint32)>("SDL_Delay");
  Probe& p = P();
  const std::int64_t start = Now();
  p.in_delay = true;
  real(ms);
  p.in_delay = false;
  SleptFor(Now() - start);
}

// The swaps of the vsync measurement are followed by glFinish.
void APIENTRY glFinish() {
  static const auto real = Real<void(APIENTRY*)()>("glFinish");
  real();
  Probe& p = P();
  if (!p.marks.empty() && p.marks.back().step == "swap") {
    p.marks.back().step = "vsync measurement swap";
  }
}

void APIENTRY glTexParameteri(GLenum target, GLenum name, GLint value) {
  static const auto real = Real<void(APIENTRY*)(GLenum, GLenum, GLint)>("glTexParameteri");
  if (name == GL_GENERATE_MIPMAP && LeftOut("automipmap")) return;
  real(target, name, value);
}

// llvmpipe compiles a shader variant for each new drawing state at its
// first draw.
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = Real<void(APIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  real(mode, first, count);
  AddMark("draw call");
}

void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const void* pixels) {
  static const auto real =
      Real<void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                           const void*)>("glTexImage2D");
  // "bigatlas": the atlas made a quarter of its size, to see how its
  // allocation's cost goes with its size (the pictures then fail to fit).
  if (pixels == nullptr && width >= 1024 && LeftOut("bigatlas")) {
    width /= 2;
    height /= 2;
  }
  real(target, level, internalformat, width, height, border, format, type, pixels);
  AddMark(pixels == nullptr ? "texture storage" : "texture upload");
}

void APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                              GLsizei height, GLenum format, GLenum type, const void* pixels) {
  static const auto real =
      Real<void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                           const void*)>("glTexSubImage2D");
  real(target, level, x, y, width, height, format, type, pixels);
  AddMark("texture upload");
}

void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp end_info) {
  static const auto real =
      Real<void (*)(png_structpp, png_infopp, png_infopp)>("png_destroy_read_struct");
  real(png, info, end_info);
  AddMark("picture decode");
  P().pictures_seen = true;
}

int ov_open_callbacks(void* source, OggVorbis_File* file, const char* initial, long ibytes,
                      ov_callbacks callbacks) {
  static const auto real =
      Real<int (*)(void*, OggVorbis_File*, const char*, long, ov_callbacks)>("ov_open_callbacks");
  AddMark("sound file read");
  return real(source, file, initial, ibytes, callbacks);
}

int ov_clear(OggVorbis_File* file) {
  static const auto real = Real<int (*)(OggVorbis_File*)>("ov_clear");
  const int result = real(file);
  AddMark("sound decode");
  return result;
}

int nanosleep(const timespec* wanted, timespec* left) {
  static const auto real = Real<int (*)(const timespec*, timespec*)>("nanosleep");
  const std::int64_t start = Now();
  const int result = real(wanted, left);
  SleptFor(Now() - start);
  return result;
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* wanted, timespec* left) {
  static const auto real =
      Real<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  const std::int64_t start = Now();
  const int result = real(clock, flags, wanted, left);
  SleptFor(Now() - start);
  return result;
}

}  // extern "C"

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Probe& p = P();
  p.launch = timed_launch::Relaunch(argc, argv);
  const std::string mode = argv[1];
  if (mode == "startup" && argc == 3) {
    p.mode = Mode::kStartup;
    p.out_path = argv[2];
  } else if (mode == "frames" && argc == 4) {
    p.mode = Mode::kFrames;
    p.frames_wanted = std::atoi(argv[2]);
    p.out_path = argv[3];
  } else {
    return Usage();
  }
  if (p.out_path.front() != '/') {
    char folder[4096];
    if (getcwd(folder, sizeof folder) != nullptr) p.out_path = std::string(folder) + "/" + p.out_path;
  }
  p.main_thread = syscall(SYS_gettid);
  AddMark("process start to main");
  // As the program's main does.
  platform::EnterProgramFolder();
  platform::UseBackend(platform::MakeSdlBackend());
  StartUp();
}
