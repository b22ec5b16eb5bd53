// The program under faults: a directory it may not write to, a file size
// limit, an interrupt, and several runs in one directory at once. The real
// program is run, so its signal handling is what is tested.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "swf/bitmaps.h"
#include "swf/stream.h"
#include "swf/swfstream.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

const char* const kProgram = VAZ_BINARY_DIR "/app/vaz2swf";

// One slide with the given elements; a geometry other than a rectangle or an
// ellipse is shown as the picture vaz_img_vaz/<slide>_ses_<name>.png.
std::string presentation(const std::string& slide, const Strings& pictures) {
  std::string text = R"(<dedaCourse>
  <Settings key="boardWidth" value="640"/>
  <Settings key="boardHeight" value="480"/>
  <Settings key="frameRate" value="12"/>
  <TimeLine/>
  <Layer name="L" level="0" visible="YES">
    <Slide duration="2">
      <SlideName>)" + slide + R"(</SlideName>
      <dedaElement elementType="AdvancedGraphic">
        <Property name="name">Box</Property>
        <Property name="Geometry">Rectangle</Property>
        <Property name="width">20</Property>
        <Property name="height">20</Property>
      </dedaElement>
)";
  for (const std::string& name : pictures) {
    text += R"(      <dedaElement elementType="AdvancedGraphic">
        <Property name="name">)" + name + R"(</Property>
        <Property name="Geometry">Polygon</Property>
        <Property name="width">10</Property>
        <Property name="height">10</Property>
      </dedaElement>
)";
  }
  return text + "    </Slide>\n  </Layer>\n</dedaCourse>\n";
}

