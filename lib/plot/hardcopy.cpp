// The hardcopy of a kept plot: the title and file name dialogue of files named plot by plot, then the format writes.
#include <filesystem>
#include <string>

#include "plot/plotter.hpp"

namespace vesk {

void Plotter::ask_file_name(std::string_view extension, std::string& file_name) {
  const std::string prompt = "Enter file name for " + std::string(extension) + " file (1-8chars. no extension)";
  std::string answer(8, ' ');
  while (true) {
    dialogue_.ASKTEXT(prompt, 1, answer);
    // The extension is always ours; a name with a period is asked again.
    if (answer.find_first_not_of(' ') == std::string::npos || answer.find('.') != std::string::npos) continue;
    std::string name = answer.substr(0, answer.find(' ')) + "." + std::string(extension);
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
      std::string overwrite(1, ' ');
      dialogue_.ASKTEXT("File exists, overwrite? (Y,<N>)", 0, overwrite);
      UPCASE(overwrite);
      if (overwrite != "Y") continue;
    }
    file_name = name;
    return;
  }
}

void Plotter::write_hardcopy() {
  std::string file_name = hardcopy_file_name();
  if (format_->file_per_plot()) {
    title_.assign(80, ' ');
    dialogue_.TERMREAD("Enter title: ", title_);
    ask_file_name(format_->extension(), file_name);
  }
  format_->write_page({file_name, title_, drawing_, recording_});
  // A file device of giza may have been selected meanwhile; the screen
  // window takes the drawing again.
  if (screen_ready()) screen_.select(screen_.selected());
}

}  // namespace vesk
