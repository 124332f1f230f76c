// Typed input: the number reader, the word scanner and a dialogue that asks
// its questions of every kind and line mode from the input's lines.
#include <sstream>
#include <string>

#include "console/dialogue.hpp"
#include "base/run_stop.hpp"
#include "fuzz_support.hpp"

using namespace vesk;

namespace {

// Macro file names typed after "@M" or "@R" stay inside the working folder:
// a name with a slash could reach any file of the machine (or /dev/zero).
std::string confine_macro_names(std::string_view input) {
  std::string out;
  bool after_macro = false;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string line(input.substr(start, end - start));
    if (after_macro)
      for (char& c : line)
        if (c == '/') c = '_';
    after_macro = line.size() >= 2 && line[0] == '@';
    out += line;
    if (end < input.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

void scan_words(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  for (int n = 0; n < 50 && std::getline(lines, line); ++n) {
    std::size_t pos = 1;
    std::string word(255, ' ');
    std::size_t len = 0;
    for (int w = 0; w < 300 && pos <= line.size(); ++w) {
      const std::size_t before = pos;
      NEXTTOKEN(line, pos, word, len);
      if (pos <= before) std::abort();  // the scanner must always move on
      NUMPARSE(std::string_view(word).substr(0, len), w % 4, 1.5f);
    }
    NUMPARSE(line, 0, 0.0f);
    std::string up = line;
    UPCASE(up);
  }
}

void ask_everything(const std::string& text, unsigned char recipe) {
  UnitTable units;
  std::istringstream keyboard(text);
  std::ostringstream con;
  Dialogue d(keyboard, con, units);
  static constexpr int kModes[] = {0, 1, 2, -1};
  for (int q = 0; q < 400; ++q) {
    const int kind = (q + recipe) % 4;
    const int mode = kModes[(q / 4 + recipe / 4) % 4];
    switch (kind) {
      case 0: {
        std::string a(1 + (q * 7 + recipe) % 80, ' ');
        d.ASKTEXT(" Enter a command", mode, a);
        break;
      }
      case 1: {
        int v = 3;
        d.ASKINT(" Enter an integer", mode == -1 ? 1 : mode, v);
        break;
      }
      case 2: {
        float v = 0.5f;
        d.ASKREAL(" Enter a real", mode, v);
        break;
      }
      default: {
        std::string line(q % 3 == 0 ? 0 : 255, ' ');
        d.TERMREAD(" Enter a line", line);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enter_work_dir();
  if (size == 0) return 0;
  const std::string text = confine_macro_names(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  scan_words(text);
  try {
    ask_everything(text, data[0]);
  } catch (const RunStop&) {
    // End of the typed input stops the run cleanly.
  }
  fuzz::clear_work_dir();
  return 0;
}
