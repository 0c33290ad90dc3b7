// startup_floor.cpp -- the floor for the game's start-up: a minimal SDL2 +
// OpenGL program that opens a 1024x768 window, clears it and swaps once,
// timed from its exec as game_probe times the game.
//
//   startup_floor startup OUT.json
//
// Needs an X server (DISPLAY).
#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "timed_launch.h"

namespace {

std::vector<timed_launch::Mark> marks;

void AddMark(const char* step) {
  marks.push_back(timed_launch::Mark{step, timed_launch::Now(), timed_launch::Busy(), 0});
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "startup_floor: %s: %s\n", what, SDL_GetError());
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const timed_launch::Launch launch = timed_launch::Relaunch(argc, argv);
  if (argc != 3 || std::strcmp(argv[1], "startup") != 0) {
    std::fprintf(stderr, "usage: startup_floor startup OUT.json\n");
    return 2;
  }
  AddMark("process start to main");
  // As the game asks for its window and context.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("SDL_Init");
  AddMark("SDL video init");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("startup floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 1024, 768, SDL_WINDOW_OPENGL);
  if (window == nullptr) Fail("SDL_CreateWindow");
  AddMark("window create");
  if (SDL_GL_CreateContext(window) == nullptr) Fail("SDL_GL_CreateContext");
  AddMark("GL context create");
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  AddMark("first frame");

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "startup_floor: cannot write %s\n", argv[2]);
    return 1;
  }
  timed_launch::WriteMarks(out, launch, marks, usage.ru_maxrss);
  std::fclose(out);
  std::_Exit(0);  // as the probe ends: at the first frame, without tearing down
}
