// The key-script parser on any text: the script is either refused with a
// message or runs to its end on a headless machine whose program reads
// every key, ending with the "script used up" code.
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "machine/crt.h"
#include "machine/src/key_script.h"

namespace {

constexpr int kScriptUsedUp = 124;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    machine::keys::parseKeyScript(script);
  } catch (const std::invalid_argument& refused) {
    fuzzing::check(std::string(refused.what()).starts_with("Tastenskript: "),
                   "refusal without its prefix");
    return 0;
  }
  machine::HeadlessOptions options;
  options.script = script;
  options.writeLogs = false;
  options.writeSnapshots = false;
  machine::startHeadless(options);
  const int code = machine::runHeadless([] {
    for (;;) crt::readkey();
  });
  fuzzing::check(code == kScriptUsedUp, "script ended with " + std::to_string(code));
  return 0;
}
