// Chooses the front end from SIM_DISPLAY. The only place that knows which
// front ends this build was made with.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "machine/src/internal.h"
#include "machine/src/key_script.h"

namespace machine::detail {

#if defined(__EMSCRIPTEN__)
std::unique_ptr<FrontEnd> createBrowserFrontEnd(const ProgramInfo& info);  // browser.cpp
#endif

namespace {

// Returns the variable's text, or the fallback only when it is unset; a variable set to an empty
// string yields the empty string.
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : fallback;
}

}  // namespace

// An unset or empty SIM_SEED means no fixed seed. strtoul reads the leading decimal digits, so
// "42abc" gives 42 and text without digits gives 0; larger values wrap modulo 2^32 in the cast.
std::optional<std::uint32_t> seedFromEnvironment() {
  const std::string seed = envOr("SIM_SEED", "");
  if (seed.empty()) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(seed.c_str(), nullptr, 10));
}

// On a bad setting it returns nullptr with exitCode 2, and with 3 when no display can be opened; a
// front end is returned with exitCode left as it was.
std::unique_ptr<FrontEnd> createFrontEnd(const ProgramInfo& info, int& exitCode) {
  const std::string display = envOr("SIM_DISPLAY", "window");
  if (display == "headless") {
    HeadlessOptions options;
    options.script = envOr("SIM_KEYS", "");
    const std::string scriptFile = envOr("SIM_KEYS_FILE", "");
    // A readable SIM_KEYS_FILE replaces SIM_KEYS completely; the two are never joined.
    if (!scriptFile.empty()) {
      std::ifstream in(scriptFile, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "%s: SIM_KEYS_FILE \"%s\" kann nicht gelesen werden\n", info.name,
                     scriptFile.c_str());
        exitCode = 2;
        return nullptr;
      }
      std::ostringstream text;
      text << in.rdbuf();
      options.script = text.str();
    }
    options.snapDir = envOr("SIM_SNAP_DIR", ".");
    options.clock = envOr("SIM_CLOCK", "12:00:00");
    options.seed = seedFromEnvironment();
    try {
      // The script is parsed here only so that an error is reported with exit code 2 before the
      // program starts; the steps are discarded, and the headless front end parses the same text
      // again.
      keys::parseKeyScript(options.script);
    } catch (const std::invalid_argument& error) {
      std::fprintf(stderr, "%s: %s\n", info.name, error.what());
      exitCode = 2;
      return nullptr;
    }
    return createHeadlessFrontEnd(options);
  }
  if (display != "window") {
    std::fprintf(stderr, "%s: SIM_DISPLAY=%s ist unbekannt (window oder headless)\n", info.name,
                 display.c_str());
    exitCode = 2;
    return nullptr;
  }
#if defined(__EMSCRIPTEN__)
  // In a browser build this return is taken every time, so the SDL attempt and the message below
  // are not reached.
  return createBrowserFrontEnd(info);  // the page's canvas is the window
#endif
#if defined(SIM_HAVE_SDL2)
  auto window = createWindowFrontEnd(info);
  // A window that cannot be opened falls through to the "no display" message and exit code 3.
  if (window) return window;
#endif
  std::fprintf(stderr,
               "%s: Kein Bildschirm gefunden (no display available).\n"
               "Ohne Fenster laufen die Programme so: SIM_DISPLAY=headless SIM_KEYS=\"...\" %s\n",
               info.name, info.name);
  exitCode = 3;
  return nullptr;
}

}  // namespace machine::detail