struct TRun {
  int status = -1;      // exit status, or -1 when a signal ended it
  std::string errors;   // what it wrote on stderr
};

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = freshTestDir("vaz_faults");
    dir_ = root_ / "show";
    fs::create_directories(dir_);
    std::ofstream(dir_ / "show.vaz") << presentation("Intro", {});
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  Strings args(const std::string& vaz, const std::string& name) const {
    return {"-f=" + vaz, "-o=" + name, "-t=s", "-l=en", "-m=embedded_xpc"};
  }

  // Starts the program; before it runs, prepare runs in the child.
  pid_t start(const std::string& program, const Strings& arguments, const fs::path& errors,
              const std::function<void()>& prepare = {}) const {
    const pid_t child = fork();
    if (child != 0) return child;
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) _exit(90);
    dup2(fd, STDERR_FILENO);
    dup2(fd, STDOUT_FILENO);
    if (prepare) prepare();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(91);
  }

  static TRun finish(pid_t child, const fs::path& errors) {
    TRun run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
  }

  // A copy of the program in a folder of its own that anybody may run.
  fs::path copyProgram() const {
    const fs::path program = root_ / "program" / "vaz2swf";
    fs::create_directories(program.parent_path());
    fs::copy_file(kProgram, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return program;
  }

  TRun run(const std::function<void()>& prepare) const {
    const fs::path errors = root_ / "errors.txt";
    const std::string program = copyProgram().string();
    return finish(start(program, args((dir_ / "show.vaz").string(), "show"), errors, prepare),
                  errors);
  }

  Strings names() const {
    Strings out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(FaultsTest, UnwritableDirectoryLeavesNothingAndSaysWhy) {
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const TRun result = run([] {
    // The superuser writes anywhere: run as nobody.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(92);
  });
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_NE(result.errors.find("the movie could not be written: Cannot create file \"" +
                               (dir_ / "show.swf").string() + "\": Permission denied"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(names(), Strings{"show.vaz"});
}

TEST_F(FaultsTest, FileSizeLimitLeavesNothingAndSaysWhy) {
  const TRun result = run([] {
    const rlimit limit{8192, 8192};  // the engine alone is larger
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(92);
  });
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_NE(result.errors.find("the movie could not be written: Cannot write file \"" +
                               (dir_ / "show.swf").string() + "\": File too large"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(names(), Strings{"show.vaz"});
}

// The program waits for its release file (-s=true) when the signal comes:
// it ends with status 1 and a message, and writes nothing.
TEST_F(FaultsTest, InterruptEndsTheRunWithStatusOne) {
  // A copy of the program in a folder of its own: it looks for the release
  // file beside itself, and none will come.
  const fs::path program = copyProgram();
  Strings arguments = args((dir_ / "show.vaz").string(), "show");
  arguments.push_back("-s=true");
  const fs::path errors = root_ / "errors.txt";
  const pid_t child = start(program.string(), arguments, errors);
  ASSERT_GT(child, 0);
  // Signalled once its handlers are in place (the caught-signal mask in
  // /proc shows SIGTERM); the run then waits however long this takes.
  const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
  for (bool waiting = true; waiting;) {
    std::ifstream in(statusFile);
    std::string line;
    bool ended = !in.is_open();
    while (std::getline(in, line)) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) ended = true;
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) {
        waiting = false;
      }
    }
    if (ended) break;  // the checks below say why
    if (waiting) usleep(1000);
  }
  kill(child, SIGTERM);
  const TRun result = finish(child, errors);
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_NE(result.errors.find("vaz2swf: interrupted (SIGTERM)"), std::string::npos)
      << result.errors;
  EXPECT_EQ(names(), Strings{"show.vaz"});
}

// Several presentations named on the command line are converted one by one,
// each in a child process. The first one here is large, so its conversion is
// under way when the interrupt comes, whether it is sent to the program alone
// or, as a terminal does, to the program and its child: the interrupt is
// reported once, and the next presentation is not started.
TEST_F(FaultsTest, InterruptOfSeveralConversionsIsReportedOnceAndStopsTheRest) {
  std::string large = presentation("Large", {});
  const std::string box = large.substr(large.find("      <dedaElement"),
                                       large.find("    </Slide>") - large.find("      <dedaElement"));
  std::string many;
  for (int i = 0; i < 9000; ++i) many += box;  // within the element limit
  large.insert(large.find("    </Slide>"), many);
  std::ofstream(dir_ / "large.vaz") << large;
  for (const bool wholeGroup : {false, true}) {
    SCOPED_TRACE(wholeGroup ? "sent to the process group" : "sent to the program");
    const fs::path errors = root_ / "errors.txt";
    const pid_t program = start(kProgram, {(dir_ / "large.vaz").string(), (dir_ / "show.vaz").string()},
                                errors, [] { setpgid(0, 0); });
    ASSERT_GT(program, 0);
    // Signalled once the first conversion has its own process.
    const std::string children = "/proc/" + std::to_string(program) + "/task/" +
                                 std::to_string(program) + "/children";
    for (std::string line; line.empty();) {
      std::ifstream in(children);
      if (!in.is_open()) break;  // ended already: the checks below say why
      std::getline(in, line);
      if (line.empty()) usleep(1000);
    }
    kill(wholeGroup ? -program : program, SIGTERM);
    const TRun result = finish(program, errors);
    // A conversion left running would still write: wait until the program's
    // process group is empty (and end it after a minute, failing below).
    for (int i = 0; i < 600 && kill(-program, 0) == 0; ++i) usleep(100000);
    if (kill(-program, SIGKILL) == 0) ADD_FAILURE() << "a conversion went on after the interrupt";
    std::ifstream in(errors);
    const std::string errorText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(result.status, 1) << errorText;
    const size_t first = errorText.find("interrupted (SIGTERM)");
    EXPECT_NE(first, std::string::npos) << errorText;
    EXPECT_EQ(errorText.find("interrupted", first + 1), std::string::npos) << errorText;
    EXPECT_EQ(names(), (Strings{"large.vaz", "show.vaz"}));
  }
}

// ---- several runs in one directory ------------------------------------------------------------

// prefix, number, suffix; built with += because "text" + std::to_string(...)
// makes GCC 12 -O3 warn wrongly (-Wrestrict).
std::string numbered(const char* prefix, int number, const char* suffix = "") {
  std::string out = prefix;
  out += std::to_string(number);
  out += suffix;
  return out;
}

// A solid w x h picture of one colour (0xRRGGBB), opaque.
void writePng(const fs::path& file, uint32_t w, uint32_t h, uint32_t rgb) {
  std::vector<uint8_t> pixels(size_t{w} * h * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<uint8_t>(rgb >> 16);
    pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
    pixels[i + 2] = static_cast<uint8_t>(rgb);
    pixels[i + 3] = 255;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
}

// "WxH #RRGGBB" of every lossless bitmap in the movie, decoded from its tag;
// a bitmap of more than one colour gives "WxH mixed".
std::multiset<std::string> picturesIn(const fs::path& movie) {
  std::multiset<std::string> out;
  TFileStream stream(movie.string(), TFileStream::Mode::Read);
  TSWFStreamReader reader(stream);
  reader.ParseTags(true, false);
  for (size_t i = 0; i < reader.TagCount(); ++i) {
    const auto* tag = dynamic_cast<const TSWFDefineBitsLossless*>(reader.TagInfo(i).SWFObject.get());
    if (!tag || tag->BitmapFormat != 5) continue;
    const size_t count = size_t{tag->BitmapWidth} * tag->BitmapHeight;
    std::vector<uint8_t> argb(count * 4);
    uLongf size = static_cast<uLongf>(argb.size());
    if (uncompress(argb.data(), &size, tag->GetData(), static_cast<uLong>(tag->GetDataSize())) != Z_OK ||
        size != argb.size()) {
      out.insert("undecodable");
      continue;
    }
    std::set<uint32_t> colours;
    for (size_t p = 0; p < argb.size(); p += 4) {
      colours.insert(uint32_t{argb[p + 1]} << 16 | uint32_t{argb[p + 2]} << 8 | argb[p + 3]);
    }
    char text[64];
    if (colours.size() == 1) {
      std::snprintf(text, sizeof text, "%ux%u #%06X", tag->BitmapWidth, tag->BitmapHeight, *colours.begin());
    } else {
      std::snprintf(text, sizeof text, "%ux%u mixed", tag->BitmapWidth, tag->BitmapHeight);
    }
    out.insert(text);
  }
  return out;
}

// Eight presentations in one directory converted at the same time: every
// picture passes through the same working bitmap, yet each movie shows its
// own pictures. The movies go to a folder of their own, so that no run's
// clean-up takes the picture folder from the others.
TEST_F(FaultsTest, ParallelRunsInOneDirectoryKeepTheirOwnPictures) {
  constexpr int kRuns = 8;
  constexpr int kPictures = 12;
  fs::create_directories(dir_ / "vaz_img_vaz");
  fs::create_directories(dir_ / "out");
  std::map<int, std::multiset<std::string>> expected;
  for (int r = 0; r < kRuns; ++r) {
    const std::string slide = numbered("P", r);
    Strings pictures;
    for (int k = 0; k < kPictures; ++k) {
      const std::string name = numbered("E", k);
      pictures.push_back(name);
      const uint32_t w = 3 + r, h = 2 + k;
      const uint32_t rgb = 0x100000u * (r + 1) + 0x000100u * (k * 16) + 0x5A;
      writePng(dir_ / "vaz_img_vaz" / (slide + "_ses_" + name + ".png"), w, h, rgb);
      char text[64];
      std::snprintf(text, sizeof text, "%ux%u #%06X", w, h, rgb);
      expected[r].insert(text);
    }
    std::ofstream(dir_ / (slide + ".vaz")) << presentation(slide, pictures);
  }
  // What every movie has besides the pictures (such as the navigation's own).
  const fs::path baseErrors = root_ / "errors-base.txt";
  const TRun base = finish(start(kProgram, args((dir_ / "show.vaz").string(), "out/show"), baseErrors),
                           baseErrors);
  ASSERT_EQ(base.status, 0) << base.errors;
  const std::multiset<std::string> common = picturesIn(dir_ / "out" / "show.swf");
  for (auto& [run, pictures] : expected) pictures.insert(common.begin(), common.end());

  std::vector<pid_t> children;
  for (int r = 0; r < kRuns; ++r) {
    const std::string slide = numbered("P", r);
    children.push_back(start(kProgram, args((dir_ / (slide + ".vaz")).string(), "out/" + slide),
                             root_ / numbered("errors", r, ".txt")));
  }
  for (int r = 0; r < kRuns; ++r) {
    const TRun result = finish(children[r], root_ / numbered("errors", r, ".txt"));
    EXPECT_EQ(result.status, 0) << "run " << r << ": " << result.errors;
  }
  for (int r = 0; r < kRuns; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(picturesIn(dir_ / "out" / numbered("P", r, ".swf")), expected[r]);
  }
  // The working bitmap is still written, as before.
  EXPECT_TRUE(fs::exists(dir_ / "ausgabe.bmp"));
}

}  // namespace
