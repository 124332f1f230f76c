// A real screen window under X: the drawing in the option's colours, and a key read at the cursor.
//
// Needs an X display (tools/with-xvfb.sh provides one), xdotool and
// ImageMagick; skipped without them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/plot_test_support.hpp"
#include "plot/plotter.hpp"

extern char** environ;

namespace vesk {
namespace {

struct WindowCase {
  const char* option;
  int background, ink;    // grey levels of the colour scheme
  const char* user_does;  // an xdotool command
  char key;               // what CURSORREAD gives for it
  friend std::ostream& operator<<(std::ostream& o, const WindowCase& c) { return o << c.option; }
};

// A helper process that plays the user: it waits for the plot window, puts
// the pointer in the middle and repeats one action until it is stopped. A key
// reaches the window only while the program waits for it, hence the
// repetition. The picture is taken by the test once the cursor was read: only
// then is the drawing sure to have reached the window, however slow the
// machine.
//
// The helper is stopped between two actions, never during one: a key sent
// with xdotool killed between its press and its release stays down in the
// X server and repeats into the next test's window.
class User {
 public:
  User(const std::string& window_title, const std::string& action) {
    const std::string script =
        "trap 'exit 0' TERM; "
        "w=$(timeout 30 xdotool search --sync --onlyvisible --name '^" + window_title +
        "$' | head -1); "
        "[ -n \"$w\" ] || exit 1; "
        "xdotool mousemove --window \"$w\" 420 320; "
        "while :; do sleep 0.5; xdotool " + action + "; done";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
  }
  // The shell takes the signal once its current command has finished.
  ~User() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

class ScreenWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScreenWindow, ShowsThePlotAndReadsTheCursor) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  for (const char* tool : {"xdotool", "import", "convert", "timeout"})
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  const WindowCase& c = GetParam();
  test::ScratchDir dir;
  // Our own window title, so that the helper finds this window and no other.
  const std::string title = "vesk_plot_check_" + std::to_string(getpid());
  const std::string device = title + "/xw";

  float x = 0, y = 0;
  char key = ' ';
  {
    test::DisplayLock turn;
    test::PlotRun run(std::string(c.option) + "\nN\n", ScreenDevices{device, device});
    Plotter& p = run.plotter;
    p.SCREENOPT("NACL");
    p.PLOTOPEN();
    p.PLOTWINDOW(0.0f, 10.0f, 0.0f, 10.0f);
    test::draw_square(p, 0.0f, 10.0f);
    p.PLOTTEXT(2.0f, 5.0f, 0.5f, 0.0f, "Fo map");

    {
      User user(title, c.user_does);
      ASSERT_TRUE(user.started());
      alarm(60);  // a key that never comes fails the test instead of hanging it
      p.CURSORREAD(x, y, key);
      alarm(0);
    }
    // The window is still open: its picture, with the user gone.
    ASSERT_EQ(test::run_command("w=$(xdotool search --name '^" + title + "$' | head -1) && [ -n \"$w\" ] && " +
                                    "import -window \"$w\" shot.png",
                                dir.path() / "import.log"),
              0)
        << test::file_text(dir.path() / "import.log");
    p.PLOTCLOSE();
    p.PLOTEND();
  }
  EXPECT_EQ(key, c.key);
  // The pointer was put in the middle of the window, the middle of the plot.
  EXPECT_NEAR(x, 5.0f, 0.5f);
  EXPECT_NEAR(y, 5.0f, 0.5f);

  std::optional<test::GreyImage> shot = test::read_grey(dir.path() / "shot.png");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->at(30, 30), c.background);
  const std::optional<test::Frame> frame = test::find_frame(*shot, c.ink < 128);
  ASSERT_TRUE(frame);
  EXPECT_GT(frame->x1 - frame->x0, shot->width / 2);
  EXPECT_GT(frame->left, 0.95);
  EXPECT_GT(frame->right, 0.95);
  EXPECT_GT(frame->top, 0.95);
  EXPECT_GT(frame->bottom, 0.95);
  // The text inside the frame.
  int text_pixels = 0;
  for (int py = frame->y0 + 10; py < frame->y1 - 10; ++py)
    for (int px = frame->x0 + 10; px < frame->x1 - 10; ++px) text_pixels += std::abs(shot->at(px, py) - c.ink) < 100;
  EXPECT_GT(text_pixels, 100);
}

INSTANTIATE_TEST_SUITE_P(Plotter, ScreenWindow,
                         ::testing::Values(WindowCase{"A", 255, 0, "click 1", 'W'},
                                           WindowCase{"B", 0, 255, "key d", 'H'}),
                         [](const auto& info) { return std::string("Option") + info.param.option; });

}  // namespace
}  // namespace vesk
