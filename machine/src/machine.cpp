// The machine as a whole: the front end, the display mode, power-on reset
// and the run of a program from start to exit code.
#include <cassert>
#include <cstdio>
#include <ctime>
#include <utility>

#include "machine/crt.h"
#include "machine/host/host_process.h"
#include "machine/src/internal.h"
#include "machine/src/key_script.h"

namespace machine {

namespace {

std::unique_ptr<FrontEnd> g_frontEnd;
DisplayMode g_displayMode = DisplayMode::Text;
bool g_endedByFrontEnd = false;

// Runs the program function and returns its exit code; 0 when it returns.
int runToEnd(const std::function<void()>& programMain, bool& returned) {
  g_endedByFrontEnd = false;
  returned = false;
  try {
    programMain();
    returned = true;
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace

namespace detail {

void setDisplayMode(DisplayMode mode) {
  g_displayMode = mode;
  if (g_frontEnd) g_frontEnd->screenChanged();
}

bool haveFrontEnd() { return g_frontEnd != nullptr; }

void endProgramFromFrontEnd(int code) {
  g_endedByFrontEnd = true;
  throw ProgramExit{code};
}

}  // namespace detail

void installFrontEnd(std::unique_ptr<FrontEnd> frontEnd) { g_frontEnd = std::move(frontEnd); }

FrontEnd& frontEnd() {
  assert(g_frontEnd && "no front end installed: call runProgram or startHeadless first");
  return *g_frontEnd;
}

DisplayMode displayMode() { return g_displayMode; }

void reset() {
  g_displayMode = DisplayMode::Text;
  detail::resetConsole();
  detail::resetGraphics();
  detail::resetVga();
  detail::resetDos();
}

int runProgram(const ProgramInfo& info, const std::function<void()>& programMain) {
  host::ignoreFileSizeSignal();
  int exitCode = 0;
  std::unique_ptr<FrontEnd> created = detail::createFrontEnd(info, exitCode);
  if (!created) return exitCode;
  installFrontEnd(std::move(created));
  reset();
  detail::setHeapBudget(info.heapBytes);
  crt::textmode(crt::kTextModeColour80);
  bool returned = false;
  const int code = runToEnd(programMain, returned);
  frontEnd().programEnding(code, !g_endedByFrontEnd);
  std::fflush(stdout);
  return code;
}

void startHeadless(const HeadlessOptions& options, std::size_t heapBytes) {
  keys::parseKeyScript(options.script);  // refuses a bad script before the machine starts
  installFrontEnd(detail::createHeadlessFrontEnd(options));
  reset();
  detail::setHeapBudget(heapBytes);
  crt::textmode(crt::kTextModeColour80);
}

int runHeadless(const std::function<void()>& fn) {
  bool returned = false;
  const int code = runToEnd(fn, returned);
  frontEnd().programEnding(code, !g_endedByFrontEnd);
  return returned ? -1 : code;
}

}  // namespace machine
